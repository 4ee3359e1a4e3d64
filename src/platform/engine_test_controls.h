#pragma once
// Test controls of the browser engine stand-in: they play the parts of the engine that a test
// cannot reach through the program (pages calling native functions, script functions,
// contexts, browsers) and let a test wait for engine threads and renderer-side messages.
// Every function may be called on any thread unless its comment says otherwise.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_browser.h"
#include "platform/cef_thread.h"
#include "platform/cef_v8.h"

namespace platform {

// Runs fn on thread and waits until it has run; runs it at once when the caller is on that
// thread. Answers false when it could not run (engine not running, or shut down before the
// task's turn). A UI task runs only inside CefRunMessageLoop, so waiting for UI from another
// thread needs the loop running.
bool RunOnThreadAndWait(CefThreadId thread, const std::function<void()>& fn);

// The settings given to the last successful CefInitialize.
CefSettings EngineSettings();

// A browser of client with the next identifier of this engine run (identifiers start at 1).
CefRefPtr<CefBrowser> CreateBrowserForTesting(CefRefPtr<CefClient> client);

// A page context of browser and frame (either may be null).
CefRefPtr<CefV8Context> CreateScriptContext(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame);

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

// A script function that runs body (an empty body returns undefined) and records each call.
CefRefPtr<CefV8Value> CreateScriptFunction(ScriptFunctionBody body = nullptr);
// The calls fn has recorded, oldest first; empty for a value that is not a function.
std::vector<ScriptFunctionCall> ScriptFunctionCalls(const CefRefPtr<CefV8Value>& fn);

struct RegisteredExtension {
  std::u16string name;
  std::u16string code;
  CefRefPtr<CefV8Handler> handler;
};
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
