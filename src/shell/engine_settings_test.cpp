/*
 * Checks the engine settings under each value of the remote debugging variable and checks that the
 * process command line carries none of the switches the settings read. It also checks the exact
 * HTML and address of the plug-in information page. The settings test is parameterized by
 * RemoteDebuggingCase; the plug-in tests give a plug-in list to the test engine, show the page in
 * a bare browser and read back what its main frame loaded.
 */
#include "shell/engine_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/engine_test_controls.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/scoped_environment.h"

namespace shell {
namespace {

struct RemoteDebuggingCase {
  const char* name;
  std::optional<std::string> setting;
  int port;
};

// Lets gtest print a case by its name alone.
void PrintTo(const RemoteDebuggingCase& c, std::ostream* os) { *os << c.name; }

class EngineSettingsTest : public testing::TestWithParam<RemoteDebuggingCase> {};

TEST_P(EngineSettingsTest, OneProcessItsLoopOnTheCallerNoCacheChineseLocale) {
  const RemoteDebuggingCase& c = GetParam();
  testsupport::ScopedEnvironment environment;
  environment.set(kRemoteDebuggingVariable, c.setting);
  AppInitCommandLine();
  CefSettings settings;
  AppGetSettings(settings);
  EXPECT_TRUE(settings.singleProcess);
  EXPECT_FALSE(settings.multiThreadedMessageLoop);
  EXPECT_EQ(settings.cachePath, u"");
  EXPECT_EQ(settings.locale, u"zh-CN");
  EXPECT_EQ(settings.remoteDebuggingPort, c.port);
  EXPECT_FALSE(AppIsOffScreenRenderingEnabled());
}

// Only the value "1" gives port 8090; unset, "0" and "yes" all leave the default 0.
INSTANTIATE_TEST_SUITE_P(Cases, EngineSettingsTest,
                         testing::Values(RemoteDebuggingCase{"Unset", std::nullopt, 0},
                                         RemoteDebuggingCase{"On", "1", 8090},
                                         RemoteDebuggingCase{"Off", "0", 0},
                                         RemoteDebuggingCase{"Other", "yes", 0}),
                         testsupport::CaseName<RemoteDebuggingCase>);

TEST(ProcessCommandLineTest, HasNoSwitches) {
  AppInitCommandLine();
  CefRefPtr<CefCommandLine> commandLine = AppGetCommandLine();
  ASSERT_TRUE(commandLine);
  for (const char16_t* name :
       {u"multi-threaded-message-loop", u"cache-path", u"remote-debugging-port"}) {
    EXPECT_FALSE(commandLine->HasSwitch(name));
  }
}

class PluginInfoPageTest : public testing::Test {
 protected:
  // The page ShowPluginInfoPage puts into a browser's main frame.
  platform::LoadedString pageFor(const std::vector<platform::WebPluginDescription>& plugins) {
    // The engine is scoped to this call, so each page is built in a fresh engine. RunUntilIdle
    // lets the visit finish and the visitor be released, which is when the page is loaded.
    testsupport::ScopedEngine engine;
    platform::SetWebPlugins(plugins);
    CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(new CefClient);
    ShowPluginInfoPage(browser);
    platform::RunUntilIdle();
    const std::vector<platform::LoadedString> loaded =
        platform::InspectFrame(browser->GetMainFrame()).loadedStrings;
    EXPECT_EQ(loaded.size(), 1u);
    // Returning the last load keeps the content checks meaningful even when the count check has
    // already failed.
    return loaded.empty() ? platform::LoadedString() : loaded.back();
  }
};

TEST_F(PluginInfoPageTest, WithoutPluginsShowsTheHeadingAlone) {
  const platform::LoadedString page = pageFor({});
  EXPECT_EQ(page.content,
            u"<html><head><title>Plugin Info Test</title></head><body>\n"
            u"<b>Installed plugins:</b>\n</body></html>");
  EXPECT_EQ(page.url, u"http://tests/plugin_info");
}

TEST_F(PluginInfoPageTest, ListsEveryPluginInOrder) {
  const platform::LoadedString page =
      pageFor({{u"Viewer", u"/usr/lib/viewer.so", u"1.0", u"Shows documents"},
               {u"播放器", u"/opt/p.so", u"2", u""}});
  EXPECT_EQ(page.content,
            u"<html><head><title>Plugin Info Test</title></head><body>\n"
            u"<b>Installed plugins:</b>"
            u"\n<br/><br/>Name: Viewer\n<br/>Description: Shows documents\n<br/>Version: 1.0"
            u"\n<br/>Path: /usr/lib/viewer.so"
            u"\n<br/><br/>Name: 播放器\n<br/>Description: \n<br/>Version: 2\n<br/>Path: /opt/p.so"
            u"\n</body></html>");
}

}  // namespace
}  // namespace shell
