// The online and version messages, sent from a page and answered by the loopback server.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "handlers/check_version_handler.h"
#include "handlers/get_version_handler.h"
#include "handlers/net_online_handler.h"
#include "handlers/version_info.h"
#include "platform/cef_app.h"
#include "platform/cef_thread.h"
#include "platform/window.h"
#include "tests/support/case_name.h"
#include "tests/support/handler_fixture.h"

namespace handlers {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

// Registers the three handlers on the fixture's delegates; each test sends from the page and
// compares answers as lines of the form "name [arguments]".
class OnlineVersionTest : public testsupport::HandlerFixture {
 protected:
  OnlineVersionTest() {
    RegisterNetOnlineHandler(delegates());
    RegisterGetVersionHandler(delegates());
    RegisterCheckVersionHandler(delegates());
  }
  // The server's last write is ordered before the vector goes away.
  ~OnlineVersionTest() override {
    std::lock_guard<std::mutex> lock(pingMutex_);
    onlineDuringPing_.clear();
  }

  // Answers pings with the right digest and records the online flag each ping saw.
  void servePing(bool rightDigest = true) {
    // Each ping reads the online flag while the server handles it, so the record shows what a page
    // would see mid-check. The reply is the MD5 hex digest of the query's hashcode (or of "other"
    // for a wrong digest), then "@" and a number.
    server_.route("GET", "/index.do?action=ping", [this, rightDigest](const RecordedRequest& r) {
      const bool online = engine_.isNetOnLine();
      std::lock_guard<std::mutex> lock(pingMutex_);
      onlineDuringPing_.push_back(online);
      core::Md5 md5;
      md5.update(rightDigest ? r.queryValue("hashcode") : "other");
      return Reply::text(md5.hexdigest() + "@1420070400000");
    });
  }

  size_t pings() const {
    size_t count = 0;
    // Counts the recorded requests whose action is ping, whatever route served them.
    for (const RecordedRequest& r : server_.requests()) count += r.queryValue("action") == "ping";
    return count;
  }

  std::vector<bool> onlineDuringPing() const {
    std::lock_guard<std::mutex> lock(pingMutex_);
    return onlineDuringPing_;
  }

  // The mutex is mutable so that the const onlineDuringPing can lock it.
  mutable std::mutex pingMutex_;
  std::vector<bool> onlineDuringPing_;  // guarded by pingMutex_; written on the server's thread
};

TEST_F(OnlineVersionTest, NetOnlineClearsTheFlagDuringThePingAndSetsTheOutcome) {
  servePing();
  // The flag starts true so the test can see the handler clear it.
  engine_.setNetOnLine(true);
  sendFromPage("JsExt.NetOnline#a");
  sendFromPage("JsExt.NetOnline");
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{"JsExt.NetOnline#a [true]", "JsExt.NetOnline [true]"}));
  // Both pings saw false, so the flag is cleared before each ping is sent, even though it was true
  // before.
  EXPECT_EQ(onlineDuringPing(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(engine_.isNetOnLine());

  // With a wrong digest the answer is false and the flag stays cleared.
  servePing(false);
  sendFromPage("JsExt.NetOnline");
  EXPECT_EQ(answerTexts().back(), "JsExt.NetOnline [false]");
  EXPECT_FALSE(engine_.isNetOnLine());
}

TEST_F(OnlineVersionTest, NetOnlineWithoutAServerAnswersFalse) {
  // With a server address that refuses connections, the transfer fails: the answer is false and
  // the flag, true before, ends false.
  engine_.configure(programFolder_.path(), server_.refusedBaseUrl(), secondBaseUrl(), "1.0.0");
  engine_.setNetOnLine(true);
  sendFromPage("JsExt.NetOnline");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetOnline [false]"}));
  EXPECT_FALSE(engine_.isNetOnLine());
}

TEST_F(OnlineVersionTest, NetOnlineTakesOnlyItsOwnNames) {
  CefRefPtr<NetOnlineHandler> handler(new NetOnlineHandler);
  // A name with one character more or one fewer, and another handler's name, are all refused, and
  // no ping is sent.
  for (const char16_t* name : {u"JsExt.NetOnlineX", u"JsExt.NetOnlin", u"JsExt.GetVersion"}) {
    EXPECT_FALSE(handler->OnProcessMessageReceived(client_.get(), browser_, PID_RENDERER,
                                                   CefProcessMessage::Create(name)));
  }
  EXPECT_EQ(pings(), 0u);
}

// First arguments that do not delay the check.
using OnlineArgument = void (*)(CefListValue&);
// One immediate case: its printed name and how it fills the message's arguments.
struct ImmediateCase {
  std::string name;
  OnlineArgument set;
};
// Gives the case its name in gtest output.
void PrintTo(const ImmediateCase& c, std::ostream* os) { *os << c.name; }

class NetOnlineImmediateTest : public OnlineVersionTest,
                               public ::testing::WithParamInterface<ImmediateCase> {};

TEST_P(NetOnlineImmediateTest, ChecksAtOnce) {
  servePing();
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(u"JsExt.NetOnline");
  GetParam().set(*message->GetArgumentList());
  sendFromPage(message);
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetOnline [true]"}));
}

// Every first argument here is either not an integer or not above 0, so each case checks at once
// and answers true.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetOnlineImmediateTest,
    ::testing::Values(ImmediateCase{"Zero", [](CefListValue& l) { l.SetInt(0, 0); }},
                      ImmediateCase{"Negative", [](CefListValue& l) { l.SetInt(0, -1); }},
                      ImmediateCase{"Text", [](CefListValue& l) { l.SetString(0, u"3000"); }},
                      ImmediateCase{"Double", [](CefListValue& l) { l.SetDouble(0, 2.5); }},
                      ImmediateCase{"None", [](CefListValue&) {}}),
    testsupport::CaseName<ImmediateCase>);

TEST_F(OnlineVersionTest, PositiveDelayChecksOnceTheDelayHasPassed) {
  servePing();
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(u"JsExt.NetOnline#d");
  // A 20 ms delay puts the check on UI's queue instead of running it now.
  message->GetArgumentList()->SetInt(0, 20);
  sendFromPage(message);
  // The engine is idle and nothing has happened: the check waits on UI's queue.
  EXPECT_EQ(pings(), 0u);
  EXPECT_TRUE(answers().empty());

  // A quit queued behind the delayed check ends the loop only after the check has run.
  ASSERT_TRUE(PostDelayedTask(
      TID_UI, [] { CefQuitMessageLoop(); }, 40));
  CefRunMessageLoop();
  // Drains the FILE work and the answer it sends.
  platform::RunUntilIdle();
  EXPECT_EQ(pings(), 1u);
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetOnline#d [true]"}));
}

TEST_F(OnlineVersionTest, GetVersionAnswersTheServersVersion) {
  // Fields missing from the reply answer as empty texts and 0. A false result answers false with
  // empty texts even when the reply carries values.
  const struct {
    std::string reply;  // empty: no route, the server answers 404
    std::string answer;
  } cases[] = {
      {R"({"result":true,"versionNo":"v2.0","remark":"r","updateUrl":"http://u/"})",
       R"(JsExt.GetVersion [true, "v2.0", "r", "http://u/", 0])"},
      {R"({"result":true,"versionNo":"v2.0","remark":"r","updateUrl":"u","isForcibly":1})",
       R"(JsExt.GetVersion [true, "v2.0", "r", "u", 1])"},
      {R"({"result":true,"versionNo":"v2.0"})", R"(JsExt.GetVersion [true, "", "", "", 0])"},
      {R"({"result":false,"versionNo":"v2.0","remark":"r","updateUrl":"u","isForcibly":1})",
       R"(JsExt.GetVersion [false, "", "", "", 0])"},
  };
  for (const auto& c : cases) {
    server_.route("GET", "/index.do?action=getVersion", Reply::json(c.reply));
    sendFromPage("JsExt.GetVersion");
    EXPECT_EQ(answerTexts().back(), c.answer);
  }
  // The request adds client=teacher after the action.
  EXPECT_EQ(server_.lastRequest().query, "action=getVersion&client=teacher");
}

// What the test main window received.
struct ReceivedVersion {
  uint32_t message = 0;
  platform::LPARAM size = 0;
  VersionInfo info;
  int count = 0;
};
// A function-local static lets the plain window procedure reach the record; each CheckVersionTest
// resets it.
ReceivedVersion& TheReceivedVersion() {
  static ReceivedVersion received;
  return received;
}

platform::LRESULT VersionWindowProc(platform::HWND window, uint32_t message,
                                    platform::WPARAM wParam, platform::LPARAM lParam) {
  if (message == kVersionInfoMessage) {
    ReceivedVersion& received = TheReceivedVersion();
    received.message = message;
    received.size = lParam;
    // wParam carries a pointer to a VersionInfo and lParam its size; the struct is copied into the
    // record.
    received.info = *reinterpret_cast<const VersionInfo*>(wParam);
    ++received.count;
    return 0;
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}

class CheckVersionTest : public OnlineVersionTest {
 protected:
  CheckVersionTest() {
    // Clears what an earlier test's window received.
    TheReceivedVersion() = ReceivedVersion();
    platform::RegisterWindowClass(u"CheckVersionTestWindow", VersionWindowProc);
    window_ =
        platform::CreateWindowEx(0, u"CheckVersionTestWindow", u"", 0, 0, 0, 10, 10, nullptr, 0);
    // A space and an ampersand must come back unchanged from the query.
    engine_.setCurUserCityId("c 1");
    engine_.setCurUserName("n&m");
  }
  ~CheckVersionTest() override { platform::DestroyWindow(window_); }

  void serveVersion(const std::string& reply) {
    server_.route("GET", "/ovt/ovtInterface/teacherAction/getVersion.do", Reply::json(reply));
  }

  platform::HWND window_ = nullptr;
};

TEST_F(CheckVersionTest, HandsTheVersionToTheMainWindowOnly) {
  ASSERT_NE(window_, nullptr);
  engine_.mainWindow = window_;
  serveVersion(R"({"result":true,"versionNo":"v2.0","remark":"r","updateUrl":"http://u/",)"
               R"("forceUpdate":"1"})");
  sendFromPage("JsExt.CheckVersion#x");
  // The page's answer carries only the result with empty texts and false; the version itself goes
  // to the window.
  EXPECT_EQ(
      answerTexts(),
      (std::vector<std::string>{R"(JsExt.CheckVersion#x [true, "", "", "", "", "", false])"}));
  const ReceivedVersion& received = TheReceivedVersion();
  EXPECT_EQ(received.count, 1);
  // The message must be the one the window procedure filters on, kVersionInfoMessage, compared
  // against its fixed value.
  EXPECT_EQ(received.message, 2034u);
  EXPECT_EQ(received.size, static_cast<platform::LPARAM>(sizeof(VersionInfo)));
  EXPECT_EQ(received.info.versionNo, "v2.0");
  EXPECT_EQ(received.info.remark, "r");
  EXPECT_EQ(received.info.updateUrl, "http://u/");
  EXPECT_TRUE(received.info.forceUpdate);
  EXPECT_EQ(server_.lastRequest().queryValue("cityId"), "c 1");
  EXPECT_EQ(server_.lastRequest().queryValue("username"), "n&m");
}

TEST_F(CheckVersionTest, ReplyWithoutTheTextsStillReachesTheWindow) {
  engine_.mainWindow = window_;
  // A reply without remark, address or flag still sends one message to the window, with empty
  // texts.
  serveVersion(R"({"result":true,"versionNo":"v2.0"})");
  sendFromPage("JsExt.CheckVersion");
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{R"(JsExt.CheckVersion [true, "", "", "", "", "", false])"}));
  EXPECT_EQ(TheReceivedVersion().count, 1);
  EXPECT_EQ(TheReceivedVersion().info.versionNo, "");
}

TEST_F(CheckVersionTest, NothingReachesAWindowWithoutHandleOrWithoutResult) {
  serveVersion(R"({"result":true,"versionNo":"v2.0","remark":"r","updateUrl":"u",)"
               R"("forceUpdate":"1"})");
  // The first request is sent with no main window set; the second has a window but a false result.
  // The page gets both answers, yet neither reaches the window.
  sendFromPage("JsExt.CheckVersion");
  engine_.mainWindow = window_;
  serveVersion(R"({"result":false,"versionNo":"v2.0","remark":"r","updateUrl":"u",)"
               R"("forceUpdate":"1"})");
  sendFromPage("JsExt.CheckVersion");
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{R"(JsExt.CheckVersion [true, "", "", "", "", "", false])",
                                      R"(JsExt.CheckVersion [false, "", "", "", "", "", false])"}));
  EXPECT_EQ(TheReceivedVersion().count, 0);
}

}  // namespace
}  // namespace handlers
