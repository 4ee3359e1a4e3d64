// The client's handlers of what the user does in the browser window: context menu, keys,
// console messages, downloads, script dialogs, drags, permissions, load errors and the end of
// the renderer.

#include <cassert>
#include <cstdio>
#include <vector>

#include "core/codecs.h"
#include "core/files.h"
#include "core/text.h"
#include "db/text_constants.h"
#include "pages/tmpl/template.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/documents_folder.h"
#include "platform/message_box.h"
#include "shell/browser_client.h"
#include "shell/engine_settings.h"
#include "shell/main_window.h"
#include "shell/zoom_level_handler.h"

namespace shell {
namespace {

// Shared by the menu item added in OnBeforeContextMenu and the check in OnContextMenuCommand.
constexpr int kShowDevToolsCommand = 26500;
constexpr char16_t kShowDevToolsLabel[] = u"&Show DevTools";

// Windows virtual-key codes, as carried in CefKeyEvent::windowsKeyCode.
constexpr int kKeyBackspace = 0x08;
constexpr int kKeyDigit0 = 0x30;
constexpr int kKeyNumPad0 = 0x60;
constexpr int kKeyNumPadPlus = 0x6B;
constexpr int kKeyNumPadMinus = 0x6D;
constexpr int kKeyF10 = 0x79;
constexpr int kKeyF12 = 0x7B;
constexpr int kKeyEqualsPlus = 0xBB;
constexpr int kKeyMinus = 0xBD;

constexpr char16_t kDebugOnText[] = u"调试状态已开启";
constexpr char16_t kDebugOffText[] = u"调试状态已关闭";
constexpr char16_t kDebugBoxTitle[] = u"Orvinta";
constexpr char16_t kAlertTitle[] = u"信息提示";

constexpr char kConsoleLogFile[] = "console.log";
// 20 × 1024 × 1024 = 20,971,520 bytes; a request of exactly this size is still granted.
constexpr int64_t kMaxQuotaBytes = 20 * 1024 * 1024;

constexpr char kLoadErrorTemplate[] = "/webteacher/load_error.tpl";
constexpr char kLoadErrorSsoTemplate[] = "/webteacher/load_error_sso.tpl";

// The console log and the plain error page are written as UTF-8 through these two helpers.
std::string Utf8(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

std::u16string FromUtf8(const std::string& text) {
  return platform::MultiByteToWide(platform::CodePage::kUtf8, text);
}

// Encodes the ANSI bytes of text for use as a query value. A non-positive encoded length yields an
// empty string.
std::string Base64OfAnsi(const std::u16string& text) {
  const std::string ansi = core::WideToAnsi(text);
  const int size = core::Base64EncodedLength(static_cast<int>(ansi.size()));
  if (size <= 0) return std::string();
  std::vector<char> buffer(size, '\0');
  core::Base64Encode(buffer.data(), ansi.data(), static_cast<int>(ansi.size()));
  return buffer.data();
}

// Only A to Z are changed; every other code unit is left as it is.
std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

}  // namespace

void BrowserClient::sendNotification(int kind) {
  // Kinds 0 and 1 map to their commands and any other kind to 0, which posts nothing. Example:
  // kind 2 gives 0 and returns early.
  const int command = kind == 0 ? kConsoleMessageCommand : kind == 1 ? kDownloadDoneCommand : 0;
  const platform::HWND window = getMainWindow();
  if (command == 0 || window == nullptr) return;
  // PostMessage returns without waiting for the window, so callers on any thread are not blocked.
  platform::PostMessage(window, platform::WM_COMMAND, platform::MAKEWPARAM(command, 0), 0);
}

void BrowserClient::showDevTools(CefRefPtr<CefBrowser> browser) {
  assert(CurrentlyOn(TID_UI));
  if (!browser) return;
  const std::u16string url = browser->GetHost()->GetDevToolsURL(true);
  if (url.empty()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Recorded before the window opens, so the menu item is disabled at once; OnBeforeClose
    // forgets the address when that popup closes.
    devToolsUrls_.insert(url);
  }
  // window.open reaches OnBeforePopup, which makes a popup of this client only in debug mode; both
  // callers act only in debug mode.
  browser->GetMainFrame()->ExecuteJavaScript(u"window.open('" + url + u"');", u"about:blank", 0);
}

std::string BrowserClient::getDownloadPath(const std::string& name) const {
  // A suggested name comes from the server: only its last component names the file, so the
  // proposal stays inside the documents folder.
  const std::string file = core::FileNameOfPath(name);
  // An empty answer lets the engine choose the place itself.
  if (file.empty() || file == "." || file == "..") return std::string();
  const std::string folder = platform::DocumentsFolder();
  if (folder.empty()) return std::string();
  return folder + "/" + file;
}

void BrowserClient::setErrorPageRenderer(PageRenderer renderer) {
  errorPageRenderer_ = std::move(renderer);
}

void BrowserClient::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefFrame> /*frame*/,
                                        CefRefPtr<CefContextMenuParams> params,
                                        CefRefPtr<CefMenuModel> model) {
  assert(CurrentlyOn(TID_UI));
  if (!engine_.debugMode) {
    // An empty model means no menu is shown.
    model->Clear();
    return;
  }
  // Menus whose type flags include neither page nor frame are left unchanged.
  if ((params->GetTypeFlags() & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) == 0) return;
  if (model->GetCount() > 0) model->AddSeparator();
  model->AddItem(kShowDevToolsCommand, kShowDevToolsLabel);
  const std::u16string url = browser->GetHost()->GetDevToolsURL(true);
  // An empty developer-tools address counts as open, so the item is disabled.
  bool open = url.empty();
  if (!open) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    open = devToolsUrls_.count(url) != 0;
  }
  if (open) model->SetEnabled(kShowDevToolsCommand, false);
}

bool BrowserClient::OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefFrame> /*frame*/,
                                         CefRefPtr<CefContextMenuParams> /*params*/, int commandId,
                                         uint32_t /*eventFlags*/) {
  assert(CurrentlyOn(TID_UI));
  if (commandId != kShowDevToolsCommand) return false;
  showDevTools(browser);
  return true;
}

bool BrowserClient::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                                  CefEventHandle /*osEvent*/, bool* /*isKeyboardShortcut*/) {
  assert(CurrentlyOn(TID_UI));
  const int key = event.windowsKeyCode;
  // Backspace would navigate back out of the application.
  if (!event.focusOnEditableField && key == kKeyBackspace) return true;
  // Key presses pass through to the page; only key releases act from here on.
  if (event.type != KEYEVENT_KEYUP) return false;
  // Any flag counts, the lock states included.
  const bool modified = event.modifiers != EVENTFLAG_NONE;
  // Checked before the debug block, so a modifier with F12 switches the mode instead of opening
  // the tools.
  if (modified && key == kKeyF12) {
    const bool on = !engine_.debugMode;
    // The flag lives on the engine, so popups, context menus and error pages follow the new mode
    // from the next event on.
    engine_.debugMode = on;
    platform::MessageBox(nullptr, on ? kDebugOnText : kDebugOffText, kDebugBoxTitle,
                         platform::MB_OK);
    return true;
  }
  if (engine_.debugMode) {
    if (key == kKeyF12) {
      showDevTools(browser);
      return true;
    }
    if (key == kKeyF10) {
      ShowPluginInfoPage(browser);
      return true;
    }
  }
  // A modifier with 0 resets the zoom (0 steps), with plus or equals zooms in one step, and with
  // minus zooms out one step. Any other modified key goes to the page.
  if (modified) {
    int steps = 0;
    if (key == kKeyDigit0 || key == kKeyNumPad0) {
      steps = 0;
    } else if (key == kKeyNumPadPlus || key == kKeyEqualsPlus) {
      steps = 1;
    } else if (key == kKeyNumPadMinus || key == kKeyMinus) {
      steps = -1;
    } else {
      return false;
    }
    ModifyZoom(browser, steps);
    return true;
  }
  return false;
}

bool BrowserClient::OnConsoleMessage(CefRefPtr<CefBrowser> /*browser*/,
                                     const std::u16string& message, const std::u16string& source,
                                     int line) {
  assert(CurrentlyOn(TID_UI));
  std::string path;
  bool first = false;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The first message fixes the path and marks itself first, so at most one notification is sent
    // per run.
    if (consoleLogPath_.empty()) {
      consoleLogPath_ = engine_.getProgramFolder() + "/" + kConsoleLogFile;
      first = true;
    }
    path = consoleLogPath_;
  }
  // Written outside the lock: the file is the log's only reader and writer is this thread.
  std::FILE* log = std::fopen(path.c_str(), "ab");
  // A log that cannot be opened loses the message. If that was the first message, the notification
  // is skipped and, since the path is already set, never sent later.
  if (log == nullptr) return false;
  // Each record ends with CRLF line breaks and a dashed separator line.
  const std::string record = "Message: " + Utf8(message) + "\r\nSource: " + Utf8(source) +
                             "\r\nLine: " + std::to_string(line) +
                             "\r\n-----------------------\r\n";
  std::fwrite(record.data(), 1, record.size(), log);
  std::fclose(log);
  if (first) sendNotification(0);
  return false;
}

void BrowserClient::OnBeforeDownload(CefRefPtr<CefBrowser> /*browser*/,
                                     CefRefPtr<CefDownloadItem> /*downloadItem*/,
                                     const std::u16string& suggestedName,
                                     CefRefPtr<CefBeforeDownloadCallback> callback) {
  assert(CurrentlyOn(TID_UI));
  // The suggested name passes through ANSI both ways; true asks for the save dialog, opened at the
  // proposed path.
  callback->Continue(core::AnsiToWide(getDownloadPath(core::WideToAnsi(suggestedName))), true);
}

void BrowserClient::OnDownloadUpdated(CefRefPtr<CefBrowser> /*browser*/,
                                      CefRefPtr<CefDownloadItem> downloadItem,
                                      CefRefPtr<CefDownloadItemCallback> /*callback*/) {
  assert(CurrentlyOn(TID_UI));
  // Progress updates are ignored; only completion records the file and notifies the main window.
  if (!downloadItem->IsComplete()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    lastDownloadFile_ = core::WideToAnsi(downloadItem->GetFullPath());
  }
  sendNotification(1);
}

bool BrowserClient::OnJSDialog(CefRefPtr<CefBrowser> /*browser*/,
                               const std::u16string& /*originUrl*/,
                               const std::u16string& /*acceptLang*/, CefJSDialogType dialogType,
                               const std::u16string& messageText,
                               const std::u16string& /*defaultPromptText*/,
                               CefRefPtr<CefJSDialogCallback> /*callback*/, bool& suppressMessage) {
  assert(CurrentlyOn(TID_UI));
  if (dialogType == JSDIALOGTYPE_ALERT) {
    // The box shows the text as the ANSI code page holds it.
    platform::MessageBox(nullptr, core::AnsiToWide(core::WideToAnsi(messageText)), kAlertTitle,
                         platform::MB_OK | platform::MB_ICONWARNING);
  }
  // Set for every dialog type; together with the false answer, the engine shows no dialog of its
  // own.
  suppressMessage = true;
  return false;
}

bool BrowserClient::OnDragEnter(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefDragData> dragData,
                                uint32_t /*allowedOperations*/) {
  assert(CurrentlyOn(TID_UI));
  // True refuses the drag; a null dragData is let through.
  return dragData && dragData->IsFile();
}

void BrowserClient::OnRequestGeolocationPermission(CefRefPtr<CefBrowser> /*browser*/,
                                                   const std::u16string& /*requestingUrl*/,
                                                   int /*requestId*/,
                                                   CefRefPtr<CefGeolocationCallback> callback) {
  // Granted for any origin without asking the user.
  callback->Continue(true);
}

bool BrowserClient::OnQuotaRequest(CefRefPtr<CefBrowser> /*browser*/,
                                   const std::u16string& /*originUrl*/, int64_t newSize,
                                   CefRefPtr<CefQuotaCallback> callback) {
  // Example: 20,971,520 bytes is granted and 20,971,521 refused; true tells the engine the
  // callback has been answered.
  callback->Continue(newSize <= kMaxQuotaBytes);
  return true;
}

void BrowserClient::OnLoadError(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame,
                                CefErrorCode errorCode, const std::u16string& errorText,
                                const std::u16string& failedUrl) {
  assert(CurrentlyOn(TID_UI));
  // An aborted load shows no error page.
  if (errorCode == ERR_ABORTED || !frame) return;
  // Base64 keeps an '&' or '=' inside the address or text from splitting the query's pairs.
  const std::string query = "failedUrl=" + Base64OfAnsi(failedUrl) +
                            "&errorCode=" + std::to_string(errorCode) +
                            "&errorText=" + Base64OfAnsi(errorText);
  const bool sso = frame->GetName() == core::AnsiToWide(sql::kPopupBoxSso);
  const std::string page =
      engine_.getProgramFolder() + (sso ? kLoadErrorSsoTemplate : kLoadErrorTemplate);
  // All four conditions must hold for the template page; in debug mode the plain text is always
  // shown.
  if (core::PathExists(page) && !failedUrl.empty() && !engine_.debugMode && errorPageRenderer_) {
    // Loaded under failedUrl, so the frame keeps the failed address as its URL.
    frame->LoadString(core::AnsiToWide(errorPageRenderer_(page, query)), failedUrl);
    return;
  }
  // The address and text are HTML-escaped before they go into the markup.
  const std::string text = "<html><body><h2>Failed to load URL " +
                           tmpl::HtmlEscape(Utf8(failedUrl)) + " with error " +
                           tmpl::HtmlEscape(Utf8(errorText)) + " (" + std::to_string(errorCode) +
                           ").</h2></body></html>";
  frame->LoadString(FromUtf8(text), failedUrl);
}

void BrowserClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                              CefTerminationStatus /*status*/) {
  assert(CurrentlyOn(TID_UI));
  CefRefPtr<CefFrame> main = browser->GetMainFrame();
  const std::u16string start = core::AnsiToWide(startUrl_);
  // Only ASCII letters of the current address are lowercased before the prefix test. Example: a
  // login page address with "?x=1" appended stays, and any address not starting with the start URL
  // is sent back to it.
  if (LowerAscii(main->GetURL()).compare(0, start.size(), start) != 0) main->LoadURL(start);
}

}  // namespace shell
