/*
 * Drives the engine through ScopedEngine and RunUntilIdle. Every callback from a recording client
 * (UI and IO) and a navigation app (RENDERER) goes into one shared ordered event log, which also
 * marks any event that arrives on the wrong thread. Each test sets pages, cancellations or close
 * answers on these recorders, then triggers creation, navigation, scripts or closing. It lets all
 * posted tasks finish and compares the log and what the Inspect helpers report. Browser ids
 * restart at 1 in each engine run, so expected logs name browsers 1 and 2. The last tests cover
 * plugins, cookies and id numbering without the fixture.
 */
#include "platform/cef_browser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_client.h"
#include "platform/cef_cookie_manager.h"
#include "platform/cef_web_plugin.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "platform/window.h"
#include "tests/support/scoped_engine.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

std::string Utf8(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

// Indexed by the CefThreadId passed to EventLog::add, so the names must follow that enum's order.
const char* kThreadNames[] = {"UI", "FILE", "IO", "RENDERER"};

// The events both sides heard, in order, each marked when it came on another thread than
// the one it belongs to.
class EventLog {
 public:
  void add(const std::string& event, CefThreadId expected) {
    std::string entry = event;
    // For example, a load end heard on IO would be logged as "load end 200 [not on UI]". No
    // expected list contains such an entry, so a wrong thread fails the test.
    if (!CurrentlyOn(expected)) entry += std::string(" [not on ") + kThreadNames[expected] + "]";
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(entry);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns and clears the log, so each expectation sees only the events since the previous
    // take.
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;  // guarded by mutex_
};

// The renderer side: records navigations and contexts; cancels navigations to chosen
// addresses.
class NavigationApp : public CefApp, public CefRenderProcessHandler {
 public:
  explicit NavigationApp(EventLog* log) : log_(log) {}
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  bool OnBeforeNavigation(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                          CefNavigationType, bool redirect) override {
    log_->add("before navigation " + Utf8(request->GetURL()) + (redirect ? " redirect" : ""),
              TID_RENDERER);
    // Cancels by exact address; that navigation then ends with ERR_ABORTED on UI before any
    // resource request.
    return cancel.count(request->GetURL()) != 0;
  }
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    // The entry gets "of another frame" when the context's browser or frame differs from the
    // callback's arguments.
    bool matches = context->GetBrowser()->IsSame(browser) &&
                   context->GetFrame()->GetIdentifier() == frame->GetIdentifier();
    log_->add("context created " + Name(context) + (matches ? "" : " of another frame"),
              TID_RENDERER);
  }
  void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                         CefRefPtr<CefV8Context> context) override {
    log_->add("context released " + Name(context), TID_RENDERER);
  }
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override {
    log_->add("browser destroyed " + std::to_string(browser->GetIdentifier()), TID_RENDERER);
  }

  std::set<std::u16string> cancel;  // set before the navigation starts

 private:
  // Contexts are named in the order they were first seen (RENDERER only).
  std::string Name(const CefRefPtr<CefV8Context>& context) {
    // emplace keeps the first number given to a pointer, so a context always logs the same #n, and
    // the first context seen is #1.
    auto [it, added] = names_.emplace(context.get(), static_cast<int>(names_.size()) + 1);
    return "#" + std::to_string(it->second);
  }

  EventLog* log_;
  // Touched only from RENDERER callbacks, so it needs no lock.
  std::map<CefV8Context*, int> names_;
};

// The browser side: records life span, loads, resource requests and popups. Answers the
// addresses in `pages` with a stream handler.
class RecordingClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefLoadHandler,
                        public CefRequestHandler {
 public:
  explicit RecordingClient(EventLog* log) : log_(log) {}
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                     const std::u16string& target, const std::u16string&) override {
    log_->add("before popup from " + std::to_string(browser->GetIdentifier()) + " " + Utf8(target),
              TID_IO);
    // True cancels the popup, so no second browser is created.
    return cancelPopups;
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    log_->add("after created " + std::to_string(browser->GetIdentifier()) +
                  (browser->IsPopup() ? " popup" : ""),
              TID_UI);
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept so tests can reach each created browser; TearDown drops these references.
    browsers_.push_back(browser);
  }
  bool DoClose(CefRefPtr<CefBrowser> browser) override {
    log_->add("do close " + std::to_string(browser->GetIdentifier()), TID_UI);
    // True leaves the browser open, as ADoCloseThatAnswersTrueLeavesTheClosingToTheClient checks.
    return doCloseAnswer;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    log_->add("before close " + std::to_string(browser->GetIdentifier()), TID_UI);
  }
  void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame) override {
    log_->add("load start " + Utf8(frame->GetURL()), TID_UI);
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override {
    log_->add("load end " + std::to_string(status), TID_UI);
  }
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefErrorCode code,
                   const std::u16string& text, const std::u16string& url) override {
    log_->add("load error " + std::to_string(code) + " " + Utf8(text) + " " + Utf8(url), TID_UI);
  }
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, CefTerminationStatus status) override {
    log_->add("terminated " + std::to_string(status), TID_UI);
  }
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request) override {
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    // The Range header, when present, is added to the log line, so LoadSubresource's headers can
    // be checked.
    std::string range = headers.count(u"Range") ? " " + Utf8(headers.find(u"Range")->second) : "";
    std::string name = frame->GetName().empty() ? "" : " in " + Utf8(frame->GetName());
    log_->add("resource " + Utf8(request->GetURL()) + name + range, TID_IO);
    auto page = pages.find(request->GetURL());
    // Null lets AnswerRequest fall back to the test network.
    if (page == pages.end()) return nullptr;
    // Serves the stored text as a text/html stream, which ReadResourceHandler reads back as the
    // page body.
    return new CefStreamResourceHandler(
        u"text/html", CefStreamReader::CreateForData(page->second.data(), page->second.size()));
  }

  std::vector<CefRefPtr<CefBrowser>> browsers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return browsers_;
  }
  // The browsers refer back to this client: dropping them breaks the circle.
  void forgetBrowsers() {
    std::lock_guard<std::mutex> lock(mutex_);
    browsers_.clear();
  }

  // Set before the engine calls.
  std::map<std::u16string, std::string> pages;
  bool doCloseAnswer = false;
  bool cancelPopups = false;

 private:
  EventLog* log_;
  std::mutex mutex_;
  std::vector<CefRefPtr<CefBrowser>> browsers_;  // guarded by mutex_
};

constexpr char16_t kStart[] = u"http://app.local/webteacher/login.html";

class BrowserTest : public testing::Test {
 protected:
  // Breaks the client-to-browser reference cycle before the fixture's members are destroyed.
  void TearDown() override { client_->forgetBrowsers(); }

  // Creates a browser without a window at url and lets everything run.
  CefRefPtr<CefBrowser> createAt(const std::u16string& url) {
    // Returns the newest browser that OnAfterCreated recorded, or null if creation never ran.
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client_, url, {}));
    platform::RunUntilIdle();
    std::vector<CefRefPtr<CefBrowser>> browsers = client_->browsers();
    return browsers.empty() ? nullptr : browsers.back();
  }

  // Declared first, so it is destroyed last, after every member that holds its address.
  EventLog log_;
  CefRefPtr<NavigationApp> app_{new NavigationApp(&log_)};
  // The engine is given the app, so RenderHandler reaches NavigationApp on RENDERER.
  testsupport::ScopedEngine engine_{app_};
  CefRefPtr<RecordingClient> client_{new RecordingClient(&log_)};
};

// The expected order follows a single navigation: OnAfterCreated on UI, OnBeforeNavigation on
// RENDERER, the resource request on IO, then load start, context #1 and load end 200 from the
// commit.
TEST_F(BrowserTest, ConcurrentCreationRunsAfterCreatedOnUiThenTheResourceRequestOnIo) {
  client_->pages[kStart] = "<html>login</html>";
  CefRefPtr<CefBrowser> browser = createAt(kStart);
  ASSERT_TRUE(browser);
  EXPECT_THAT(log_.take(), ElementsAre("after created 1", "before navigation " + Utf8(kStart),
                                       "resource " + Utf8(kStart), "load start " + Utf8(kStart),
                                       "context created #1", "load end 200"));
  EXPECT_EQ(browser->GetIdentifier(), 1);
  EXPECT_FALSE(browser->IsPopup());
  platform::FrameRecord main = platform::InspectFrame(browser->GetMainFrame());
  EXPECT_EQ(main.url, kStart);
  ASSERT_TRUE(main.page);
  EXPECT_EQ(main.page->mimeType, u"text/html");
  EXPECT_EQ(main.page->body, "<html>login</html>");
  EXPECT_TRUE(browser->GetMainFrame()->IsMain());
}

// With no client page and nothing served, the default unserved error -105 is reported, and the
// frame keeps its empty url.
TEST_F(BrowserTest, AMissingLocalResourceGivesALoadErrorWithANegativeCodeOnUi) {
  CefRefPtr<CefBrowser> browser = createAt(u"http://app.local/webteacher/missing.tpl");
  EXPECT_THAT(log_.take(), ElementsAre("after created 1",
                                       "before navigation http://app.local/webteacher/missing.tpl",
                                       "resource http://app.local/webteacher/missing.tpl",
                                       "load error -105 ERR_NAME_NOT_RESOLVED "
                                       "http://app.local/webteacher/missing.tpl"));
  EXPECT_EQ(platform::InspectFrame(browser->GetMainFrame()).url, u"") << "nothing was shown";

  // Changing the unserved error affects later navigations; here it gives -102 with the text
  // refused.
  platform::SetUnservedAddressError(ERR_CONNECTION_REFUSED, u"refused");
  browser->GetMainFrame()->LoadURL(u"http://server.example/page.html");
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(), Contains("load error -102 refused http://server.example/page.html"));
}

// No client page answers this address, so AnswerRequest falls back to the page served on the test
// network.
TEST_F(BrowserTest, TheTestNetworkServesWhatNoHandlerAnswers) {
  platform::ResourceResponse page;
  page.status = 200;
  page.mimeType = u"text/html";
  page.body = "<p>remote</p>";
  platform::ServeOnTestNetwork(u"http://server.example/a.html", page);
  CefRefPtr<CefBrowser> browser = createAt(u"http://server.example/a.html");
  EXPECT_THAT(
      log_.take(),
      ElementsAre("after created 1", "before navigation http://server.example/a.html",
                  "resource http://server.example/a.html",
                  "load start http://server.example/a.html", "context created #1", "load end 200"));
  std::optional<platform::ResourceResponse> shown =
      platform::InspectFrame(browser->GetMainFrame()).page;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->body, "<p>remote</p>");
}

TEST_F(BrowserTest, ACancelledNavigationIsAbortedBeforeAnyRequest) {
  app_->cancel.insert(u"http://app.local/forgotpsw.do");
  client_->pages[kStart] = "<html>";
  CefRefPtr<CefBrowser> browser = createAt(kStart);
  log_.take();
  // The cancel set makes OnBeforeNavigation answer true, so no resource line appears and the frame
  // keeps its previous url.
  browser->GetMainFrame()->LoadURL(u"http://app.local/forgotpsw.do");
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(), ElementsAre("before navigation http://app.local/forgotpsw.do",
                                       "load error -3 ERR_ABORTED http://app.local/forgotpsw.do"));
  EXPECT_EQ(browser->GetMainFrame()->GetURL(), kStart) << "the page stays";
}

TEST_F(BrowserTest, ANavigationOvertakenByANewerOneIsAborted) {
  client_->pages[u"http://app.local/a.html"] = "a";
  client_->pages[u"http://app.local/b.html"] = "b";
  // Both LoadURL calls take their serials before any task runs. When a.html's commit reaches UI,
  // its serial is already older than b.html's.
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(client_);
  browser->GetMainFrame()->LoadURL(u"http://app.local/a.html");
  browser->GetMainFrame()->LoadURL(u"http://app.local/b.html");
  platform::RunUntilIdle();
  // The two navigations run side by side; each keeps its own order.
  std::vector<std::string> ofA;
  std::vector<std::string> ofB;
  // Events from the two navigations interleave across threads, so each navigation's events are
  // picked out by address and checked on their own.
  for (const std::string& event : log_.take()) {
    (event.find("a.html") != std::string::npos ? ofA : ofB).push_back(event);
  }
  EXPECT_THAT(ofA, ElementsAre("before navigation http://app.local/a.html",
                               "resource http://app.local/a.html",
                               "load error -3 ERR_ABORTED http://app.local/a.html"));
  EXPECT_THAT(
      ofB,
      ElementsAre("before navigation http://app.local/b.html", "resource http://app.local/b.html",
                  "load start http://app.local/b.html", "context created #1", "load end 200"));
  // Only the newer navigation's page is kept.
  EXPECT_EQ(platform::InspectFrame(browser->GetMainFrame()).page->body, "b");
}

TEST_F(BrowserTest, ConcurrentContextIsReleasedWhenTheFrameNavigatesAwayAndWhenItCloses) {
  client_->pages[kStart] = "<html>1</html>";
  client_->pages[u"http://app.local/home.tpl"] = "<html>2</html>";
  CefRefPtr<CefBrowser> browser = createAt(kStart);
  log_.take();
  browser->GetMainFrame()->LoadURL(u"http://app.local/home.tpl");
  platform::RunUntilIdle();
  EXPECT_THAT(
      log_.take(),
      ElementsAre("before navigation http://app.local/home.tpl",
                  "resource http://app.local/home.tpl", "load start http://app.local/home.tpl",
                  "context released #1", "context created #2", "load end 200"));
  // A windowless browser closes with DoClose and OnBeforeClose on UI; the render side then
  // releases the current context #2 and hears OnBrowserDestroyed.
  browser->GetHost()->CloseBrowser(false);
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(), ElementsAre("do close 1", "before close 1", "context released #2",
                                       "browser destroyed 1"));
  EXPECT_TRUE(platform::InspectBrowser(browser).closed);

  // Both the navigation and the second close find the state closed and stop before any callback.
  browser->GetMainFrame()->LoadURL(kStart);
  browser->GetHost()->CloseBrowser(false);
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(), IsEmpty()) << "a closed browser does nothing more";
}

TEST_F(BrowserTest, ADoCloseThatAnswersTrueLeavesTheClosingToTheClient) {
  client_->doCloseAnswer = true;
  CefRefPtr<CefBrowser> browser = createAt(kStart);
  log_.take();
  // force is true here, yet DoClose's true answer still keeps the browser open.
  browser->GetHost()->CloseBrowser(true);
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(), ElementsAre("do close 1"));
  EXPECT_FALSE(platform::InspectBrowser(browser).closed);
}

// The program's top-level window: records WM_CLOSE and closes the default way.
std::vector<uint32_t>* topMessages = nullptr;
// Records messages only while topMessages is set; the windowed test clears it before its
// assertions.
platform::LRESULT TopWindowProc(platform::HWND window, uint32_t message, platform::WPARAM w,
                                platform::LPARAM l) {
  if (topMessages) topMessages->push_back(message);
  return platform::DefWindowProc(window, message, w, l);
}

TEST_F(BrowserTest, ConcurrentAWindowedBrowserClosesThroughItsTopLevelWindow) {
  std::vector<uint32_t> messages;
  topMessages = &messages;
  platform::RegisterWindowClass(u"BrowserTestTop", TopWindowProc);
  platform::HWND top = platform::CreateWindowEx(0, u"BrowserTestTop", u"top", platform::WS_VISIBLE,
                                                0, 0, 700, 450, nullptr, 0);
  ASSERT_NE(top, nullptr);
  CefWindowInfo info;
  // The browser's child window must cover the top window's 700 by 450 client area.
  info.SetAsChild(top, platform::RECT{0, 0, 700, 450});
  info.style = platform::WS_VISIBLE;
  client_->pages[kStart] = "<html>";
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client_, kStart, {}));
  platform::RunUntilIdle();
  ASSERT_EQ(client_->browsers().size(), 1u);
  CefRefPtr<CefBrowser> browser = client_->browsers()[0];
  platform::HWND own = browser->GetHost()->GetWindowHandle();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(platform::GetParent(own), top);
  platform::RECT rect;
  ASSERT_TRUE(platform::GetClientRect(own, &rect));
  EXPECT_EQ(rect, (platform::RECT{0, 0, 700, 450}));
  EXPECT_TRUE(platform::IsWindowVisible(own));
  log_.take();

  browser->GetHost()->ParentWindowWillClose();
  // DoClose answers false, so WM_CLOSE goes to the top window. The default procedure destroys it
  // and, with it, the child, whose WM_DESTROY closes the browser.
  browser->GetHost()->CloseBrowser(false);
  platform::RunUntilIdle();
  topMessages = nullptr;
  EXPECT_THAT(log_.take(), ElementsAre("do close 1", "before close 1", "context released #1",
                                       "browser destroyed 1"));
  // The top window saw only its creation, the posted WM_CLOSE and its own destruction.
  EXPECT_THAT(messages, ElementsAre(platform::WM_CREATE, platform::WM_CLOSE, platform::WM_DESTROY));
  EXPECT_FALSE(platform::IsWindow(top));
  EXPECT_FALSE(platform::IsWindow(own));
  EXPECT_EQ(browser->GetHost()->GetWindowHandle(), nullptr);
  // ParentWindowWillClose is only counted.
  EXPECT_EQ(platform::InspectBrowser(browser).parentWindowWillCloseCalls, 1);
}

TEST_F(BrowserTest, EachBrowserHasItsOwnZoomAndADeveloperToolsAddress) {
  CefRefPtr<CefBrowser> first = platform::CreateBrowserForTesting(client_);
  CefRefPtr<CefBrowser> second = platform::CreateBrowserForTesting(client_);
  // Zoom starts at 0.0 and is kept per browser.
  EXPECT_EQ(first->GetHost()->GetZoomLevel(), 0.0);
  first->GetHost()->SetZoomLevel(1.5);
  EXPECT_EQ(first->GetHost()->GetZoomLevel(), 1.5);
  EXPECT_EQ(second->GetHost()->GetZoomLevel(), 0.0);
  EXPECT_FALSE(first->GetHost()->GetDevToolsURL(true).empty());
  EXPECT_FALSE(first->GetHost()->GetDevToolsURL(false).empty());
  // The addresses differ because each carries its browser's identifier.
  EXPECT_NE(first->GetHost()->GetDevToolsURL(true), second->GetHost()->GetDevToolsURL(true));
  EXPECT_TRUE(first->IsSame(first->GetHost()->GetBrowser()));
  EXPECT_FALSE(first->IsSame(second));
  EXPECT_FALSE(first->IsSame(nullptr));
}

TEST(BrowserHost, TheDeveloperToolsAddressUsesTheRemoteDebuggingPort) {
  CefSettings settings;
  settings.remoteDebuggingPort = 8090;
  testsupport::ScopedEngine engine(nullptr, settings);
  std::u16string address =
      platform::CreateBrowserForTesting(nullptr)->GetHost()->GetDevToolsURL(true);
  // rfind at position 0 checks the prefix: the HTTP form uses the configured port.
  EXPECT_EQ(address.rfind(u"http://127.0.0.1:8090/", 0), 0u) << Utf8(address);
}

TEST_F(BrowserTest, ConcurrentWindowOpenAsksTheClientOnIoAndOpensAPopupUnlessCancelled) {
  client_->pages[kStart] = "<html>";
  CefRefPtr<CefBrowser> browser = createAt(kStart);
  log_.take();
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();

  // With the popup cancelled, only OnBeforePopup is logged.
  client_->cancelPopups = true;
  frame->ExecuteJavaScript(u"window.open('http://tools.example/1');", u"about:blank", 0);
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(), ElementsAre("before popup from 1 http://tools.example/1"));

  client_->cancelPopups = false;
  frame->ExecuteJavaScript(u"window.open('http://tools.example/2');", u"about:blank", 0);
  // Not exactly the window.open('...') form, so it is recorded but opens nothing.
  frame->ExecuteJavaScript(u"window.open(x);", u"about:blank", 3);
  platform::RunUntilIdle();
  // The popup is browser 2 and navigates like any other. Its address is neither a client page nor
  // served, so the navigation ends with the unserved error.
  EXPECT_THAT(
      log_.take(),
      ElementsAre("before popup from 1 http://tools.example/2", "after created 2 popup",
                  "before navigation http://tools.example/2", "resource http://tools.example/2",
                  "load error -105 ERR_NAME_NOT_RESOLVED http://tools.example/2"));
  ASSERT_EQ(client_->browsers().size(), 2u);
  EXPECT_TRUE(client_->browsers()[1]->IsPopup());
  EXPECT_EQ(client_->browsers()[1]->GetHost()->GetWindowHandle(), nullptr);

  std::vector<platform::ExecutedScript> scripts = platform::InspectFrame(frame).scripts;
  // All three scripts were recorded: the cancelled one, the one that opened a popup, and the
  // ignored one.
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[2].code, u"window.open(x);");
  EXPECT_EQ(scripts[2].scriptUrl, u"about:blank");
  EXPECT_EQ(scripts[2].startLine, 3);

  // A popup closes without a window of its own.
  client_->browsers()[1]->GetHost()->CloseBrowser(false);
  platform::RunUntilIdle();
  // No context is released, because the failed navigation never created one.
  EXPECT_THAT(log_.take(), ElementsAre("do close 2", "before close 2", "browser destroyed 2"));
}

TEST_F(BrowserTest, LoadStringRecordsTheContentAndShowsItAsANewPage) {
  client_->pages[kStart] = "<html>";
  CefRefPtr<CefBrowser> browser = createAt(kStart);
  log_.take();
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  // The content is recorded as given and shown as UTF-8 bytes, and the previous page's context #1
  // gives way to #2.
  frame->LoadString(u"<h2>\u51FA\u9519</h2>", u"http://server.example/failed.html");
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(),
              ElementsAre("load start http://server.example/failed.html", "context released #1",
                          "context created #2", "load end 200"));
  platform::FrameRecord record = platform::InspectFrame(frame);
  ASSERT_EQ(record.loadedStrings.size(), 1u);
  EXPECT_EQ(record.loadedStrings[0].content, u"<h2>\u51FA\u9519</h2>");
  EXPECT_EQ(record.loadedStrings[0].url, u"http://server.example/failed.html");
  EXPECT_EQ(record.url, u"http://server.example/failed.html");
  EXPECT_EQ(record.page->body, "<h2>\xE5\x87\xBA\xE9\x94\x99</h2>");
}

TEST_F(BrowserTest, RenderProcessTerminationReachesTheLoadHandlerOnUi) {
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(client_);
  // Expected without RunUntilIdle and without a thread marker, so the handler was called on UI
  // before this call returned.
  platform::TerminateRenderProcess(browser, TS_PROCESS_CRASHED);
  EXPECT_THAT(log_.take(), ElementsAre("terminated " + std::to_string(TS_PROCESS_CRASHED)));
}

TEST_F(BrowserTest, ChildFramesAreNamedAndLoadThroughTheClient) {
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(client_);
  // A child frame has its own id and name; the main frame's name stays empty until SetFrameName
  // sets it.
  CefRefPtr<CefFrame> child = platform::CreateChildFrame(browser, u"popup_boxsso_ifm");
  EXPECT_EQ(child->GetName(), u"popup_boxsso_ifm");
  EXPECT_FALSE(child->IsMain());
  EXPECT_TRUE(child->GetBrowser()->IsSame(browser));
  EXPECT_EQ(browser->GetMainFrame()->GetName(), u"");
  platform::SetFrameName(browser->GetMainFrame(), u"main");
  EXPECT_EQ(browser->GetMainFrame()->GetName(), u"main");

  client_->pages[u"http://sso.example/orlu/index.jsp?Token=t"] = "ok";
  // The resource line names the frame, showing that the child, not the main frame, made the
  // request.
  child->LoadURL(u"http://sso.example/orlu/index.jsp?Token=t");
  platform::RunUntilIdle();
  EXPECT_THAT(log_.take(), Contains("resource http://sso.example/orlu/index.jsp?Token=t in "
                                    "popup_boxsso_ifm"));
  EXPECT_EQ(child->GetURL(), u"http://sso.example/orlu/index.jsp?Token=t");
  EXPECT_EQ(browser->GetMainFrame()->GetURL(), u"") << "only the child navigated";

  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(u"http://sso.example/orlu/index.jsp?Token=t");
  request->SetHeaderMap({{u"Range", u"bytes=0-1"}});
  // LoadSubresource goes through the same client handler, so the Range header reaches the log. An
  // address with no page and nothing served yields nullopt.
  std::optional<platform::ResourceResponse> answer = platform::LoadSubresource(child, request);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "ok");
  EXPECT_THAT(log_.take(), ElementsAre("resource http://sso.example/orlu/index.jsp?Token=t in "
                                       "popup_boxsso_ifm bytes=0-1"));
  request->SetURL(u"http://sso.example/none.png");
  EXPECT_FALSE(platform::LoadSubresource(child, request));
}

// ScopedEngine resets the id counter, so each run starts again at 1.
TEST(BrowserIds, StartAtOneInEachEngineRun) {
  for (int run = 0; run < 2; ++run) {
    testsupport::ScopedEngine engine;
    EXPECT_EQ(platform::CreateBrowserForTesting(nullptr)->GetIdentifier(), 1);
    EXPECT_EQ(platform::CreateBrowserForTesting(nullptr)->GetIdentifier(), 2);
  }
}

// Records what it visits and where it is destroyed.
class PluginVisitor : public CefWebPluginInfoVisitor {
 public:
  PluginVisitor(std::vector<std::string>* seen, int stopAfter)
      : seen_(seen), stopAfter_(stopAfter) {}
  ~PluginVisitor() override {
    // The marker records whether the last reference to the visitor was released on FILE.
    seen_->push_back(std::string("released") + (CurrentlyOn(TID_FILE) ? " on FILE" : ""));
  }
  bool Visit(CefRefPtr<CefWebPluginInfo> info, int count, int total) override {
    seen_->push_back(Utf8(info->GetName()) + "|" + Utf8(info->GetPath()) + "|" +
                     Utf8(info->GetVersion()) + "|" + Utf8(info->GetDescription()) + " " +
                     std::to_string(count) + "/" + std::to_string(total));
    // Answers false once count + 1 reaches stopAfter. With 2, entries 0 and 1 are visited and the
    // walk stops.
    return count + 1 < stopAfter_;
  }

 private:
  std::vector<std::string>* seen_;
  const int stopAfter_;
};

TEST(WebPlugins, NoneByDefaultAndTheVisitorIsReleasedAfterTheWalk) {
  testsupport::ScopedEngine engine;
  std::vector<std::string> seen;
  ASSERT_TRUE(CefVisitWebPluginInfo(new PluginVisitor(&seen, 100)));
  platform::RunUntilIdle();
  // With no plugins, the visitor is only released, never visited.
  EXPECT_THAT(seen, ElementsAre("released on FILE"));

  platform::SetWebPlugins({{u"A", u"/a.so", u"1", u"first"},
                           {u"B", u"/b.so", u"2", u"second"},
                           {u"C", u"/c.so", u"3", u"third"}});
  seen.clear();
  ASSERT_TRUE(CefVisitWebPluginInfo(new PluginVisitor(&seen, 100)));
  platform::RunUntilIdle();
  EXPECT_THAT(seen, ElementsAre("A|/a.so|1|first 0/3", "B|/b.so|2|second 1/3",
                                "C|/c.so|3|third 2/3", "released on FILE"));

  seen.clear();
  ASSERT_TRUE(CefVisitWebPluginInfo(new PluginVisitor(&seen, 2)));
  platform::RunUntilIdle();
  EXPECT_THAT(seen, ElementsAre("A|/a.so|1|first 0/3", "B|/b.so|2|second 1/3", "released on FILE"))
      << "answering false ends the walk";
  // A null visitor is refused at once.
  EXPECT_FALSE(CefVisitWebPluginInfo(nullptr));
}

TEST(CookieManager, OneGlobalManagerRecordsTheSupportedSchemesPerRun) {
  {
    testsupport::ScopedEngine engine;
    EXPECT_THAT(platform::CookieSchemes(), IsEmpty());
    CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager();
    EXPECT_EQ(manager, CefCookieManager::GetGlobalManager());
    manager->SetSupportedSchemes({u"http", u"https"});
    EXPECT_THAT(platform::CookieSchemes(), ElementsAre(u"http", u"https"));
  }
  testsupport::ScopedEngine engine;
  // Schemes set in one engine run are gone in the next.
  EXPECT_THAT(platform::CookieSchemes(), IsEmpty());
}

}  // namespace
