#include "shell/browser_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "handlers/engine_of.h"
#include "platform/cef_app.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "platform/system_opener.h"
#include "platform/system_opener_test_controls.h"
#include "platform/uuid.h"
#include "shell/client_test_fixture.h"

namespace shell {
namespace {

class BrowserClientTest : public ClientTest {
 protected:
  ~BrowserClientTest() override { platform::SetSystemLauncherForTesting(nullptr); }

  // Creates a browser of client (the fixture's by default) at its start address and lets its
  // creation run.
  CefRefPtr<CefBrowser> createMainBrowser(CefRefPtr<RecordingClient> client = nullptr) {
    if (!client) client = client_;
    const std::u16string start =
        platform::MultiByteToWide(platform::CodePage::kAnsi, client->getStartUrl());
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), start, {}));
    platform::RunUntilIdle();
    return client->created.empty() ? nullptr : client->created.back();
  }

  // A page of browser opens url with window.open; answers the browser that opened as a popup,
  // or null when none did.
  CefRefPtr<CefBrowser> openFromPage(const CefRefPtr<CefBrowser>& browser,
                                     const std::u16string& url) {
    const size_t before = client_->created.size();
    browser->GetMainFrame()->ExecuteJavaScript(u"window.open('" + url + u"');", u"about:blank", 0);
    platform::RunUntilIdle();
    return client_->created.size() > before ? client_->created.back() : nullptr;
  }

  // In debug mode: the main browser, and a popup browser its page opened.
  void createMainAndPopup(CefRefPtr<CefBrowser>& main, CefRefPtr<CefBrowser>& popup) {
    engine_.debugMode = true;
    main = createMainBrowser();
    ASSERT_TRUE(main);
    popup = openFromPage(main, u"http://www.brevalle.test/help.html");
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsPopup());
  }
};

TEST_F(BrowserClientTest, StartsAtTheLoginPageOfTheLocalOrigin) {
  EXPECT_EQ(client_->getStartUrl(), "http://brevalle.local/webteacher/login.html");
}

TEST_F(BrowserClientTest, AMessageNoHandlerTakesIsDroppedWithoutAnAnswer) {
  CefRefPtr<CefBrowser> browser = bareBrowser();
  platform::RendererMessageRecorder recorder;
  EXPECT_FALSE(client_->OnProcessMessageReceived(
      browser, PID_RENDERER, MakeMessage(u"ClientRenderer.FocusedNodeChanged")));
  EXPECT_FALSE(client_->OnProcessMessageReceived(browser, PID_RENDERER,
                                                 MakeMessage(u"JsExt.UzfDownload#1", {1, 2})));
  // Taken by the resource-cache handler, which never answers (and drops a request without
  // arguments): taken, but nothing answers either.
  EXPECT_TRUE(client_->OnProcessMessageReceived(browser, PID_RENDERER,
                                                MakeMessage(u"JsExt.IfcDownload")));
  sendFromPage(browser, MakeMessage(u"ClientRenderer.FocusedNodeChanged"));
  EXPECT_TRUE(recorder.messages().empty());

  // A message a handler answers goes the same way and is answered.
  sendFromPage(browser, MakeMessage(u"JsExt.GetZoomLevel#2"));
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].name, u"JsExt.GetZoomLevel#2");
}

// The handlers work for the client's engine: a recording parked there is saved in its program
// folder.
TEST_F(BrowserClientTest, HandlersWorkForTheEngineTheClientWasBuiltWith) {
  EXPECT_EQ(&handlers::EngineOf(client_), &engine_);
  std::filesystem::create_directory(folder_.file("temp"));
  CefRefPtr<CefBrowser> browser = bareBrowser();
  platform::RendererMessageRecorder recorder;
  const std::string key = engine_.parkMessagePayload(u"AQD/fw==");
  sendFromPage(browser, MakeMessage(u"JsExt.SaveAudio#9",
                                    {platform::MultiByteToWide(platform::CodePage::kUtf8, key)}));
  ASSERT_EQ(recorder.messages().size(), 1u);
  const std::string id = platform::WideToMultiByte(platform::CodePage::kUtf8,
                                                   recorder.messages()[0].arguments->GetString(0));
  EXPECT_TRUE(platform::IsUuidText(id)) << id;
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_.file("temp/" + id + ".wav")));
}

TEST_F(BrowserClientTest, TheFirstBrowserIsTheMainBrowserWithOrWithoutTheMainWindow) {
  const platform::HWND window = createMainWindow();
  for (const bool windowFirst : {true, false}) {
    SCOPED_TRACE(windowFirst ? "main window set first" : "no main window yet");
    CefRefPtr<RecordingClient> client(new RecordingClient(engine_));
    MainWindowMessages().clear();
    if (windowFirst) client->setMainWindow(window);
    CefRefPtr<CefBrowser> main = createMainBrowser(client);
    ASSERT_TRUE(main);
    EXPECT_TRUE(client->getBrowser()->IsSame(main));
    // The main window lays the browser out when it hears of it; without one nobody is told.
    ASSERT_EQ(MainWindowMessages().size(), windowFirst ? 1u : 0u);
    if (windowFirst) {
      EXPECT_EQ(MainWindowMessages()[0].message, platform::WM_SIZE);
      EXPECT_EQ(MainWindowMessages()[0].wParam, platform::SIZE_RESTORED);
    }
    client->closeAllBrowsers(true);
    platform::RunUntilIdle();
    client->created.clear();
  }
}

TEST_F(BrowserClientTest, ClosingAPopupKeepsTheLoopRunningUntilTheLastBrowserHasClosed) {
  CefRefPtr<CefBrowser> main;
  CefRefPtr<CefBrowser> popup;
  ASSERT_NO_FATAL_FAILURE(createMainAndPopup(main, popup));

  popup->GetHost()->CloseBrowser(false);
  platform::RunUntilIdle();
  EXPECT_TRUE(platform::InspectBrowser(popup).closed);
  EXPECT_FALSE(client_->isClosing());

  // A quit asked for by the popup's closing would end this loop at once, before the main
  // browser closes. The delayed quit only keeps a broken client from hanging the test.
  bool hangGuard = false;
  PostDelayedTask(
      TID_UI,
      [&hangGuard] {
        hangGuard = true;
        CefQuitMessageLoop();
      },
      30000);
  PostTask(TID_UI, [main] { main->GetHost()->CloseBrowser(false); });
  CefRunMessageLoop();
  EXPECT_FALSE(hangGuard);
  EXPECT_TRUE(platform::InspectBrowser(main).closed);
  EXPECT_EQ(platform::InspectBrowser(main).parentWindowWillCloseCalls, 1);
  EXPECT_TRUE(client_->isClosing());
  EXPECT_FALSE(client_->getBrowser());
}

TEST_F(BrowserClientTest, OutsideDebugModePopupsGoToTheSystemBrowserAsWebAddressesOnly) {
  std::mutex mutex;
  std::vector<std::vector<std::string>> launched;  // guarded by mutex
  platform::SetSystemLauncherForTesting([&](const std::vector<std::string>& argv) {
    std::lock_guard<std::mutex> lock(mutex);
    launched.push_back(argv);
    return true;
  });
  CefRefPtr<CefBrowser> main = createMainBrowser();
  ASSERT_TRUE(main);
  for (const char16_t* url : {u"http://www.brevalle.test/a.html", u"file:///etc/passwd",
                              u"https://www.brevalle.test/b.html", u"", u"javascript:alert(1)"}) {
    EXPECT_FALSE(openFromPage(main, url));
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{
                          {"xdg-open", "http://www.brevalle.test/a.html"},
                          {"xdg-open", "https://www.brevalle.test/b.html"}}));
}

TEST_F(BrowserClientTest, CloseAllBrowsersFromAnotherThreadClosesOnTheUiThread) {
  CefRefPtr<CefBrowser> main;
  CefRefPtr<CefBrowser> popup;
  ASSERT_NO_FATAL_FAILURE(createMainAndPopup(main, popup));

  std::thread worker([this] { client_->closeAllBrowsers(false); });
  worker.join();
  EXPECT_FALSE(platform::InspectBrowser(popup).closed);
  EXPECT_FALSE(platform::InspectBrowser(main).closed);
  platform::RunUntilIdle();
  EXPECT_TRUE(platform::InspectBrowser(popup).closed);
  EXPECT_TRUE(platform::InspectBrowser(main).closed);
}

}  // namespace
}  // namespace shell
