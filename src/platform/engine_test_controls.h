#pragma once
// Test controls of the browser engine stand-in: they play the parts of the engine that a test
// cannot reach through the program (pages calling native functions, script functions,
// contexts, browsers) and let a test wait for engine threads and renderer-side messages.
// Only test binaries link them; the engine's own records they trade in (ResourceResponse,
// ScriptFunctionCall, RegisteredExtension, ...) are in cef_internal.h. Every function may be
// called on any thread unless its comment says otherwise.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_events.h"
#include "platform/cef_internal.h"
#include "platform/cef_resource_handler.h"
#include "platform/cef_thread.h"
#include "platform/cef_v8.h"

namespace platform {

// Runs fn on thread and waits until it has run; runs it at once when the caller is on that
// thread. Answers false when it could not run (engine not running, or shut down before the
// task's turn). A UI task runs only inside CefRunMessageLoop, so waiting for UI from another
// thread needs the loop running.
bool RunOnThreadAndWait(CefThreadId thread, const std::function<void()>& fn);

// UI only, outside a UI task: runs UI tasks until no engine thread has a task running or due
// (tasks delayed into the future do not count). Tasks that threads outside the engine post
// later are not waited for. A quit request made meanwhile stays for the next
// CefRunMessageLoop.
void RunUntilIdle();

// The settings given to the last successful CefInitialize.
CefSettings EngineSettings();

// A browser of client with the next identifier of this engine run (identifiers start at 1),
// made at once: no window, no events, no navigation.
CefRefPtr<CefBrowser> CreateBrowserForTesting(CefRefPtr<CefClient> client);

// ---- Navigation ----
//
// A navigation of a frame to an address runs in the engine's order:
//  1. RENDERER: the render-process handler's OnBeforeNavigation; true cancels it (the load
//     handler hears ERR_ABORTED on UI).
//  2. IO: the client's GetResourceHandler; a handler's answer is read whole.
//  3. Without a handler the test network answers when it serves the address; otherwise UI
//     hears OnLoadError with the unserved-address error (the program's own addresses are no
//     different: only a resource handler or the test network answers them).
//  4. UI: OnLoadStart; RENDERER: OnContextReleased of the frame's old context, then
//     OnContextCreated of a new one; UI: OnLoadEnd with the status.
// A navigation overtaken by a newer one of the same frame ends with ERR_ABORTED instead of
// step 4. A frame's context is also released when its browser closes.

// Reads a handler the way the engine does: the head, then the body until it ends.
ResourceResponse ReadResourceHandler(CefRefPtr<CefResourceHandler> handler);

// Makes the test network answer url (exactly this address) with response, until the engine
// shuts down.
void ServeOnTestNetwork(const std::u16string& url, const ResourceResponse& response);
// The error for addresses nothing answers (ERR_NAME_NOT_RESOLVED, "ERR_NAME_NOT_RESOLVED"
// at each CefInitialize).
void SetUnservedAddressError(CefErrorCode code, const std::u16string& text);

// A page of frame loading request as a sub-resource (a picture, a media range): the client's
// GetResourceHandler on IO, read whole, or else the test network. Waits for the answer;
// nullopt when nothing answers. Any thread but IO.
std::optional<ResourceResponse> LoadSubresource(CefRefPtr<CefFrame> frame,
                                                CefRefPtr<CefRequest> request);

// A child frame of browser's page, named name, showing nothing yet.
CefRefPtr<CefFrame> CreateChildFrame(CefRefPtr<CefBrowser> browser, const std::u16string& name);
// Renames a frame (the page's own doing).
void SetFrameName(CefRefPtr<CefFrame> frame, const std::u16string& name);

// What a frame was given and shows.
struct FrameRecord {
  std::u16string name;
  std::u16string url;
  std::vector<LoadedString> loadedStrings;  // every LoadString, oldest first
  std::vector<ExecutedScript> scripts;      // every ExecuteJavaScript, oldest first
  std::optional<ResourceResponse> page;     // the page last committed (a LoadString's too)
};
FrameRecord InspectFrame(CefRefPtr<CefFrame> frame);

struct BrowserRecord {
  bool closed = false;
  int parentWindowWillCloseCalls = 0;
};
BrowserRecord InspectBrowser(CefRefPtr<CefBrowser> browser);

// ---- Events the program's handlers receive; each runs on its thread and is waited for ----

// UI: OnBeforeContextMenu with a menu of typeFlags over model (the engine's entries).
void RunContextMenu(CefRefPtr<CefBrowser> browser, uint32_t typeFlags,
                    CefRefPtr<CefMenuModel> model);
// UI: OnContextMenuCommand; answers the handler's answer (false without one).
bool RunContextMenuCommand(CefRefPtr<CefBrowser> browser, uint32_t typeFlags, int commandId);

// UI: OnPreKeyEvent; answers whether the program consumed the key.
bool RunKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event);

// UI: OnConsoleMessage; answers the handler's answer.
bool RunConsoleMessage(CefRefPtr<CefBrowser> browser, const std::u16string& message,
                       const std::u16string& source, int line);

// How the program answered a download's start.
struct DownloadStartAnswer {
  bool continued = false;
  std::u16string downloadPath;
  bool showDialog = false;
};
// UI: OnBeforeDownload of a new download.
DownloadStartAnswer RunBeforeDownload(CefRefPtr<CefBrowser> browser,
                                      const std::u16string& suggestedName);
struct DownloadState {
  bool inProgress = false;
  bool complete = false;
  bool canceled = false;
  std::u16string fullPath;
};
// UI: OnDownloadUpdated with an item in state; answers whether the program cancelled it.
bool RunDownloadUpdated(CefRefPtr<CefBrowser> browser, const DownloadState& state);

struct DialogAnswer {
  bool handled = false;          // OnJSDialog answered true
  bool suppressMessage = false;  // as OnJSDialog left it
  bool continued = false;        // the callback was continued ...
  bool success = false;          // ... with these values
  std::u16string userInput;
};
// UI: OnJSDialog.
DialogAnswer RunJSDialog(CefRefPtr<CefBrowser> browser, const std::u16string& originUrl,
                         CefJSDialogType type, const std::u16string& messageText,
                         const std::u16string& defaultPromptText);

// UI: OnDragEnter; answers whether the program refused the drag.
bool RunDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> data,
                  uint32_t allowedOperations);

// UI: OnRequestGeolocationPermission; the permission the program gave, nullopt for none.
std::optional<bool> RunGeolocationRequest(CefRefPtr<CefBrowser> browser,
                                          const std::u16string& requestingUrl, int requestId);

struct QuotaAnswer {
  bool handled = false;         // OnQuotaRequest answered true
  std::optional<bool> allowed;  // the callback's Continue
  bool cancelled = false;       // the callback's Cancel
};
// IO: OnQuotaRequest. Any thread but IO.
QuotaAnswer RunQuotaRequest(CefRefPtr<CefBrowser> browser, const std::u16string& originUrl,
                            int64_t newSize);

// RENDERER: the render-process handler's OnFocusedNodeChanged with a node of that
// editability, or with none. Any thread but RENDERER.
void RunFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           std::optional<bool> editable);

// UI: the load handler's OnRenderProcessTerminated.
void TerminateRenderProcess(CefRefPtr<CefBrowser> browser, CefTerminationStatus status);

// ---- Cookies and plug-ins ----

// The schemes last given to the global cookie manager in this engine run.
std::vector<std::u16string> CookieSchemes();

// The plug-ins a visit reports, in order (none at each CefInitialize).
void SetWebPlugins(const std::vector<WebPluginDescription>& plugins);

// A page context of browser and frame (either may be null).
CefRefPtr<CefV8Context> CreateScriptContext(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame);

// A script function that runs body (an empty body returns undefined) and records each call.
CefRefPtr<CefV8Value> CreateScriptFunction(ScriptFunctionBody body = nullptr);
// The calls fn has recorded, oldest first; empty for a value that is not a function.
std::vector<ScriptFunctionCall> ScriptFunctionCalls(const CefRefPtr<CefV8Value>& fn);

// The extensions registered in this engine run, in registration order.
std::vector<RegisteredExtension> RegisteredExtensions();

// What a page's call of a native function came to.
struct ScriptCallResult {
  bool declared = false;        // a registered extension declares the function
  bool handled = false;         // the handler's Execute answered true
  bool threw = false;           // the call raised a script exception
  std::u16string exception;     // its message
  CefRefPtr<CefV8Value> value;  // the return value (undefined when none); null when it threw
};

// Calls object.functionName(arguments...) the way a page would: finds the wrapper
// "<object>.<functionName> = function(<parameters>)" and its "native function functionName"
// in a registered extension's source, cuts the arguments to the declared parameters or pads
// them with undefined, enters context (when not null), calls the handler's Execute, exits
// the context and turns an exception text into a script exception.
ScriptCallResult CallNativeFunction(CefRefPtr<CefV8Context> context,
                                    const std::u16string& functionName, CefV8ValueList arguments);

// Records every message that reaches the renderer side while it exists (before the
// application's handler sees it). Create it before the messages are sent.
class RendererMessageRecorder {
 public:
  struct Message {
    int browserId = 0;
    std::u16string name;
    CefRefPtr<CefListValue> arguments;  // a copy of the message's arguments
  };

  RendererMessageRecorder();
  ~RendererMessageRecorder();
  RendererMessageRecorder(const RendererMessageRecorder&) = delete;
  RendererMessageRecorder& operator=(const RendererMessageRecorder&) = delete;

  // Waits until at least count messages named name have arrived. Answers false when they
  // have not after a generous hang guard of 30 seconds.
  bool waitFor(const std::u16string& name, size_t count);
  // The messages so far, in arrival order.
  std::vector<Message> messages() const;

  void add(int browserId, const CefRefPtr<CefProcessMessage>& message);  // engine use

 private:
  size_t countNamed(const std::u16string& name) const;  // needs mutex_

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;  // guarded by mutex_
};

}  // namespace platform
