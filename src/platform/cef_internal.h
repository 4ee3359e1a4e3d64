#pragma once
// Seams between the files of the browser engine stand-in and its test controls; not for the
// program's code. The engine lifecycle in cef_app.cpp drives the threads, the extension
// registry and the message delivery through these functions.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_process_message.h"
#include "platform/cef_resource_handler.h"
#include "platform/cef_thread.h"
#include "platform/cef_v8.h"
#include "platform/window.h"

namespace platform {

// An answer of a resource handler or of the test network.
struct ResourceResponse {
  int status = 200;
  std::u16string statusText;
  std::u16string mimeType;
  CefResponse::HeaderMap headers;
  std::string body;
};

struct LoadedString {
  std::u16string content;
  std::u16string url;
};
struct ExecutedScript {
  std::u16string code;
  std::u16string scriptUrl;
  int startLine = 0;
};

struct WebPluginDescription {
  std::u16string name;
  std::u16string path;
  std::u16string version;
  std::u16string description;
};

// The body of a script function made by CreateScriptFunction: it answers the return value
// (null for none) and raises a script exception by setting exception to a non-empty text.
using ScriptFunctionBody = std::function<CefRefPtr<CefV8Value>(const CefV8ValueList& arguments,
                                                               std::u16string& exception)>;

// One call of a script function: this object, arguments and the current context at the call.
struct ScriptFunctionCall {
  CefRefPtr<CefV8Value> object;
  CefV8ValueList arguments;
  CefRefPtr<CefV8Context> context;
};

struct RegisteredExtension {
  std::u16string name;
  std::u16string code;
  CefRefPtr<CefV8Handler> handler;
};

}  // namespace platform

struct CefV8Value::Function {
  platform::ScriptFunctionBody body;
  std::mutex mutex;
  std::vector<platform::ScriptFunctionCall> calls;  // guarded by mutex
};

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

// The application object given to CefInitialize, or null when the engine is not running.
CefRefPtr<CefApp> CurrentApp();
// The settings given to the last successful CefInitialize.
CefSettings CurrentSettings();

// The extensions registered in this engine run, in registration order.
struct Extensions {
  std::mutex mutex;
  std::vector<RegisteredExtension> list;  // guarded by mutex
};
Extensions& extensions();
// Forgets every registered extension (and with it the references to their handlers).
void ClearExtensions();

// The parts of values and contexts that only the engine and the test controls create or read.
struct V8Internals {
  static CefRefPtr<CefV8Value> newValue(CefV8Value::Kind kind) {
    return CefRefPtr<CefV8Value>(new CefV8Value(kind));
  }
  static CefRefPtr<CefV8Value> newFunction(ScriptFunctionBody body) {
    CefRefPtr<CefV8Value> fn = newValue(CefV8Value::Kind::kFunction);
    fn->function_ = std::make_unique<CefV8Value::Function>();
    fn->function_->body = std::move(body);
    return fn;
  }
  static std::vector<ScriptFunctionCall> calls(const CefV8Value& fn) {
    if (fn.function_ == nullptr) return {};
    std::lock_guard<std::mutex> lock(fn.function_->mutex);
    return fn.function_->calls;
  }
  static CefRefPtr<CefV8Context> newContext(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame) {
    return CefRefPtr<CefV8Context>(new CefV8Context(std::move(browser), std::move(frame)));
  }
};

// Restarts browser identifiers at 1 and empties the test network.
void ResetBrowsers();
// Closes every live browser without events (the engine threads have stopped) and forgets it,
// which drops the page contexts and with them their references to the browsers.
void ForgetBrowsers();

// The schemes last given to the global cookie manager in this engine run.
struct Cookies {
  std::mutex mutex;
  std::vector<std::u16string> schemes;  // guarded by mutex
};
Cookies& cookies();
// The plug-ins a visit reports, in order.
struct Plugins {
  std::mutex mutex;
  std::vector<WebPluginDescription> list;  // guarded by mutex
};
Plugins& plugins();
// Forgets the cookie schemes and the plug-in list.
void ResetCookiesAndPlugins();

// The addresses the test network answers and the error for the addresses nothing answers;
// reset at each CefInitialize.
struct Network {
  std::mutex mutex;
  std::map<std::u16string, ResourceResponse> served;       // guarded by mutex
  CefErrorCode unservedCode = ERR_NAME_NOT_RESOLVED;       // guarded by mutex
  std::u16string unservedText = u"ERR_NAME_NOT_RESOLVED";  // guarded by mutex
};
Network& network();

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

// Reads a handler the way the engine does: the head, then the body until it ends.
ResourceResponse ReadResourceHandler(CefRefPtr<CefResourceHandler> handler);

// Reads the client's answer to a request on IO: its resource handler's, else the test
// network's, else none. IO only.
std::optional<ResourceResponse> AnswerRequest(CefRefPtr<CefBrowser> browser,
                                              CefRefPtr<CefFrame> frame,
                                              CefRefPtr<CefRequest> request);

// Called on RENDERER for each message that reaches the renderer side, before the
// application's render-process handler sees it; null (the program's case) calls nothing.
// The test controls set it.
using RendererMessageObserver = void (*)(int browserId,
                                         const CefRefPtr<CefProcessMessage>& message);
std::atomic<RendererMessageObserver>& rendererMessageObserver();

}  // namespace platform::detail
