#pragma once
// Seams between the files of the browser engine stand-in; not for the program's code.
// The engine lifecycle in cef_app.cpp drives the threads, the extension registry and the
// message delivery through these functions.

#include "platform/cef_browser.h"
#include "platform/cef_process_message.h"
#include "platform/cef_thread.h"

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

// The application object given to CefInitialize, or null when the engine is not running.
CefRefPtr<CefApp> CurrentApp();

// Forgets every registered extension (and with it the references to their handlers).
void ClearExtensions();

// Restarts browser identifiers at 1.
void ResetBrowserIds();

// Called on RENDERER for each message that reaches the renderer side, before the
// application's render-process handler sees it.
void RecordRendererMessage(int browserId, const CefRefPtr<CefProcessMessage>& message);

}  // namespace platform::detail
