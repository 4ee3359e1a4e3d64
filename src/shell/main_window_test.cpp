/*
 * Tests the main window that the fixture creates afresh for each test: its placement, style and
 * region, the layout of its title-bar buttons and browser child, and its WM_COMMAND answers. Three
 * message paths are driven by case tables. Close cases seed user 12's database with one waiting
 * item, set the login and network state, script the box answer, and then check the box shown and
 * whether the window and the message loop ended. Copy-data cases check which bytes become the
 * login token, and version cases check the answer and the calls the update tool recorded.
 */
#include "shell/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_session.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/transaction.h"
#include "handlers/version_info.h"
#include "platform/engine_test_controls.h"
#include "platform/message_box.h"
#include "platform/update_tool.h"
#include "platform/update_tool_test_controls.h"
#include "platform/window.h"
#include "shell/main_window_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/job_gate.h"
#include "tests/support/message_box_script.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

using platform::HWND;
using platform::RECT;
using testing::ElementsAre;
using testing::IsEmpty;

class MainWindowTest : public MainWindowFixture {};

// SetUp gives a 1920 by 1080 work area, so centring 700 by 450 gives left (1920-700)/2 = 610 and
// top (1080-450)/2 = 315, which is the rectangle 610,315 to 1310,765.
TEST_F(MainWindowTest, IsAFramelessRoundedWindowOf700By450CentredInTheWorkArea) {
  EXPECT_EQ(engine_.mainWindow.load(), window_);
  EXPECT_EQ(platform::GetClassName(window_), MainWindowClassName());
  EXPECT_EQ(platform::GetWindowText(window_), MainWindowTitle());
  EXPECT_EQ(RectOf(window_), (RECT{610, 315, 1310, 765}));
  EXPECT_TRUE(platform::IsWindowVisible(window_));

  const auto style =
      static_cast<uint32_t>(platform::GetWindowLongPtr(window_, platform::GWL_STYLE));
  // Each bit is checked on its own, so a failure prints in hex the one bit that is still set.
  for (uint32_t removed : {platform::WS_CAPTION, platform::WS_THICKFRAME, platform::WS_SYSMENU,
                           platform::WS_MINIMIZE, platform::WS_MAXIMIZE}) {
    EXPECT_EQ(style & removed, 0u) << std::hex << removed;
  }
  EXPECT_NE(style & platform::WS_CLIPCHILDREN, 0u);
  EXPECT_EQ(platform::GetWindowLongPtr(window_, platform::GWL_EXSTYLE), 0);

  platform::WindowRegion region;
  ASSERT_TRUE(platform::GetWindowRgn(window_, &region));
  // The region reaches one pixel past the window on the right and bottom, 701 by 451 for a 700 by
  // 450 window, with kCornerSize as both ellipse sides.
  EXPECT_EQ(region.bounds, (RECT{0, 0, 701, 451}));
  EXPECT_EQ(region.ellipseWidth, 20);
  EXPECT_EQ(region.ellipseHeight, 20);
}

// A title-bar button as it should be: text, control id and rectangle in the client area.
struct ButtonPlace {
  std::u16string text;
  int id;
  RECT rect;
};

// The rectangles are measured from the right edge so that one table serves any width. At 700 the
// close button spans 664 to 695, the split control with id 0 spans 659 to 664, and the min button
// spans 628 to 659, all from y 3 to 20.
std::vector<ButtonPlace> ButtonsAt(int clientWidth) {
  return {{u"Close", 204, {clientWidth - 36, 3, clientWidth - 5, 20}},
          {u"Split", 0, {clientWidth - 41, 3, clientWidth - 36, 20}},
          {u"Min", 205, {clientWidth - 72, 3, clientWidth - 41, 20}}};
}

TEST_F(MainWindowTest, HasHiddenTitleBarButtonsAndTheBrowserOverItsClientArea) {
  const std::vector<HWND> children = platform::GetChildWindows(window_);
  // The child order is relied on: the three buttons come first in the ButtonsAt order, and the
  // browser window comes fourth.
  ASSERT_EQ(children.size(), 4u);
  const RECT origin = RectOf(window_);
  const std::vector<ButtonPlace> expected = ButtonsAt(700);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    HWND button = children[i];
    EXPECT_EQ(platform::GetClassName(button), platform::kButtonClass);
    EXPECT_EQ(platform::GetWindowText(button), expected[i].text);
    EXPECT_EQ(platform::GetDlgCtrlID(button), expected[i].id);
    EXPECT_FALSE(platform::IsWindowVisible(button));
    const RECT screen = RectOf(button);
    // Screen rectangles are turned into window-relative ones by subtracting the window's origin.
    // Because the browser child's rectangle equals the window's, that origin is also the client
    // origin.
    EXPECT_EQ((RECT{screen.left - origin.left, screen.top - origin.top, screen.right - origin.left,
                    screen.bottom - origin.top}),
              expected[i].rect);
  }
  EXPECT_EQ(RectOf(children[3]), origin);
  EXPECT_TRUE(platform::IsWindowVisible(children[3]));
  // SetUp recorded exactly one navigation, the start page. Only its tail is compared, and the size
  // check rejects an address that is nothing but the page path.
  ASSERT_EQ(navigations().size(), 1u);
  const std::u16string page = u"/webteacher/login.html";
  const std::u16string start = navigations()[0];
  EXPECT_TRUE(start.size() > page.size() &&
              start.compare(start.size() - page.size(), page.size(), page) == 0);
}

TEST_F(MainWindowTest, ASizeChangeLaysTheButtonsAndTheBrowserOutAgain) {
  // The size changes to 800 by 500 without a move. The relayout must happen inside SetWindowPos,
  // because nothing pumps messages before the checks.
  ASSERT_TRUE(platform::SetWindowPos(window_, nullptr, 0, 0, 800, 500,
                                     platform::SWP_NOMOVE | platform::SWP_NOZORDER));
  const std::vector<HWND> children = platform::GetChildWindows(window_);
  const RECT origin = RectOf(window_);
  const std::vector<ButtonPlace> expected = ButtonsAt(800);
  for (size_t i = 0; i < expected.size(); ++i) {
    const RECT screen = RectOf(children[i]);
    // Only the left edges are compared. At width 800 they are 764, 759 and 728.
    EXPECT_EQ(screen.left - origin.left, expected[i].rect.left) << i;
  }
  EXPECT_EQ(RectOf(children[3]), origin);
  platform::WindowRegion region;
  ASSERT_TRUE(platform::GetWindowRgn(window_, &region));
  // 801 by 501, again one pixel past the new size.
  EXPECT_EQ(region.bounds, (RECT{0, 0, 801, 501}));
}

TEST_F(MainWindowTest, MinimisingReplacesTheRegionButMovesNothing) {
  HWND browserWindow = platform::GetChildWindows(window_)[3];
  // The browser is moved and the region is shrunk first, so that the test can tell whether
  // minimising rebuilt the region and whether it laid the browser out again.
  platform::MoveWindow(browserWindow, 5, 5, 10, 10, false);
  platform::SetWindowRgn(window_, platform::CreateRoundRectRgn(0, 0, 1, 1, 0, 0), false);

  platform::ShowWindow(window_, platform::SW_MINIMIZE);

  platform::WindowRegion region;
  ASSERT_TRUE(platform::GetWindowRgn(window_, &region));
  // The region is back at the full 701 by 451, while the browser keeps its 10 by 10 rectangle at
  // offset 5,5.
  EXPECT_EQ(region.bounds, (RECT{0, 0, 701, 451}));
  const RECT origin = RectOf(window_);
  EXPECT_EQ(RectOf(browserWindow),
            (RECT{origin.left + 5, origin.top + 5, origin.left + 15, origin.top + 15}));
}

TEST_F(MainWindowTest, CommandsShowAndHideTheButtonsAndMinimise) {
  const std::vector<HWND> children = platform::GetChildWindows(window_);
  auto buttonsVisible = [&] {
    std::vector<bool> visible;
    // Only the first three children, the buttons, are looked at. The browser child stays visible
    // in any case.
    for (size_t i = 0; i < 3; ++i) visible.push_back(platform::IsWindowVisible(children[i]));
    return visible;
  };
  EXPECT_EQ(command(kShowSysButtonsCommand), 0);
  EXPECT_THAT(buttonsVisible(), ElementsAre(true, true, true));
  EXPECT_EQ(command(kHideSysButtonsCommand), 0);
  EXPECT_THAT(buttonsVisible(), ElementsAre(false, false, false));
  // The console-message command and the unknown id 4711 both answer 0 and leave the window alive.
  EXPECT_EQ(command(kConsoleMessageCommand), 0);
  EXPECT_EQ(command(4711), 0);
  EXPECT_TRUE(platform::IsWindow(window_));

  // Sending the min button's control id as a command minimises the window, just as a click on the
  // button would.
  EXPECT_EQ(command(kMinButtonId), 0);
  EXPECT_TRUE(platform::IsIconic(window_));
}

TEST_F(MainWindowTest, AFinishedDownloadShowsItsFileInABox) {
  testsupport::MessageBoxScript boxes;
  EXPECT_EQ(command(kDownloadDoneCommand), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const testsupport::MessageBoxScript::Box box = boxes.boxes()[0];
  EXPECT_EQ(box.owner, window_);
  // The client has no download yet: an empty path between the quotes.
  EXPECT_EQ(box.text, u"File \"\" downloaded successfully.");
  EXPECT_EQ(box.caption, u"File Download");
  EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONINFORMATION);
}

// What waits for upload in the user's database.
enum class Waiting { kNothing, kResult, kUnreadyResult, kContestResult, kDubbing, kRecording };

// How the close is asked for.
enum class Trigger { kWmClose, kCloseButton, kPage };

// One row of the close table: login, waiting item, network state and trigger; the scripted answer;
// the box expected; and whether the window is destroyed with quit code 0 posted.
struct CloseCase {
  const char* name;
  bool loggedIn;
  Waiting waiting;
  bool online;
  Trigger trigger;
  int answer;            // the answer to the box, when one is shown
  const char16_t* text;  // the box's text; null: no box
  const char16_t* caption;
  uint32_t type;
  bool closes;
};

// GoogleTest prints the case by its name alone, which also keeps the failure output short.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class MainWindowUploadsTest : public MainWindowTest {
 protected:
  // Switches to user 12 and inserts one row. Whether that row counts as waiting is what the cases
  // vary. The result template's three %d fill objId, type and isReady: kResult gives 7, 1, 1,
  // kUnreadyResult differs only in isReady 0, and kContestResult uses objId 0 and type 92.
  void addWaiting(Waiting waiting) {
    engine_.switchUser(12);
    const core::UserDatabase database = engine_.openUserDatabase();
    ASSERT_TRUE(database.isOpen());
    sql::RecordSet statement(database.getHandle());
    const char* result =
        "INSERT INTO ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) VALUES ('u1', %d, 3, %d, 0, 90, "
        "'20240101000000', 1, %d, 0, 0)";
    char text[512];
    switch (waiting) {
      case Waiting::kNothing:
        // kNothing leaves the database exactly as switchUser opened it and skips the insert at the
        // end.
        return;
      case Waiting::kResult:
        std::snprintf(text, sizeof text, result, 7, 1, 1);
        break;
      case Waiting::kUnreadyResult:
        std::snprintf(text, sizeof text, result, 7, 1, 0);
        break;
      case Waiting::kContestResult:
        std::snprintf(text, sizeof text, result, 0, 92, 1);
        break;
      case Waiting::kDubbing:
        std::snprintf(text, sizeof text,
                      "INSERT INTO ovt_filmsharedtrack (unitId, userId, publicName, publicType, "
                      "fraction, taskTime, isPublished, isReady) VALUES (3, 12, 'n', 1, 90, "
                      "'20240101000000', 0, 1)");
        break;
      case Waiting::kRecording:
        // A sent result whose recording waits in the upload queue.
        statement.query(
            "INSERT INTO ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
            "taskTime, isLocalOnly, isReady, state, fileNo, sendData) VALUES "
            "('3f2504e0-4f89-41d3-9a0c-0305e82c3301', 7, 3, 1, 0, 90, '20240101000000', 0, 1, 0, "
            "0, 'a@r1@c@d@e')");
        // The row is marked sent, with isLocalOnly 0 and a sendData value, so the only thing
        // waiting is its recording. That recording counts only after the engine reloads its result
        // wave list from the database, so the reload must follow the insert.
        engine_.loadResultWavList();
        return;
    }
    // The three template cases and kDubbing all run their composed statement here. kNothing and
    // kRecording return before reaching it.
    statement.query(text);
  }
};

class MainWindowCloseTest : public MainWindowUploadsTest,
                            public testing::WithParamInterface<CloseCase> {};

TEST_P(MainWindowCloseTest, AsksOnlyWhileUploadsWait) {
  const CloseCase& c = GetParam();
  addWaiting(c.waiting);
  engine_.loggedIn = c.loggedIn;
  engine_.setNetOnLine(c.online);
  // The script holds the single answer c.answer, which is given to the one box if one is shown.
  testsupport::MessageBoxScript boxes({c.answer});

  switch (c.trigger) {
    case Trigger::kWmClose:
      platform::SendMessage(window_, platform::WM_CLOSE, 0, 0);
      break;
    case Trigger::kCloseButton:
      command(kCloseButtonId);
      break;
    case Trigger::kPage:
      // The page-side close is called directly on the engine and answers 1 at once, whatever the
      // box later decides.
      EXPECT_EQ(engine_.setWndDestroy(), 1);
      break;
  }
  // The box comes only after the upload state has been read off UI and handed back, so UI must be
  // pumped until idle before anything is checked.
  platform::RunUntilIdle();

  if (c.text == nullptr) {
    EXPECT_THAT(boxes.boxes(), IsEmpty());
  } else {
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const testsupport::MessageBoxScript::Box box = boxes.boxes()[0];
    EXPECT_EQ(box.owner, window_);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.type, c.type);
  }
  EXPECT_EQ(platform::IsWindow(window_), !c.closes);
  // A completed close both destroys the window and posts quit code 0. TakeQuitMessage yields
  // nullopt when no quit was posted, which is what a cancelled close must leave.
  EXPECT_EQ(platform::TakeQuitMessage(), c.closes ? std::optional<int>(0) : std::nullopt);
}

// A confirm box offers OK and Cancel, while a reminder offers only OK. A reminder therefore never
// stops the close: in OfflineReminds, IDCANCEL still closes the window.
constexpr uint32_t kConfirm = platform::MB_OKCANCEL | platform::MB_ICONINFORMATION;
constexpr uint32_t kRemind = platform::MB_OK | platform::MB_ICONINFORMATION;
constexpr char16_t kConfirmText[] = u"你有未完成上传的录音或成绩,是否确定关闭?";
constexpr char16_t kRemindText[] = u"你有待上传录音或成绩,请及时联网上传!";

// Rows with no login, no waiting item, or only an unready result show no box and close the window.
// When something waits and the network is online, the confirm answer decides the close; when it is
// offline, only the reminder is shown. Contest results, dubbing tracks and queued recordings each
// count as waiting.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowCloseTest,
    testing::Values(
        CloseCase{"NotLoggedIn", false, Waiting::kResult, true, Trigger::kWmClose,
                  platform::IDCANCEL, nullptr, nullptr, 0, true},
        CloseCase{"NothingWaiting", true, Waiting::kNothing, true, Trigger::kWmClose,
                  platform::IDCANCEL, nullptr, nullptr, 0, true},
        CloseCase{"ResultNotReady", true, Waiting::kUnreadyResult, true, Trigger::kWmClose,
                  platform::IDCANCEL, nullptr, nullptr, 0, true},
        CloseCase{"OnlineCancelKeepsTheWindow", true, Waiting::kResult, true, Trigger::kCloseButton,
                  platform::IDCANCEL, kConfirmText, u"信息确认", kConfirm, false},
        CloseCase{"OnlineOkCloses", true, Waiting::kResult, true, Trigger::kPage, platform::IDOK,
                  kConfirmText, u"信息确认", kConfirm, true},
        CloseCase{"OfflineReminds", true, Waiting::kResult, false, Trigger::kWmClose,
                  platform::IDCANCEL, kRemindText, u"信息提示", kRemind, true},
        CloseCase{"ContestResultWaits", true, Waiting::kContestResult, false, Trigger::kWmClose,
                  platform::IDOK, kRemindText, u"信息提示", kRemind, true},
        CloseCase{"DubbingWaits", true, Waiting::kDubbing, true, Trigger::kWmClose,
                  platform::IDCANCEL, kConfirmText, u"信息确认", kConfirm, false},
        CloseCase{"QueuedRecordingWaits", true, Waiting::kRecording, true, Trigger::kWmClose,
                  platform::IDCANCEL, kConfirmText, u"信息确认", kConfirm, false}),
    testsupport::CaseName<CloseCase>);

// A job holding a transaction of the user database asks UI for a window operation while the
// window is being closed: the close reads the upload state off UI, so both go through.
TEST_F(MainWindowUploadsTest, ConcurrentCloseWhileAJobInATransactionWaitsForUi) {
  addWaiting(Waiting::kResult);
  engine_.loggedIn = true;
  engine_.setNetOnLine(true);
  testsupport::MessageBoxScript boxes({platform::IDOK});

  const core::UserDatabase database = engine_.openUserDatabase();
  // The gate sequences the steps: the job has begun its transaction before WM_CLOSE is sent, and
  // it is let on only after the close has started its upload check.
  testsupport::JobGate inTransaction;
  int minimised = -1;
  std::thread job([&] {
    sql::Transaction transaction;
    transaction.begin(database.getHandle());
    inTransaction.pass();
    // setWndMin blocks the job until UI has handled it, and UI is pumped only after the gate
    // opens. So the job keeps its transaction open while the close is reading the upload state.
    minimised = engine_.setWndMin();  // waits for UI
    transaction.commit(database.getHandle());
  });
  inTransaction.waitEntered(1);
  platform::SendMessage(window_, platform::WM_CLOSE, 0, 0);
  inTransaction.open();
  // The job's window call reaches UI while the upload check waits for its transaction.
  platform::RunUntilIdle();
  job.join();
  platform::RunUntilIdle();

  // A value of 1 shows that the job's window call was answered. Its initial value of -1 would
  // remain if the job had never returned.
  EXPECT_EQ(minimised, 1);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, kConfirmText);
  // The single scripted answer, IDOK, confirms the box, so the window is gone.
  EXPECT_FALSE(platform::IsWindow(window_));
}

struct CopyDataCase {
  const char* name;
  uintptr_t tag;
  std::optional<std::string> data;  // nullopt: no data pointer
  uint32_t byteCount;
  std::optional<std::string> token;  // the arg token stored; nullopt: nothing taken
};

void PrintTo(const CopyDataCase& c, std::ostream* os) { *os << c.name; }

class MainWindowCopyDataTest : public MainWindowTest,
                               public testing::WithParamInterface<CopyDataCase> {};

TEST_P(MainWindowCopyDataTest, TakesTheTokenOfItsOwnTagOnly) {
  const CopyDataCase& c = GetParam();
  engine_.setZorqToken("sso");
  std::string bytes = c.data.value_or("");
  platform::COPYDATASTRUCT record;
  record.dwData = c.tag;
  record.cbData = c.byteCount;
  // lpData points into bytes only when the case supplies data. Otherwise it is null, while cbData
  // still claims 4 bytes.
  record.lpData = c.data ? bytes.data() : nullptr;
  platform::SendMessage(window_, platform::WM_COPYDATA, 0,
                        reinterpret_cast<platform::LPARAM>(&record));
  // A taken token becomes the arg token and clears the "sso" zorq token. When nothing is taken,
  // the arg token stays empty and "sso" remains.
  EXPECT_EQ(engine_.getArgToken(), c.token.value_or(""));
  EXPECT_EQ(engine_.getZorqToken(), c.token ? "" : "sso");
}

// The token stops at the first zero byte, so "ab\0cd" gives "ab", and it never reads past cbData,
// so "abcdef" with 3 gives "abc". Another tag or a null data pointer takes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowCopyDataTest,
    testing::Values(CopyDataCase{"Token", 123456, std::string("xyz\0", 4), 4, "xyz"},
                    CopyDataCase{"UpToTheFirstZero", 123456, std::string("ab\0cd", 5), 5, "ab"},
                    CopyDataCase{"NeverPastTheByteCount", 123456, "abcdef", 3, "abc"},
                    CopyDataCase{"OtherTag", 123457, std::string("xyz\0", 4), 4, std::nullopt},
                    CopyDataCase{"NoData", 123456, std::nullopt, 4, std::nullopt}),
    testsupport::CaseName<CopyDataCase>);

TEST_F(MainWindowTest, CopyDataWithoutARecordIsPassedOn) {
  engine_.setZorqToken("sso");
  // With lParam 0 there is no record at all. The message answers 0 and the stored token is left
  // alone.
  EXPECT_EQ(platform::SendMessage(window_, platform::WM_COPYDATA, 0, 0), 0);
  EXPECT_EQ(engine_.getZorqToken(), "sso");
}

struct VersionCase {
  const char* name;
  bool withRecord;
  int sizeChange;  // added to the record's size
  const char* versionNo;
  const char* updateUrl;
  platform::LRESULT answer;
  bool startsCheck;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class MainWindowVersionTest : public MainWindowTest,
                              public testing::WithParamInterface<VersionCase> {};

TEST_P(MainWindowVersionTest, StartsTheUpdateToolsCheckForANewerVersion) {
  const VersionCase& c = GetParam();
  // The recorder is reset before and after the test, so that update-tool calls from other tests
  // neither show up here nor leak out.
  platform::ResetUpdaterForTesting();
  handlers::VersionInfo info{c.versionNo, "remark", c.updateUrl, true};
  // Pins the message number that the version handler and the window share.
  EXPECT_EQ(handlers::kVersionInfoMessage, 2034u);
  const platform::LRESULT answer =
      platform::SendMessage(window_, handlers::kVersionInfoMessage,
                            c.withRecord ? reinterpret_cast<platform::WPARAM>(&info) : 0,
                            static_cast<platform::LPARAM>(sizeof info) + c.sizeChange);
  EXPECT_EQ(answer, c.answer);
  std::vector<platform::RecordedCall> expected;
  if (c.startsCheck) {
    // The order matters: the feed address is set first, then the tool is initialised, then it
    // checks without UI.
    expected = {{"set_feed_url", {c.updateUrl}}, {"init", {}}, {"check_update_without_ui", {}}};
  }
  EXPECT_EQ(platform::UpdaterCalls(), expected);
  // Only the check at start stores update information.
  EXPECT_FALSE(engine_.hasNewVersion());
  EXPECT_EQ(engine_.getUpdateInfo().versionNo, "");
  platform::ResetUpdaterForTesting();
}

// SetUp configured version "v1.1", so "v1.2" counts as newer and starts the check, while "v1.1"
// does not. An empty feed address also stops the check. A null record or a wrong size answers 1
// and starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowVersionTest,
    testing::Values(VersionCase{"Newer", true, 0, "v1.2", "http://feed/appcast.xml", 0, true},
                    VersionCase{"Same", true, 0, "v1.1", "http://feed/appcast.xml", 0, false},
                    VersionCase{"NoFeed", true, 0, "v1.2", "", 0, false},
                    VersionCase{"NoRecord", false, 0, "v1.2", "http://feed/appcast.xml", 1, false},
                    VersionCase{"ForeignSize", true, -1, "v1.2", "http://feed/appcast.xml", 1,
                                false}),
    testsupport::CaseName<VersionCase>);

}  // namespace
}  // namespace shell
