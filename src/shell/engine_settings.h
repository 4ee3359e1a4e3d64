#pragma once
// The browser engine's settings, read once by the program entry before the engine starts, the
// process's own command-line object they are read from, and the plug-in information page (a
// debug aid). Main thread, except where a comment says otherwise.

#include <string>

#include "platform/cef_app.h"
#include "platform/cef_command_line.h"
#include "platform/cef_web_plugin.h"

namespace shell {

// The engine's remote debugging port while remote debugging is on.
inline constexpr int kRemoteDebuggingPort = 8090;
// The environment variable that turns remote debugging on when it is "1". Off by default: an
// open debugging port lets any local process drive the pages and the native API.
inline constexpr char kRemoteDebuggingVariable[] = "BREVALLE_REMOTE_DEBUGGING";
// The test address the plug-in information page is shown under.
inline constexpr char16_t kPluginInfoUrl[] = u"http://tests/plugin_info";

// Creates the process's command-line object from an empty text. It is never handed to the
// engine, so every switch read from it is absent.
void AppInitCommandLine();
// The process's command-line object; null before AppInitCommandLine.
CefRefPtr<CefCommandLine> AppGetCommandLine();

// Fills settings, a record with the defaults of CefSettings: single-process mode, the message
// loop on the thread that runs it, no cache folder, locale "zh-CN", and the remote debugging
// port kRemoteDebuggingPort only while kRemoteDebuggingVariable is "1" (else 0: off).
void AppGetSettings(CefSettings& settings);

// The browser is always a windowed child of the main window: false.
bool AppIsOffScreenRenderingEnabled();

// Visits the engine's plug-ins and, once the visit is done, shows the list as a page in
// browser's main frame under kPluginInfoUrl. Any thread; the page comes later, from the
// engine's FILE thread.
void ShowPluginInfoPage(CefRefPtr<CefBrowser> browser);

// Collects the plug-in list into the page's HTML and loads the page when the engine releases
// it after the visit. Touches only its own text and the browser it holds.
class PluginInfoVisitor : public CefWebPluginInfoVisitor {
 public:
  explicit PluginInfoVisitor(CefRefPtr<CefBrowser> browser);
  ~PluginInfoVisitor() override;

  // Appends the plug-in's name, description, version and path; answers true to go on.
  bool Visit(CefRefPtr<CefWebPluginInfo> info, int count, int total) override;

 private:
  CefRefPtr<CefBrowser> browser_;
  std::u16string html_;
};

}  // namespace shell
