#pragma once
// Browsers, their hosts and frames in the browser engine stand-in. A browser belongs to the
// engine from its creation until it has closed; the program's client (cef_client.h) hears of
// it on the engine's threads. Hosts and frames are handles onto their browser: each call
// makes a new one, and they keep the browser object alive. Every method may be called on any
// thread; what it sets in motion runs on the engine thread its comment names.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/cef_process_message.h"
#include "platform/cef_ref.h"
#include "platform/window.h"

class CefBrowser;
class CefBrowserHost;
class CefClient;

namespace platform::detail {
struct BrowserState;
struct BrowserInternals;
}  // namespace platform::detail

// Where a new browser's window goes: a child window of parentWindow over (x, y, width,
// height) with style. Without a parent the browser has no window of its own.
struct CefWindowInfo {
  platform::HWND parentWindow = nullptr;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  uint32_t style = 0;

  void SetAsChild(platform::HWND parent, const platform::RECT& rect) {
    parentWindow = parent;
    x = rect.left;
    y = rect.top;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
  }
};

// Per-browser settings; the stand-in has none to set.
struct CefBrowserSettings {};

// A frame of a browser's page. The main frame is there from the browser's creation.
class CefFrame : public virtual CefBaseRefCounted {
 public:
  // Unique within the browser; the main frame is 1.
  int64_t GetIdentifier() const { return id_; }
  // The frame's name (empty for the main frame unless a test names it).
  std::u16string GetName() const;
  // The address of the page the frame shows; empty before its first load.
  std::u16string GetURL() const;
  bool IsMain() const { return id_ == 1; }
  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }

  // Shows content (an HTML text) as a page at url, replacing the frame's page without a
  // request: on UI the load starts, the old script context is released and a new one created
  // on RENDERER, then the load ends on UI.
  void LoadString(const std::u16string& content, const std::u16string& url);
  // Navigates the frame to url (see the navigation order in engine_test_controls.h).
  void LoadURL(const std::u16string& url);
  // Runs a script in the page. The stand-in has no script engine: the call is recorded, and
  // exactly "window.open('<address>');" asks the client's life-span handler on IO whether to
  // open a popup browser at that address.
  void ExecuteJavaScript(const std::u16string& code, const std::u16string& scriptUrl,
                         int startLine);

 private:
  friend struct platform::detail::BrowserInternals;
  CefFrame(CefRefPtr<CefBrowser> browser, int64_t id) : browser_(std::move(browser)), id_(id) {}

  const CefRefPtr<CefBrowser> browser_;
  const int64_t id_;
};

class CefBrowser : public virtual CefBaseRefCounted {
 public:
  // The browser's identifier: unique within one engine run, counted from 1.
  int GetIdentifier() const { return id_; }
  // True for a browser that a page opened (window.open), false for one the program created.
  bool IsPopup() const { return popup_; }
  // True when that is this same browser (handles may be different objects).
  bool IsSame(CefRefPtr<CefBrowser> that) const { return that && that->id_ == id_; }
  CefRefPtr<CefBrowserHost> GetHost();
  CefRefPtr<CefFrame> GetMainFrame();

  // Sends a copy of message to the other side: PID_BROWSER delivers it to this browser's
  // client on UI, PID_RENDERER to the application's render-process handler on RENDERER.
  // Messages from one sending thread arrive in the order they were sent. Answers false when
  // the message is null, the target is unknown or the engine is not running.
  bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message);

 private:
  friend struct platform::detail::BrowserInternals;
  CefBrowser(int id, bool popup, CefRefPtr<CefClient> client);
  ~CefBrowser() override;

  const int id_;
  const bool popup_;
  const CefRefPtr<CefClient> client_;
  const std::unique_ptr<platform::detail::BrowserState> state_;
};

// The browser's window-side controls.
class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // Creates a browser asynchronously: later, on UI, the browser gets its identifier, its
  // window (when windowInfo names a parent), the render side hears OnBrowserCreated, the
  // client's OnAfterCreated runs and the main frame navigates to url. Answers false when the
  // engine is not running.
  static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                            const std::u16string& url, const CefBrowserSettings& settings);

  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  // The browser's own window, a child of the parent it was created in; null for a browser
  // without a window or once it has closed.
  platform::HWND GetWindowHandle();
  // Asks the browser to close, on UI: the client's DoClose runs first. When it answers false,
  // a browser with a window sends WM_CLOSE to its top-level window (destroying that window
  // destroys the browser's window, which closes the browser); a browser without one closes at
  // once. Closing releases the page contexts on RENDERER and calls the client's OnBeforeClose
  // on UI. When DoClose answers true the client closes the window itself. force changes
  // nothing (pages have no unload handlers here).
  void CloseBrowser(bool forceClose);
  // Tells the engine that the top-level window is about to close; recorded only.
  void ParentWindowWillClose();
  // 0.0 is the normal size; each browser has its own level.
  double GetZoomLevel();
  void SetZoomLevel(double zoomLevel);
  // The address of the browser's developer tools, never empty: the HTTP form on the remote
  // debugging port of the engine settings, or an address of the tools' own scheme.
  std::u16string GetDevToolsURL(bool httpScheme);

 private:
  friend class CefBrowser;
  explicit CefBrowserHost(CefRefPtr<CefBrowser> browser) : browser_(std::move(browser)) {}
  const CefRefPtr<CefBrowser> browser_;
};
