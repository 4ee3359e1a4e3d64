#include "platform/cef_app.h"

#include <cassert>
#include <mutex>
#include <utility>

#include "platform/cef_internal.h"
#include "platform/cef_thread.h"

namespace {

struct Engine {
  std::mutex lifecycle;   // serialises CefInitialize and CefShutdown
  std::mutex mutex;       // never held while waiting for an engine thread
  bool running = false;   // guarded by mutex
  CefSettings settings;   // guarded by mutex
  CefRefPtr<CefApp> app;  // guarded by mutex
};

Engine& engine() {
  static Engine* e = new Engine;
  return *e;
}

}  // namespace

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>) { return -1; }

bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> app) {
  Engine& e = engine();
  std::lock_guard<std::mutex> lifecycle(e.lifecycle);
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (e.running) return false;
    e.running = true;
    e.settings = settings;
    e.app = app;
  }
  platform::detail::ResetBrowsers();
  platform::detail::ResetCookiesAndPlugins();
  platform::detail::StartEngineThreads();
  if (!app) return true;
  if (CefRefPtr<CefBrowserProcessHandler> browserSide = app->GetBrowserProcessHandler()) {
    PostTask(TID_UI, [browserSide] { browserSide->OnContextInitialized(); });
  }
  if (CefRefPtr<CefRenderProcessHandler> rendererSide = app->GetRenderProcessHandler()) {
    PostTask(TID_RENDERER, [rendererSide] {
      rendererSide->OnRenderThreadCreated(CefListValue::Create());
      rendererSide->OnWebKitInitialized();
    });
  }
  return true;
}

void CefRunMessageLoop() {
  assert(CurrentlyOn(TID_UI));
  if (!CurrentlyOn(TID_UI)) return;
  platform::detail::RunUiLoop();
}

void CefQuitMessageLoop() { platform::detail::QuitUiLoop(); }

void CefShutdown() {
  Engine& e = engine();
  // Declared first so that it is released last, outside both locks: the application's
  // destructor may call back into the engine.
  CefRefPtr<CefApp> app;
  std::lock_guard<std::mutex> lifecycle(e.lifecycle);
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.running) return;
  }
  assert(CurrentlyOn(TID_UI));
  // Threads first: their last tasks may still reach the application object.
  platform::detail::StopEngineThreads();
  platform::detail::ForgetBrowsers();
  platform::detail::ClearExtensions();
  std::lock_guard<std::mutex> lock(e.mutex);
  e.running = false;
  app = std::move(e.app);
}

namespace platform {

namespace detail {

CefRefPtr<CefApp> CurrentApp() {
  std::lock_guard<std::mutex> lock(engine().mutex);
  return engine().app;
}

CefSettings CurrentSettings() {
  std::lock_guard<std::mutex> lock(engine().mutex);
  return engine().settings;
}

}  // namespace detail

}  // namespace platform
