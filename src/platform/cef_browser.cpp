/*
 * Implements browsers, their hosts and frames on the engine's UI, IO and RENDERER task threads.
 * Each browser keeps its mutable state in a BrowserState guarded by that state's mutex, and a
 * process-wide registry holds every browser that has not closed, keyed by identifier. A navigation
 * takes a per-frame serial on the calling thread, asks the render handler on RENDERER, resolves
 * the request on IO through the client's resource handler or the test network, then commits or
 * fails on UI. On UI, a serial that no longer matches the frame's newest is reported as aborted.
 * Closing sets the state's closed flag under its lock, and every posted step checks that flag and
 * stops once it is set.
 */
#include "platform/cef_browser.h"

#include <atomic>
#include <cassert>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_client.h"
#include "platform/cef_internal.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/window.h"

using platform::detail::BrowserInternals;
using platform::detail::BrowserState;
using platform::detail::FrameState;
using platform::detail::HandlerOf;
using platform::detail::Network;

namespace {

// Window class for each browser's child window; its procedure turns WM_DESTROY into closing the
// browser that owns the window.
constexpr char16_t kBrowserWindowClass[] = u"BrowserWindow";
// PopupTarget recognises only a script that is exactly this prefix, then an address without
// quotes, then kPopupScriptEnd.
constexpr char16_t kPopupScriptStart[] = u"window.open('";
constexpr char16_t kPopupScriptEnd[] = u"');";

// Shared by creation, closing and window lookup. Identifiers come from ++lastId, so the first
// browser after ResetBrowsers is 1. live holds a strong reference to each browser until
// FinishClose or ForgetBrowsers removes it.
struct Registry {
  std::mutex mutex;
  int lastId = 0;                             // guarded by mutex
  std::map<int, CefRefPtr<CefBrowser>> live;  // guarded by mutex; until closed
};

Registry& registry() {
  // Heap-allocated and never deleted, so the object is not destroyed at exit and tasks that still
  // reach it find a valid registry.
  static Registry* r = new Registry;
  return *r;
}

CefRefPtr<CefRenderProcessHandler> RenderHandler() {
  CefRefPtr<CefApp> app = platform::detail::CurrentApp();
  // Null when no application is current or the application has no render-process handler; every
  // RENDERER step then skips its callbacks.
  return app ? app->GetRenderProcessHandler() : nullptr;
}

CefRefPtr<CefLoadHandler> LoadHandler(const CefRefPtr<CefBrowser>& browser) {
  return HandlerOf(browser, &CefClient::GetLoadHandler);
}

CefRefPtr<CefLifeSpanHandler> LifeSpanHandler(const CefRefPtr<CefBrowser>& browser) {
  return HandlerOf(browser, &CefClient::GetLifeSpanHandler);
}

// Runs fn with the browser's state locked; answers false, without running it, once the
// browser has closed.
template <typename Fn>
bool WithOpenState(const CefRefPtr<CefBrowser>& browser, Fn fn) {
  BrowserState& state = BrowserInternals::state(browser);
  std::lock_guard<std::mutex> lock(state.mutex);
  // FinishClose sets closed under this same lock, so fn never runs after a close has begun.
  if (state.closed) return false;
  fn(state);
  return true;
}

// ---- Closing ----

// UI: the browser is gone. Its contexts are released on RENDERER after OnBeforeClose.
void FinishClose(CefRefPtr<CefBrowser> browser) {
  assert(CurrentlyOn(TID_UI));
  std::vector<std::pair<int64_t, CefRefPtr<CefV8Context>>> contexts;
  {
    BrowserState& state = BrowserInternals::state(browser);
    std::lock_guard<std::mutex> lock(state.mutex);
    // A second WM_DESTROY or close request finds closed already set and returns, so OnBeforeClose
    // and OnBrowserDestroyed run at most once per browser.
    if (state.closed) return;
    state.closed = true;
    state.window = nullptr;
    for (auto& [id, frame] : state.frames) {
      // The contexts are moved out while the lock is held, so the frames keep none. The RENDERER
      // task below announces their release after this lock has been dropped.
      if (frame.context) contexts.emplace_back(id, std::move(frame.context));
    }
  }
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    // Drops the registry's reference; the browser lives on through the caller's handle and the one
    // captured by the task below.
    registry().live.erase(browser->GetIdentifier());
  }
  if (CefRefPtr<CefLifeSpanHandler> handler = LifeSpanHandler(browser)) {
    handler->OnBeforeClose(browser);
  }
  // Posted after OnBeforeClose has run, so the render side hears each OnContextReleased and then
  // OnBrowserDestroyed after the client's close. The tests expect this order: do close, before
  // close, context released, browser destroyed.
  PostTask(TID_RENDERER, [browser, contexts] {
    CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
    if (!handler) return;
    for (const auto& [id, context] : contexts) {
      handler->OnContextReleased(browser, BrowserInternals::frame(browser, id), context);
    }
    handler->OnBrowserDestroyed(browser);
  });
}

// Scans the live browsers under the registry lock and takes each browser's lock in turn. Returns
// null when no live browser owns the window, for example after FinishClose has removed the browser
// and cleared its window.
CefRefPtr<CefBrowser> BrowserOfWindow(platform::HWND window) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  for (const auto& [id, browser] : registry().live) {
    BrowserState& state = BrowserInternals::state(browser);
    std::lock_guard<std::mutex> stateLock(state.mutex);
    if (state.window == window) return browser;
  }
  return nullptr;
}

// The browser's own window: destroying it (with its top-level window) closes the browser.
platform::LRESULT BrowserWindowProc(platform::HWND window, uint32_t message,
                                    platform::WPARAM wParam, platform::LPARAM lParam) {
  if (message == platform::WM_DESTROY) {
    // Only the browser whose own window is being destroyed closes; a window unknown to the
    // registry is simply destroyed.
    if (CefRefPtr<CefBrowser> browser = BrowserOfWindow(window)) FinishClose(browser);
    return 0;
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}

// ---- Navigation ----

std::string Utf8(const std::u16string& text) {
  // Used by LoadString to store the page body as UTF-8 bytes.
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

// Turns the decimal digits from std::to_string into the UTF-16 pieces of GetDevToolsURL.
std::u16string Wide(const std::string& utf8) {
  return platform::MultiByteToWide(platform::CodePage::kUtf8, utf8);
}

// UI: the frame's navigation serial failed (or was overtaken).
void FailNavigation(CefRefPtr<CefBrowser> browser, int64_t frameId, uint64_t serial,
                    CefErrorCode code, const std::u16string& text, const std::u16string& url) {
  bool overtaken = false;
  if (!WithOpenState(browser, [&](BrowserState& state) {
        // The navigation is overtaken when a later StartNavigation or LoadString has bumped the
        // frame's serial since this one was taken. In that case ERR_ABORTED replaces whatever code
        // was passed in.
        overtaken = state.frames[frameId].navigation != serial;
      })) {
    // A closed browser reports no load error.
    return;
  }
  if (CefRefPtr<CefLoadHandler> handler = LoadHandler(browser)) {
    handler->OnLoadError(browser, BrowserInternals::frame(browser, frameId),
                         overtaken ? ERR_ABORTED : code, overtaken ? u"ERR_ABORTED" : text, url);
  }
}

// UI: shows page in the frame, then replaces its context on RENDERER and ends the load on UI.
void CommitNavigation(CefRefPtr<CefBrowser> browser, int64_t frameId, uint64_t serial,
                      const std::u16string& url, platform::ResourceResponse page) {
  assert(CurrentlyOn(TID_UI));
  bool overtaken = false;
  if (!WithOpenState(browser, [&](BrowserState& state) {
        FrameState& frame = state.frames[frameId];
        // Only the navigation holding the frame's newest serial may set url and page. An older one
        // leaves the frame untouched and is reported as aborted below.
        overtaken = frame.navigation != serial;
        if (overtaken) return;
        frame.url = url;
        frame.page = page;
      })) {
    return;
  }
  if (overtaken) {
    FailNavigation(browser, frameId, serial, ERR_ABORTED, u"ERR_ABORTED", url);
    return;
  }
  CefRefPtr<CefFrame> frame = BrowserInternals::frame(browser, frameId);
  CefRefPtr<CefLoadHandler> loadHandler = LoadHandler(browser);
  if (loadHandler) loadHandler->OnLoadStart(browser, frame);
  // Only the status is carried on to OnLoadEnd, for example 200 for a served page.
  int status = page.status;
  PostTask(TID_RENDERER, [browser, frame, frameId, status] {
    // Every commit makes a fresh context. The old one is swapped out under the lock, so
    // OnContextReleased for the previous page comes before OnContextCreated for the new one.
    CefRefPtr<CefV8Context> context = platform::detail::V8Internals::newContext(browser, frame);
    CefRefPtr<CefV8Context> old;
    // If the browser closed in the meantime, the new context is never stored; FinishClose has
    // already collected the old one.
    if (!WithOpenState(browser, [&](BrowserState& state) {
          old = std::exchange(state.frames[frameId].context, context);
        })) {
      return;
    }
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler()) {
      if (old) handler->OnContextReleased(browser, frame, old);
      handler->OnContextCreated(browser, frame, context);
    }
    // Posted from RENDERER, so OnLoadEnd follows OnContextCreated; a close that happens in between
    // suppresses it.
    PostTask(TID_UI, [browser, frame, status] {
      if (!WithOpenState(browser, [](BrowserState&) {})) return;
      if (CefRefPtr<CefLoadHandler> handler = LoadHandler(browser)) {
        handler->OnLoadEnd(browser, frame, status);
      }
    });
  });
}

// A new serial for the frame's next navigation; 0 when the browser has closed.
uint64_t StartNavigation(const CefRefPtr<CefBrowser>& browser, int64_t frameId) {
  uint64_t serial = 0;
  WithOpenState(browser, [&](BrowserState& state) {
    auto frame = state.frames.find(frameId);
    // Only an existing frame gets a serial. An unknown frame id, like a closed browser, leaves 0,
    // and Navigate treats 0 as nothing to do.
    if (frame != state.frames.end()) serial = ++frame->second.navigation;
  });
  return serial;
}

void Navigate(CefRefPtr<CefBrowser> browser, int64_t frameId, const std::u16string& url,
              CefNavigationType type) {
  uint64_t serial = StartNavigation(browser, frameId);
  if (serial == 0) return;
  CefRefPtr<CefFrame> frame = BrowserInternals::frame(browser, frameId);
  // The navigation takes three hops: RENDERER asks OnBeforeNavigation, IO resolves the request,
  // and UI commits or fails. Each hop carries the serial, so a newer navigation can overtake this
  // one at any point.
  PostTask(TID_RENDERER, [browser, frame, frameId, serial, url, type] {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
    // A true answer cancels the navigation before any request is made; it is reported on UI as
    // ERR_ABORTED.
    if (handler && handler->OnBeforeNavigation(browser, frame, request, type, false)) {
      PostTask(TID_UI, [browser, frameId, serial, url] {
        FailNavigation(browser, frameId, serial, ERR_ABORTED, u"ERR_ABORTED", url);
      });
      return;
    }
    PostTask(TID_IO, [browser, frame, frameId, serial, url, request] {
      // For a browser closed since the navigation started, the request is skipped, and with it the
      // client's GetResourceHandler.
      if (!WithOpenState(browser, [](BrowserState&) {})) return;
      std::optional<platform::ResourceResponse> answer =
          platform::detail::AnswerRequest(browser, frame, request);
      if (answer) {
        PostTask(TID_UI, [browser, frameId, serial, url, page = *answer] {
          CommitNavigation(browser, frameId, serial, url, page);
        });
        return;
      }
      // With no handler answer and no served page, the error is the network's unserved code and
      // text, read under its lock. ResetBrowsers sets them to ERR_NAME_NOT_RESOLVED.
      CefErrorCode code;
      std::u16string text;
      {
        Network& n = platform::detail::network();
        std::lock_guard<std::mutex> lock(n.mutex);
        code = n.unservedCode;
        text = n.unservedText;
      }
      PostTask(TID_UI, [browser, frameId, serial, code, text, url] {
        FailNavigation(browser, frameId, serial, code, text, url);
      });
    });
  });
}

// UI: makes a browser and its window, tells both sides, then loads url in its main frame.
void CreateNow(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
               const std::u16string& url, bool popup) {
  assert(CurrentlyOn(TID_UI));
  // From here the browser is in the registry with identifier ++lastId.
  CefRefPtr<CefBrowser> browser = BrowserInternals::create(client, popup);
  // A child window is made only for a parent that still exists. Otherwise the browser stays
  // windowless, and CloseBrowser later goes straight to FinishClose.
  if (windowInfo.parentWindow != nullptr && platform::IsWindow(windowInfo.parentWindow)) {
    platform::RegisterWindowClass(kBrowserWindowClass, BrowserWindowProc);
    platform::HWND window = platform::CreateWindowEx(
        0, kBrowserWindowClass, u"", windowInfo.style | platform::WS_CHILD, windowInfo.x,
        windowInfo.y, windowInfo.width, windowInfo.height, windowInfo.parentWindow, 0);
    BrowserState& state = BrowserInternals::state(browser);
    std::lock_guard<std::mutex> lock(state.mutex);
    // Stored under the state lock, so BrowserOfWindow and GetWindowHandle see it from other
    // threads.
    state.window = window;
  }
  PostTask(TID_RENDERER, [browser] {
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler()) {
      handler->OnBrowserCreated(browser);
    }
  });
  if (CefRefPtr<CefLifeSpanHandler> handler = LifeSpanHandler(browser)) {
    handler->OnAfterCreated(browser);
  }
  // Frame 1 is the main frame made by the CefBrowser constructor. Its first navigation goes
  // through StartNavigation like any other.
  Navigate(browser, 1, url, NAVIGATION_OTHER);
}

// The address of "window.open('<address>');", or nullopt for any other script.
std::optional<std::u16string> PopupTarget(const std::u16string& code) {
  const std::u16string start = kPopupScriptStart;
  const std::u16string end = kPopupScriptEnd;
  // The prefix is 13 characters and the suffix 3, so shorter scripts are rejected. For example,
  // "window.open(x);" has 15 characters, fewer than 16, and yields nullopt.
  if (code.size() < start.size() + end.size() || code.compare(0, start.size(), start) != 0 ||
      code.compare(code.size() - end.size(), end.size(), end) != 0) {
    return std::nullopt;
  }
  std::u16string target = code.substr(start.size(), code.size() - start.size() - end.size());
  // A quote inside the target rejects the script: for "window.open('a','b');" the middle would be
  // a','b.
  if (target.find(u'\'') != std::u16string::npos) return std::nullopt;
  return target;
}

}  // namespace

// ---- CefBrowser ----

CefBrowser::CefBrowser(int id, bool popup, CefRefPtr<CefClient> client)
    : id_(id), popup_(popup), client_(std::move(client)), state_(std::make_unique<BrowserState>()) {
  // The main frame, id 1, exists from construction, so GetMainFrame and the first Navigate always
  // find it.
  state_->frames[1] = FrameState();
}

CefBrowser::~CefBrowser() = default;

CefRefPtr<CefBrowserHost> CefBrowser::GetHost() {
  // Each call makes a new host holding a reference to this browser, so a host handle keeps the
  // browser alive.
  return CefRefPtr<CefBrowserHost>(new CefBrowserHost(this));
}

CefRefPtr<CefFrame> CefBrowser::GetMainFrame() { return BrowserInternals::frame(this, 1); }

bool CefBrowser::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  if (!message) return false;
  // self keeps the browser alive inside each task. The receiver gets a Copy taken at send time,
  // not the sender's object.
  CefRefPtr<CefBrowser> self(this);
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  switch (target) {
    case PID_BROWSER:
      // The result is PostTask's own; a target outside the two cases falls through and returns
      // false.
      return PostTask(TID_UI, [self, copy] {
        if (self->client_) self->client_->OnProcessMessageReceived(self, PID_RENDERER, copy);
      });
    case PID_RENDERER:
      return PostTask(TID_RENDERER, [self, copy] {
        // The observer is read atomically and, when set, sees the browser id and the message
        // before the render handler does.
        if (auto observer = platform::detail::rendererMessageObserver().load()) {
          observer(self->id_, copy);
        }
        if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler()) {
          handler->OnProcessMessageReceived(self, PID_BROWSER, copy);
        }
      });
  }
  return false;
}

// ---- CefBrowserHost ----

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const std::u16string& url, const CefBrowserSettings&) {
  // windowInfo, client and url are captured by value, so the caller's objects may go away before
  // CreateNow runs on UI.
  return PostTask(TID_UI, [windowInfo, client, url] { CreateNow(windowInfo, client, url, false); });
}

platform::HWND CefBrowserHost::GetWindowHandle() {
  BrowserState& state = BrowserInternals::state(browser_);
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.window;
}

void CefBrowserHost::CloseBrowser(bool) {
  CefRefPtr<CefBrowser> browser = browser_;
  PostTask(TID_UI, [browser] {
    // Closing an already closed browser returns here without calling DoClose again.
    if (!WithOpenState(browser, [](BrowserState&) {})) return;
    CefRefPtr<CefLifeSpanHandler> handler = LifeSpanHandler(browser);
    // A true answer from DoClose leaves the browser open; the client must then close the window
    // itself.
    if (handler && handler->DoClose(browser)) return;
    platform::HWND window = browser->GetHost()->GetWindowHandle();
    // A windowless browser, such as a popup, or one whose window is already gone, closes at once.
    if (window == nullptr || !platform::IsWindow(window)) {
      FinishClose(browser);
      return;
    }
    platform::HWND top = platform::GetRootWindow(window);
    // For a child window, the top-level window gets WM_CLOSE. Its destruction destroys the child,
    // whose WM_DESTROY reaches BrowserWindowProc and then FinishClose. A browser whose own window
    // is the root is destroyed directly.
    if (top != window) {
      platform::PostMessage(top, platform::WM_CLOSE, 0, 0);
    } else {
      platform::DestroyWindow(window);
    }
  });
}

void CefBrowserHost::ParentWindowWillClose() {
  WithOpenState(browser_, [](BrowserState& state) { ++state.parentWindowWillCloseCalls; });
}

double CefBrowserHost::GetZoomLevel() {
  BrowserState& state = BrowserInternals::state(browser_);
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.zoomLevel;
}

void CefBrowserHost::SetZoomLevel(double zoomLevel) {
  BrowserState& state = BrowserInternals::state(browser_);
  std::lock_guard<std::mutex> lock(state.mutex);
  state.zoomLevel = zoomLevel;
}

std::u16string CefBrowserHost::GetDevToolsURL(bool httpScheme) {
  std::u16string id = Wide(std::to_string(browser_->GetIdentifier()));
  if (!httpScheme) return u"inspect://browser/" + id;
  std::u16string port =
      Wide(std::to_string(platform::detail::CurrentSettings().remoteDebuggingPort));
  return u"http://127.0.0.1:" + port + u"/inspect/" + id;
}

// ---- CefFrame ----

std::u16string CefFrame::GetName() const {
  BrowserState& state = BrowserInternals::state(browser_);
  std::lock_guard<std::mutex> lock(state.mutex);
  auto frame = state.frames.find(id_);
  return frame == state.frames.end() ? std::u16string() : frame->second.name;
}

std::u16string CefFrame::GetURL() const {
  BrowserState& state = BrowserInternals::state(browser_);
  std::lock_guard<std::mutex> lock(state.mutex);
  auto frame = state.frames.find(id_);
  return frame == state.frames.end() ? std::u16string() : frame->second.url;
}

void CefFrame::LoadString(const std::u16string& content, const std::u16string& url) {
  uint64_t serial = 0;
  WithOpenState(browser_, [&](BrowserState& state) {
    // Creates the FrameState for an unknown id, records the content, and bumps the serial so a
    // pending navigation of this frame is overtaken.
    FrameState& frame = state.frames[id_];
    frame.loadedStrings.push_back({content, url});
    serial = ++frame.navigation;
  });
  if (serial == 0) return;
  platform::ResourceResponse page;
  page.mimeType = u"text/html";
  // No request and no render-side OnBeforeNavigation take place: the content becomes the UTF-8
  // body, and the commit is posted straight to UI.
  page.body = Utf8(content);
  CefRefPtr<CefBrowser> browser = browser_;
  int64_t id = id_;
  PostTask(TID_UI,
           [browser, id, serial, url, page] { CommitNavigation(browser, id, serial, url, page); });
}

void CefFrame::LoadURL(const std::u16string& url) {
  Navigate(browser_, id_, url, NAVIGATION_OTHER);
}

void CefFrame::ExecuteJavaScript(const std::u16string& code, const std::u16string& scriptUrl,
                                 int startLine) {
  if (!WithOpenState(browser_, [&](BrowserState& state) {
        // Every script is recorded, whether or not it opens a popup; only after that is the
        // window.open form checked.
        state.frames[id_].scripts.push_back({code, scriptUrl, startLine});
      })) {
    return;
  }
  std::optional<std::u16string> target = PopupTarget(code);
  if (!target) return;
  CefRefPtr<CefBrowser> browser = browser_;
  CefRefPtr<CefFrame> frame = this;
  // OnBeforePopup runs on IO, and a true answer cancels. Otherwise CreateNow builds a windowless
  // popup on UI with the opener's client.
  PostTask(TID_IO, [browser, frame, url = *target] {
    CefRefPtr<CefLifeSpanHandler> handler = LifeSpanHandler(browser);
    if (handler && handler->OnBeforePopup(browser, frame, url, u"")) return;
    CefRefPtr<CefClient> client = BrowserInternals::client(browser);
    PostTask(TID_UI, [client, url] { CreateNow(CefWindowInfo(), client, url, true); });
  });
}

// ---- Engine seams ----

namespace platform {

namespace detail {

CefRefPtr<CefBrowser> BrowserInternals::create(CefRefPtr<CefClient> client, bool popup) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  // The identifier is taken and the browser inserted under one lock, so concurrent creations get
  // distinct ids.
  CefRefPtr<CefBrowser> browser(new CefBrowser(++registry().lastId, popup, std::move(client)));
  registry().live[browser->GetIdentifier()] = browser;
  return browser;
}

void ResetBrowsers() {
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    // The counter restarts, so the next browser is again 1. Browsers still in live are left for
    // ForgetBrowsers.
    registry().lastId = 0;
  }
  Network& n = network();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.served.clear();
  n.unservedCode = ERR_NAME_NOT_RESOLVED;
  n.unservedText = u"ERR_NAME_NOT_RESOLVED";
}

void ForgetBrowsers() {
  std::map<int, CefRefPtr<CefBrowser>> live;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    // Emptied by a swap, so each browser is marked closed without holding the registry lock.
    live.swap(registry().live);
  }
  std::vector<CefRefPtr<CefV8Context>> contexts;
  for (const auto& [id, browser] : live) {
    BrowserState& state = BrowserInternals::state(browser);
    std::lock_guard<std::mutex> lock(state.mutex);
    // No client or render callbacks run here: browsers close silently, and their contexts are
    // dropped when the local vector goes out of scope.
    state.closed = true;
    state.window = nullptr;
    for (auto& [frameId, frame] : state.frames) {
      if (frame.context) contexts.push_back(std::move(frame.context));
    }
  }
  // Released here, outside every lock.
}

std::optional<ResourceResponse> AnswerRequest(CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefFrame> frame,
                                              CefRefPtr<CefRequest> request) {
  assert(CurrentlyOn(TID_IO));
  CefRefPtr<CefRequestHandler> handler = HandlerOf(browser, &CefClient::GetRequestHandler);
  if (handler) {
    // A resource handler from the client takes precedence over the test network; a null handler
    // falls through to the network.
    if (CefRefPtr<CefResourceHandler> resource =
            handler->GetResourceHandler(browser, frame, request)) {
      return ReadResourceHandler(resource);
    }
  }
  Network& n = network();
  std::lock_guard<std::mutex> lock(n.mutex);
  auto served = n.served.find(request->GetURL());
  // nullopt means unserved, and Navigate then reports the network's unserved error.
  if (served == n.served.end()) return std::nullopt;
  return served->second;
}

Network& network() {
  static Network* n = new Network;
  return *n;
}

std::atomic<RendererMessageObserver>& rendererMessageObserver() {
  static std::atomic<RendererMessageObserver> observer{nullptr};
  return observer;
}

ResourceResponse ReadResourceHandler(CefRefPtr<CefResourceHandler> handler) {
  ResourceResponse answer;
  if (!handler) return answer;
  CefRefPtr<CefResponse> response = CefResponse::Create();
  // A length of -1 means unknown, so reading goes on until ReadResponse answers false or reads
  // nothing.
  int64_t length = -1;
  handler->GetResponseHeaders(response, length);
  answer.status = response->GetStatus();
  answer.statusText = response->GetStatusText();
  answer.mimeType = response->GetMimeType();
  response->GetHeaderMap(answer.headers);
  char buffer[4096];
  int read = 0;
  while ((length < 0 || static_cast<int64_t>(answer.body.size()) < length) &&
         handler->ReadResponse(buffer, sizeof buffer, read) && read > 0) {
    answer.body.append(buffer, static_cast<size_t>(read));
  }
  // For example, a declared length of 5 with a first read of 8 bytes stops the loop and keeps the
  // first 5 bytes.
  if (length >= 0 && static_cast<int64_t>(answer.body.size()) > length) answer.body.resize(length);
  return answer;
}

}  // namespace detail

}  // namespace platform
