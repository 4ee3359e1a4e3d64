#pragma once
// Event types of the browser engine stand-in that the program's handlers receive: context
// menus, key events, downloads, script dialogs, drag data, permission callbacks, DOM nodes,
// navigation kinds, load errors and renderer termination. The engine creates the objects
// (the test controls fire the events); each is used by the thread its event runs on.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cef_ref.h"

// Load error codes (negative) given to the load handler.
enum CefErrorCode {
  ERR_NONE = 0,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,  // a navigation cancelled or replaced by another
  ERR_FILE_NOT_FOUND = -6,
  ERR_CONNECTION_REFUSED = -102,
  ERR_NAME_NOT_RESOLVED = -105,
};

enum CefTerminationStatus {
  TS_ABNORMAL_TERMINATION,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
};

enum CefNavigationType {
  NAVIGATION_LINK_CLICKED,
  NAVIGATION_FORM_SUBMITTED,
  NAVIGATION_BACK_FORWARD,
  NAVIGATION_RELOAD,
  NAVIGATION_FORM_RESUBMITTED,
  NAVIGATION_OTHER,
};

// Modifier and lock-state bits of key and mouse events.
enum CefEventFlags : uint32_t {
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
  EVENTFLAG_IS_LEFT = 1 << 10,
  EVENTFLAG_IS_RIGHT = 1 << 11,
};

// ---- Context menus ----

// What the menu was opened on.
enum CefContextMenuTypeFlags : uint32_t {
  CM_TYPEFLAG_NONE = 0,
  CM_TYPEFLAG_PAGE = 1 << 0,
  CM_TYPEFLAG_FRAME = 1 << 1,
  CM_TYPEFLAG_LINK = 1 << 2,
  CM_TYPEFLAG_MEDIA = 1 << 3,
  CM_TYPEFLAG_SELECTION = 1 << 4,
  CM_TYPEFLAG_EDITABLE = 1 << 5,
};

class CefContextMenuParams : public virtual CefBaseRefCounted {
 public:
  virtual uint32_t GetTypeFlags() = 0;
};

enum CefMenuItemType {
  MENUITEMTYPE_NONE,  // no item at that index
  MENUITEMTYPE_COMMAND,
  MENUITEMTYPE_SEPARATOR,
};

// The entries of a context menu, in order. Separators have command id -1.
class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefMenuModel> Create();

  bool Clear();
  int GetCount() const { return static_cast<int>(items_.size()); }
  bool AddSeparator();
  // Adds an enabled command.
  bool AddItem(int commandId, const std::u16string& label);
  // Enables or disables the first item with commandId; false when there is none.
  bool SetEnabled(int commandId, bool enabled);
  bool IsEnabled(int commandId) const;
  // -1, an empty text or MENUITEMTYPE_NONE for an index out of range.
  int GetCommandIdAt(int index) const;
  std::u16string GetLabelAt(int index) const;
  CefMenuItemType GetTypeAt(int index) const;

 private:
  struct Item {
    CefMenuItemType type;
    int commandId;
    std::u16string label;
    bool enabled;
  };
  CefMenuModel() = default;
  const Item* at(int index) const;

  std::vector<Item> items_;
};

// ---- Keys ----

enum CefKeyEventType {
  KEYEVENT_RAWKEYDOWN,
  KEYEVENT_KEYDOWN,
  KEYEVENT_KEYUP,
  KEYEVENT_CHAR,
};

struct CefKeyEvent {
  CefKeyEventType type = KEYEVENT_RAWKEYDOWN;
  uint32_t modifiers = EVENTFLAG_NONE;  // CefEventFlags bits
  int windowsKeyCode = 0;
  bool focusOnEditableField = false;
};

// The system's own record of a key event; the stand-in has none and passes null.
using CefEventHandle = void*;

// ---- Downloads ----

class CefDownloadItem : public virtual CefBaseRefCounted {
 public:
  virtual bool IsInProgress() = 0;
  virtual bool IsComplete() = 0;
  virtual bool IsCanceled() = 0;
  // Where the file is being written; empty before the place is chosen.
  virtual std::u16string GetFullPath() = 0;
};

// Answers a download's start: where to put it and whether to let the user choose.
class CefBeforeDownloadCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(const std::u16string& downloadPath, bool showDialog) = 0;
};

class CefDownloadItemCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Cancel() = 0;
};

// ---- Script dialogs ----

enum CefJSDialogType {
  JSDIALOGTYPE_ALERT,
  JSDIALOGTYPE_CONFIRM,
  JSDIALOGTYPE_PROMPT,
};

// Answers a dialog later: success (OK) and the text of a prompt.
class CefJSDialogCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool success, const std::u16string& userInput) = 0;
};

// ---- Drag and drop ----

enum CefDragOperationsMask : uint32_t {
  DRAG_OPERATION_NONE = 0,
  DRAG_OPERATION_COPY = 1,
  DRAG_OPERATION_LINK = 2,
  DRAG_OPERATION_MOVE = 16,
  DRAG_OPERATION_EVERY = 0xFFFFFFFF,
};

// What is being dragged onto a browser: files, a link or a piece of a page.
class CefDragData : public virtual CefBaseRefCounted {
 public:
  // Empty data: no files, no link.
  static CefRefPtr<CefDragData> Create();

  void AddFile(const std::u16string& path) { files_.push_back(path); }
  void SetLinkURL(const std::u16string& url) { linkUrl_ = url; }

  // True when files are dragged.
  bool IsFile() const { return !files_.empty(); }
  bool IsLink() const { return !linkUrl_.empty(); }
  std::u16string GetLinkURL() const { return linkUrl_; }
  // Answers false when no files are dragged.
  bool GetFileNames(std::vector<std::u16string>& names) const;

 private:
  CefDragData() = default;
  std::vector<std::u16string> files_;
  std::u16string linkUrl_;
};

// ---- Permissions ----

class CefGeolocationCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
};

// Answers a page's request for more storage.
class CefQuotaCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

// ---- DOM ----

// An element of a page, as the renderer side sees it.
class CefDOMNode : public virtual CefBaseRefCounted {
 public:
  // True for an element that takes typed text (a text field, a text area, editable content).
  virtual bool IsEditable() = 0;
};
