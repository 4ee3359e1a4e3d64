#pragma once
// Seams between the files of the browser engine stand-in; not for the program's code.
// The engine lifecycle in cef_app.cpp drives the threads, the extension registry and the
// message delivery through these functions.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_process_message.h"
#include "platform/cef_thread.h"
#include "platform/cef_v8.h"
#include "platform/engine_test_controls.h"
#include "platform/window.h"

class CefApp;

namespace platform::detail {

// Makes the calling thread UI, opens every queue and starts FILE, IO and RENDERER.
void StartEngineThreads();
// Closes every queue, lets each worker finish its current task, joins them and drops the
// tasks still queued. Also forgets which thread is UI.
void StopEngineThreads();
// Runs UI tasks on the calling thread until a quit request; see CefRunMessageLoop.
void RunUiLoop();
// Asks the running (or the next) UI loop to return after its current task.
void QuitUiLoop();
// Runs UI tasks on the calling thread (UI) until no engine thread has a task running or due.
void RunUiUntilIdle();

// The application object given to CefInitialize, or null when the engine is not running.
CefRefPtr<CefApp> CurrentApp();

// Forgets every registered extension (and with it the references to their handlers).
void ClearExtensions();

// Restarts browser identifiers at 1 and empties the test network.
void ResetBrowsers();
// Closes every live browser without events (the engine threads have stopped) and forgets it,
// which drops the page contexts and with them their references to the browsers.
void ForgetBrowsers();
// Forgets the cookie schemes and the plug-in list.
void ResetCookiesAndPlugins();

struct FrameState {
  std::u16string name;
  std::u16string url;
  std::vector<LoadedString> loadedStrings;
  std::vector<ExecutedScript> scripts;
  std::optional<ResourceResponse> page;
  // The serial of the frame's latest navigation: an older one that comes to commit was
  // overtaken and is aborted.
  uint64_t navigation = 0;
  CefRefPtr<CefV8Context> context;  // the committed page's context, made on RENDERER
};

struct BrowserState {
  std::mutex mutex;
  std::map<int64_t, FrameState> frames;  // guarded by mutex; 1 is the main frame
  int64_t nextFrameId = 2;               // guarded by mutex
  double zoomLevel = 0.0;                // guarded by mutex
  platform::HWND window = nullptr;       // guarded by mutex
  bool closed = false;                   // guarded by mutex
  int parentWindowWillCloseCalls = 0;    // guarded by mutex
};

// The parts of browsers and frames that only the engine and the test controls reach.
struct BrowserInternals {
  static CefRefPtr<CefBrowser> create(CefRefPtr<CefClient> client, bool popup);
  static BrowserState& state(const CefRefPtr<CefBrowser>& browser) { return *browser->state_; }
  static CefRefPtr<CefClient> client(const CefRefPtr<CefBrowser>& browser) {
    return browser->client_;
  }
  static CefRefPtr<CefFrame> frame(CefRefPtr<CefBrowser> browser, int64_t id) {
    return CefRefPtr<CefFrame>(new CefFrame(std::move(browser), id));
  }
};

// The client's handler of one kind, or null.
template <typename Handler>
CefRefPtr<Handler> HandlerOf(const CefRefPtr<CefBrowser>& browser,
                             CefRefPtr<Handler> (CefClient::*getter)()) {
  CefRefPtr<CefClient> client = BrowserInternals::client(browser);
  return client ? ((*client).*getter)() : nullptr;
}

// Reads the client's answer to a request on IO: its resource handler's, else the test
// network's, else none. IO only.
std::optional<ResourceResponse> AnswerRequest(CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefFrame> frame,
                                              CefRefPtr<CefRequest> request);

// Called on RENDERER for each message that reaches the renderer side, before the
// application's render-process handler sees it.
void RecordRendererMessage(int browserId, const CefRefPtr<CefProcessMessage>& message);

}  // namespace platform::detail
