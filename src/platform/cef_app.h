#pragma once
// The application interfaces and the lifecycle of the browser engine stand-in.
// The engine runs in one process: CefInitialize makes the calling thread UI and starts the
// FILE, IO and RENDERER threads; CefRunMessageLoop runs UI tasks on it until
// CefQuitMessageLoop; CefShutdown stops everything again. The application object is held
// from CefInitialize to CefShutdown.

#include <string>

#include "platform/cef_browser.h"
#include "platform/cef_events.h"
#include "platform/cef_ref.h"
#include "platform/cef_request.h"
#include "platform/cef_v8.h"
#include "platform/cef_values.h"

struct CefMainArgs {
  int argc = 0;
  char** argv = nullptr;
};

// The settings record given to CefInitialize; the caller starts from the defaults below.
struct CefSettings {
  bool singleProcess = false;
  bool multiThreadedMessageLoop = false;
  std::u16string cachePath;     // empty: no cache folder on disk
  int remoteDebuggingPort = 0;  // 0: remote debugging off
  std::u16string locale;
};

// Browser-side events of the application, called on UI.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  // Once, as the first UI task after CefInitialize.
  virtual void OnContextInitialized() {}
};

// Renderer-side events of the application, called on RENDERER.
class CefRenderProcessHandler : public virtual CefBaseRefCounted {
 public:
  // Once after CefInitialize, before any other RENDERER task; then OnWebKitInitialized.
  virtual void OnRenderThreadCreated(CefRefPtr<CefListValue> /*extraInfo*/) {}
  // Once; the place to register extensions.
  virtual void OnWebKitInitialized() {}
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> /*browser*/) {}
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> /*browser*/) {}
  // Before frame navigates to request's address. Answers true to cancel the navigation (the
  // load handler then hears ERR_ABORTED).
  virtual bool OnBeforeNavigation(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                  CefRefPtr<CefRequest> /*request*/,
                                  CefNavigationType /*navigationType*/, bool /*isRedirect*/) {
    return false;
  }
  // A page has been committed in frame and has this script context ...
  virtual void OnContextCreated(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                CefRefPtr<CefV8Context> /*context*/) {}
  // ... until the frame shows another page or its browser closes.
  virtual void OnContextReleased(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                 CefRefPtr<CefV8Context> /*context*/) {}
  // The focus moved to node (null when it left every element).
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> /*browser*/,
                                    CefRefPtr<CefFrame> /*frame*/, CefRefPtr<CefDOMNode> /*node*/) {
  }
  // A message that the browser side sent through browser. Answers true when handled; the
  // engine drops the message either way.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> /*browser*/,
                                        CefProcessId /*sourceProcess*/,
                                        CefRefPtr<CefProcessMessage> /*message*/) {
    return false;
  }
};

// The program's application object.
class CefApp : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// The sub-process entry: this process is never an engine sub-process, so it answers a
// negative value at once.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> app);

// Stores settings and app, makes the calling thread UI, starts FILE, IO and RENDERER and
// queues the application's start events. Answers false, changing nothing, when the engine
// is already running.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> app);

// Runs UI tasks on UI until CefQuitMessageLoop. UI only.
void CefRunMessageLoop();

// Makes the running message loop return after its current task; a request made while no
// loop runs ends the next run at once. Any thread.
void CefQuitMessageLoop();

// Stops FILE, IO and RENDERER (each finishes its current task; queued tasks, UI's too, are
// dropped), forgets the live browsers (without events) and the registered extensions and
// releases the application object. UI only; nothing happens when the engine is not running.
void CefShutdown();
