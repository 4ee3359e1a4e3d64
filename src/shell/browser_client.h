#pragma once
// BrowserClient: the browser-side client of the program's browser window. It hands the engine
// its handler interfaces, keeps the main browser and the popups, ends the engine's message loop
// once the last of them has closed, routes the pages' process messages to the message handlers
// and answers the local pseudo-origin from the program folder. The main window creates the one
// client and holds it for the rest of the process; each engine operation runs on the engine
// thread its interface names, the getters on any thread.

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "handlers/process_message_delegate.h"
#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_request.h"
#include "platform/cef_resource_handler.h"
#include "platform/window.h"

namespace shell {

// The value of the first pair named exactly "Token" in the query of the service's single-sign-on
// address, scanning its pairs as the pattern "([\w+%]+)=([^&]*)" finds them from left to right;
// the value is not decoded. nullopt when no pair has that name.
std::optional<std::string> TokenOfQuery(const std::string& query);

class BrowserClient : public CefClient,
                      public CefContextMenuHandler,
                      public CefDisplayHandler,
                      public CefDownloadHandler,
                      public CefDragHandler,
                      public CefGeolocationHandler,
                      public CefKeyboardHandler,
                      public CefLifeSpanHandler,
                      public CefLoadHandler,
                      public CefRequestHandler,
                      public CefJSDialogHandler,
                      public handlers::EngineHolder {
 public:
  // Registers the message handlers. engine supplies the debug and online flags, the program
  // folder, the file-type detector and the single-sign-on token store; it must outlive the
  // client.
  explicit BrowserClient(core::RunningEngine& engine = core::RunningEngine::instance());
  BrowserClient(const BrowserClient&) = delete;
  BrowserClient& operator=(const BrowserClient&) = delete;

  // The main window: the main browser's window lives in it and it hears WM_SIZE once that
  // browser exists; the title-bar button handler posts its commands to it. Set once, right
  // after the client is created; null until then.
  void setMainWindow(platform::HWND window);
  platform::HWND getMainWindow() const;
  // The first browser created with this client; null before it exists and after it closed.
  CefRefPtr<CefBrowser> getBrowser() const;
  // True once the engine has been asked to close the main browser; stays true.
  bool isClosing() const;
  // The address the main browser starts at: "webteacher/login.html" on the local pseudo-origin.
  std::string getStartUrl() const;
  // The full path of the last completed download; empty while there is none.
  std::string getLastDownloadFile() const;
  // Asks every popup, then the main browser, to close. Off the UI thread the request is carried
  // over to UI and happens there.
  void closeAllBrowsers(bool force);

  // Posts WM_COMMAND to the main window: kind 0 the first console message of the run
  // (kConsoleMessageCommand), kind 1 a finished download (kDownloadDoneCommand); other kinds,
  // or no main window, post nothing. Any thread.
  void sendNotification(int kind);
  // Opens browser's developer tools (the HTTP form of their address) in a new popup window
  // and remembers the address as open until that window closes. Nothing without an address.
  // UI.
  void showDevTools(CefRefPtr<CefBrowser> browser);
  // Where a download of name is proposed: the user's documents folder and the name's last
  // path component. Empty when the folder cannot be had or the name has no file name: the
  // engine then proposes its own place. Any thread.
  std::string getDownloadPath(const std::string& name) const;

  // Renders a ".tpl" page for a query into ANSI HTML; the error pages of failed loads go
  // through it. The default is pages::RenderPage; tests set their own. Set before the first
  // load error.
  using PageRenderer =
      std::function<std::string(const std::string& path, const std::string& query)>;
  void setErrorPageRenderer(PageRenderer renderer);

  // The engine the client was built with; the message handlers work for it.
  core::RunningEngine& runningEngine() const override { return engine_; }

  // --- CefClient. Every handler is this object.
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefGeolocationHandler> GetGeolocationHandler() override { return this; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  // UI. Offers message to the message handlers in turn until one takes it; answers whether one
  // did. A message no handler takes is dropped without an answer.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  // --- CefLifeSpanHandler.

  // Any thread. In debug mode answers false: the popup opens as a browser of this client.
  // Otherwise the target (only an http or https address) goes to the system's web browser and
  // the answer is true: no popup browser is made.
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     const std::u16string& targetUrl,
                     const std::u16string& targetFrameName) override;
  // UI. The first browser becomes the main browser (and the main window, when set, hears
  // WM_SIZE); a later popup joins the popup list. Counts the browser as live.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  // UI. For the main browser: tells its host that the main window will close and marks the
  // client closing. Always false: the engine goes on closing.
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  // UI. Forgets the browser; when it was the last live one, ends the engine's message loop.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // --- CefContextMenuHandler (UI). Without debug mode there is no context menu; with it a
  // page or frame menu ends with "&Show DevTools" (command 26500), disabled while the
  // browser's developer tools are open.
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  // 26500 opens the developer tools and answers true; other commands answer false.
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params, int commandId,
                            uint32_t eventFlags) override;

  // --- CefKeyboardHandler (UI). Backspace outside a text field never reaches the page; a
  // modifier with F12 released switches debug mode; in debug mode F12 opens the developer
  // tools and F10 the plug-in page; a modifier with 0, plus or minus sets the zoom.
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                     CefEventHandle osEvent, bool* isKeyboardShortcut) override;

  // --- CefDisplayHandler (UI). Appends the message to "console.log" in the program folder;
  // a log that cannot be opened loses it. Answers false.
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, const std::u16string& message,
                        const std::u16string& source, int line) override;

  // --- CefDownloadHandler (UI). Downloads go to getDownloadPath through the save dialog; a
  // completed one becomes the last download file.
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                        const std::u16string& suggestedName,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

  // --- CefJSDialogHandler (UI). An alert becomes a native box titled "信息提示"; confirm and
  // prompt are answered at once as cancelled. Answers false with the message suppressed.
  bool OnJSDialog(CefRefPtr<CefBrowser> browser, const std::u16string& originUrl,
                  const std::u16string& acceptLang, CefJSDialogType dialogType,
                  const std::u16string& messageText, const std::u16string& defaultPromptText,
                  CefRefPtr<CefJSDialogCallback> callback, bool& suppressMessage) override;

  // --- CefDragHandler (UI). Dragged files are refused (true); other data is not.
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                   uint32_t allowedOperations) override;

  // --- CefGeolocationHandler. Every request is granted.
  void OnRequestGeolocationPermission(CefRefPtr<CefBrowser> browser,
                                      const std::u16string& requestingUrl, int requestId,
                                      CefRefPtr<CefGeolocationCallback> callback) override;

  // --- CefLoadHandler.
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  // UI. Except for an aborted load, the failing frame shows, under the failed address, the
  // error page rendered from "load_error.tpl" ("load_error_sso.tpl" in the single-sign-on
  // frame) for the failed address, the code and the text; in debug mode, without the template
  // or without an address, a plain error text.
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefErrorCode errorCode,
                   const std::u16string& errorText, const std::u16string& failedUrl) override;
  // UI. The main frame goes back to the start page unless it shows a page below it.
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 CefTerminationStatus status) override;

  // --- CefRequestHandler.

  // IO. An address on the local pseudo-origin is answered from the program folder: a ".tpl"
  // page rendered for the address's query, a "Range" request with its bytes, any other file
  // whole. Every other address of the pseudo-origin's host (core::IsLocalOriginHost), and a
  // path that is missing, cannot be read, renders to nothing or leaves the program folder, is
  // answered 404 (NotFoundAnswer): nothing under that name is fetched from the network.
  // In the single-sign-on frame, the service's single-sign-on page stores the token of its
  // query and is answered with the local success page. Any other address, while online, is
  // scheduled into the remote-page cache and gets no answer (the engine loads it itself);
  // while offline it is answered from the cache, or not at all when it was never stored.
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request) override;
  // IO. Queues the download of url into cache number unless it was stored in this run; a job
  // the full (or stopping) pool refuses is offered again from IO every 100 ms until taken.
  void schedulePageCache(int number, const std::string& url);

  // IO. Up to 20 MB (20,971,520 bytes) is granted, more refused; always decided (true).
  bool OnQuotaRequest(CefRefPtr<CefBrowser> browser, const std::u16string& originUrl,
                      int64_t newSize, CefRefPtr<CefQuotaCallback> callback) override;

 private:
  // The answers for the local pseudo-origin and for the single-sign-on frame.
  CefRefPtr<CefResourceHandler> localFileAnswer(const CefURLParts& url,
                                                const CefRefPtr<CefRequest>& request);
  CefRefPtr<CefResourceHandler> singleSignOnAnswer(const std::u16string& url);
  // The page of the ".tpl" file at path rendered for query, as a stream; null when it renders
  // to nothing.
  static CefRefPtr<CefStreamReader> renderTemplateStream(const std::string& path,
                                                         const std::string& query);

  core::RunningEngine& engine_;
  // Filled while the client is built, then only read.
  handlers::ProcessMessageDelegateSet delegates_;
  const std::string startUrl_;

  // Re-entrant: OnAfterCreated sends WM_SIZE while it holds the lock, and the main window's
  // handling of it asks the client for its browser.
  mutable std::recursive_mutex lock_;
  CefRefPtr<CefBrowser> mainBrowser_;          // guarded by lock_
  int mainBrowserId_ = 0;                      // guarded by lock_
  std::vector<CefRefPtr<CefBrowser>> popups_;  // guarded by lock_
  platform::HWND mainWindow_ = nullptr;        // guarded by lock_
  int liveBrowsers_ = 0;                       // guarded by lock_
  bool closing_ = false;                       // guarded by lock_
  std::string lastDownloadFile_;               // guarded by lock_
  std::set<std::u16string> devToolsUrls_;      // guarded by lock_
  std::string consoleLogPath_;                 // guarded by lock_; set by the first message
  PageRenderer errorPageRenderer_;
};

}  // namespace shell
