/*
 * Keeps one process-wide command-line object behind a mutex, fills the engine's settings from it
 * and from the environment, and builds the plug-in information page. AppInitCommandLine must run
 * first for AppGetSettings to read switches from the stored object; before that, AppGetSettings
 * reads a freshly created one. The plug-in page is assembled by a visitor: each Visit call appends
 * HTML, and its destructor closes the page and loads it.
 */
#include "shell/engine_settings.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace shell {

namespace {

constexpr char16_t kMultiThreadedLoopSwitch[] = u"multi-threaded-message-loop";
constexpr char16_t kCachePathSwitch[] = u"cache-path";
constexpr char16_t kRemoteDebuggingSwitch[] = u"remote-debugging-port";
constexpr char16_t kLocale[] = u"zh-CN";

constexpr char16_t kPluginPageStart[] =
    u"<html><head><title>Plugin Info Test</title></head><body>\n<b>Installed plugins:</b>";
constexpr char16_t kPluginPageEnd[] = u"\n</body></html>";

struct ProcessCommandLine {
  std::mutex mutex;
  CefRefPtr<CefCommandLine> commandLine;  // guarded by mutex
};

ProcessCommandLine& processCommandLine() {
  // Allocated once and never deleted, so the mutex stays valid during static destruction for
  // callers on any thread.
  static ProcessCommandLine* p = new ProcessCommandLine;
  return *p;
}

bool RemoteDebuggingEnabled() {
  const char* value = std::getenv(kRemoteDebuggingVariable);
  // Only the exact text "1" turns remote debugging on; "0", "yes" or an unset variable leave it
  // off.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

void AppInitCommandLine() {
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromString(u"");
  std::lock_guard<std::mutex> lock(processCommandLine().mutex);
  processCommandLine().commandLine = commandLine;
}

CefRefPtr<CefCommandLine> AppGetCommandLine() {
  std::lock_guard<std::mutex> lock(processCommandLine().mutex);
  return processCommandLine().commandLine;
}

void AppGetSettings(CefSettings& settings) {
  CefRefPtr<CefCommandLine> commandLine = AppGetCommandLine();
  if (!commandLine) commandLine = CefCommandLine::CreateCommandLine();
  settings.multiThreadedMessageLoop = commandLine->HasSwitch(kMultiThreadedLoopSwitch);
  settings.cachePath = commandLine->GetSwitchValue(kCachePathSwitch);
  // An explicit remote-debugging-port switch leaves the port unset here. Because the command line
  // is built from empty text, the environment variable alone decides.
  if (!commandLine->HasSwitch(kRemoteDebuggingSwitch) && RemoteDebuggingEnabled()) {
    settings.remoteDebuggingPort = kRemoteDebuggingPort;
  }
  // One process, and its loop on the main thread, whatever the command line said: the
  // renderer, the handlers and the pages share one RunningEngine.
  settings.singleProcess = true;
  settings.multiThreadedMessageLoop = false;
  settings.locale = kLocale;
}

bool AppIsOffScreenRenderingEnabled() { return false; }

void ShowPluginInfoPage(CefRefPtr<CefBrowser> browser) {
  CefVisitWebPluginInfo(CefRefPtr<CefWebPluginInfoVisitor>(new PluginInfoVisitor(browser)));
}

PluginInfoVisitor::PluginInfoVisitor(CefRefPtr<CefBrowser> browser)
    : browser_(std::move(browser)), html_(kPluginPageStart) {}

PluginInfoVisitor::~PluginInfoVisitor() {
  // The engine releases the visitor once the whole list has been visited, so the page is
  // complete here.
  html_ += kPluginPageEnd;
  // A visitor made with a null browser still builds its text but loads nothing.
  if (browser_) browser_->GetMainFrame()->LoadString(html_, kPluginInfoUrl);
}

bool PluginInfoVisitor::Visit(CefRefPtr<CefWebPluginInfo> info, int, int) {
  html_ += u"\n<br/><br/>Name: " + info->GetName() + u"\n<br/>Description: " +
           info->GetDescription() + u"\n<br/>Version: " + info->GetVersion() + u"\n<br/>Path: " +
           info->GetPath();
  return true;
}

}  // namespace shell
