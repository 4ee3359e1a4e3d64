/*
 * Tests the headless window model through its public functions, using one registered class whose
 * procedure, RecordingProc, appends every message it receives to the global seen record. The
 * WindowTest fixture registers that class, resets the record and the procedure's hooks, and sets a
 * work area shorter than the screen. It tears down by destroying the windows listed in created_
 * and restoring the screen. Most tests call from the UI test thread, so sends are immediate and
 * posts wait for RunUntilIdle or CefRunMessageLoop. The concurrent tests send from the file thread
 * and rely on the UI loop, or on engine shutdown, to release the sender.
 */
#include "platform/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "platform/cef_app.h"
#include "platform/engine_test_controls.h"
#include "platform/window_test_controls.h"
#include "tests/support/scoped_engine.h"

namespace {

using namespace platform;  // the Win32 names read as the program uses them
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char16_t kWindowClass[] = u"WindowTestClass";

// One message as the procedure saw it.
struct Seen {
  HWND window;
  uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
  bool onUi;
  // All five fields are compared, so ElementsAre also checks that each message arrived on UI.
  bool operator==(const Seen& o) const {
    return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam &&
           onUi == o.onUi;
  }
};

// Gives gmock readable failure output; the handle is left out because its value differs between
// runs.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{message " << s.message << ", wParam " << s.wParam << ", lParam " << s.lParam
      << (s.onUi ? "" : ", off UI") << "}";
}

// The procedure's record (it runs on UI only, so the test thread, which is UI, reads it
// between messages).
std::vector<Seen> seen;
// What RecordingProc answers to WM_CREATE; -1 makes CreateWindowEx fail and destroy the new
// window.
LRESULT createAnswer = 0;
// Optional per-test hook. A nonzero answer is returned as is, while 0 falls through to the normal
// handling, so a hook cannot stop DefWindowProc (for example, WM_CLOSE still destroys).
LRESULT (*extraHandling)(HWND, uint32_t, WPARAM, LPARAM) = nullptr;

LRESULT RecordingProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Recorded before the hook runs, so messages the hook answers still appear in seen.
  seen.push_back({window, message, wParam, lParam, CurrentlyOn(TID_UI)});
  if (extraHandling) {
    if (LRESULT answer = extraHandling(window, message, wParam, lParam)) return answer;
  }
  if (message == WM_CREATE) return createAnswer;
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Only the first test in the process registers the class; later calls answer false and keep
    // RecordingProc, so the result is ignored.
    RegisterWindowClass(kWindowClass, RecordingProc);
    seen.clear();
    createAnswer = 0;
    extraHandling = nullptr;
    // A work area 1040 high, against a screen 1080 high, lets maximised and default sizes be told
    // apart from the screen size.
    SetScreenForTesting(1920, 1080, RECT{0, 0, 1920, 1040});
  }
  void TearDown() override {
    // Windows a test already destroyed just make DestroyWindow answer false. Children and buttons
    // go with their parents.
    for (HWND w : created_) DestroyWindow(w);
    SetScreenForTesting(1920, 1080, RECT{0, 0, 1920, 1080});
  }
  // Places the window at (100, 50) with size 700x450, so its rectangle is {100, 50, 800, 500}.
  HWND top(uint32_t style = WS_OVERLAPPEDWINDOW, const std::u16string& title = u"Main") {
    HWND w = CreateWindowEx(0, kWindowClass, title, style, 100, 50, 700, 450, nullptr, 0);
    created_.push_back(w);
    return w;
  }
  // The BUTTON class runs DefWindowProc, so a button's messages never reach seen.
  HWND button(HWND parent, int id, int x) {
    return CreateWindowEx(0, kButtonClass, u"Btn", WS_CHILD, x, 3, 31, 17, parent, id);
  }
  std::vector<uint32_t> messagesOf(HWND window) {
    std::vector<uint32_t> messages;
    for (const Seen& s : seen) {
      if (s.window == window) messages.push_back(s.message);
    }
    return messages;
  }

  testsupport::ScopedEngine engine_;
  std::vector<HWND> created_;
};

TEST_F(WindowTest, CreationSendsCreateInsideTheCallAndDestructionTakesTheChildren) {
  HWND main = top();
  ASSERT_NE(main, nullptr);
  EXPECT_THAT(seen, ElementsAre(Seen{main, WM_CREATE, 0, 0, true}));
  HWND child = CreateWindowEx(0, kWindowClass, u"", WS_CHILD, 0, 0, 10, 10, main, 7);
  // Without WS_CHILD, the parent argument becomes the owner rather than the parent.
  HWND owned = CreateWindowEx(0, kWindowClass, u"owned", 0, 0, 0, 10, 10, main, 0);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(GetParent(child), main);
  EXPECT_EQ(GetOwner(child), nullptr);
  EXPECT_EQ(GetParent(owned), nullptr);
  EXPECT_EQ(GetOwner(owned), main);
  EXPECT_EQ(GetRootWindow(child), main);
  EXPECT_EQ(GetRootWindow(main), main);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetClassName(child), kWindowClass);
  EXPECT_EQ(GetWindowText(owned), u"owned");
  EXPECT_THAT(GetChildWindows(main), ElementsAre(child));

  seen.clear();
  EXPECT_TRUE(DestroyWindow(main));
  std::vector<HWND> order;
  for (const Seen& s : seen) order.push_back(s.window);
  // The destroyed window comes first, then its children, then the windows it owns.
  EXPECT_THAT(order, ElementsAre(main, child, owned)) << "the window first, then its dependents";
  EXPECT_THAT(messagesOf(main), ElementsAre(WM_DESTROY));
  for (HWND w : {main, child, owned}) EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(main));
  // A destroyed handle has no parent left to report.
  EXPECT_EQ(GetParent(child), nullptr);
}

TEST_F(WindowTest, CreationFailsForUnknownClassesOrphansAndARefusedCreate) {
  EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, 0), nullptr);
  // A child without a parent fails before any procedure call, which is why seen stays empty.
  EXPECT_EQ(CreateWindowEx(0, kWindowClass, u"", WS_CHILD, 0, 0, 1, 1, nullptr, 0), nullptr);
  EXPECT_THAT(seen, IsEmpty());
  createAnswer = -1;
  // Answering -1 leads to WM_DESTROY, and the handle seen at creation is no longer a window.
  EXPECT_EQ(CreateWindowEx(0, kWindowClass, u"", 0, 0, 0, 1, 1, nullptr, 0), nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_CREATE);
  EXPECT_EQ(seen[1].message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(seen[0].window));
  EXPECT_FALSE(RegisterWindowClass(kWindowClass, RecordingProc)) << "registered once";
  // The model registers kButtonClass itself.
  EXPECT_FALSE(RegisterWindowClass(kButtonClass, RecordingProc));
}

TEST_F(WindowTest, StylesAreReadAndReplacedWithThePreviousValueAnswered) {
  HWND main = CreateWindowEx(WS_EX_CLIENTEDGE, kWindowClass, u"Main",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700, 450, nullptr, 0);
  created_.push_back(main);
  intptr_t style = GetWindowLongPtr(main, GWL_STYLE);
  EXPECT_EQ(style, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
  // Strips the frame and state bits; SetWindowLongPtr must answer the unstripped value.
  intptr_t frameless =
      style & ~(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZE | WS_MAXIMIZE | WS_SYSMENU);
  EXPECT_EQ(SetWindowLongPtr(main, GWL_STYLE, frameless), style);
  EXPECT_EQ(GetWindowLongPtr(main, GWL_STYLE), frameless);
  EXPECT_EQ(SetWindowLongPtr(main, GWL_EXSTYLE, 0), WS_EX_CLIENTEDGE);
  EXPECT_EQ(GetWindowLongPtr(main, GWL_EXSTYLE), 0);
  // 5 is neither GWL_STYLE nor GWL_EXSTYLE.
  EXPECT_EQ(GetWindowLongPtr(main, 5), 0);
  EXPECT_EQ(GetWindowLongPtr(nullptr, GWL_STYLE), 0);
}

TEST_F(WindowTest, MovingAndSizingSendSizeOnlyWhenTheSizeChanges) {
  HWND main = top();
  HWND child = CreateWindowEx(0, kWindowClass, u"", WS_CHILD, 10, 20, 30, 40, main, 0);
  seen.clear();
  // SWP_NOSIZE ignores the 0x0 size, so no WM_SIZE is sent and 700x450 is kept: {5, 6, 705, 456}.
  EXPECT_TRUE(SetWindowPos(main, HWND_TOP, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_THAT(seen, IsEmpty());
  RECT r;
  ASSERT_TRUE(GetWindowRect(main, &r));
  EXPECT_EQ(r, (RECT{5, 6, 705, 456}));
  ASSERT_TRUE(GetWindowRect(child, &r));
  // Child at (10, 20) in a parent at (5, 6) gives (15, 26); its 30x40 size gives (45, 66).
  EXPECT_EQ(r, (RECT{15, 26, 45, 66})) << "a child on the screen, through its parent";

  // SWP_NOMOVE keeps (5, 6) while the size changes to 800x600. SWP_FRAMECHANGED changes nothing.
  EXPECT_TRUE(SetWindowPos(main, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_FRAMECHANGED));
  EXPECT_THAT(seen, ElementsAre(Seen{main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), true}));
  ASSERT_TRUE(GetClientRect(main, &r));
  EXPECT_EQ(r, (RECT{0, 0, 800, 600}));
  ASSERT_TRUE(GetWindowRect(main, &r));
  EXPECT_EQ(r, (RECT{5, 6, 805, 606}));

  seen.clear();
  EXPECT_TRUE(MoveWindow(child, 0, 0, 30, 40, true));
  EXPECT_THAT(seen, IsEmpty()) << "moved, same size";
  EXPECT_FALSE(SetWindowPos(nullptr, nullptr, 0, 0, 1, 1, 0));
  EXPECT_FALSE(GetWindowRect(nullptr, &r));
}

struct ShowCase {
  const char* name;
  int command;
  bool startVisible;
  // Whether WS_VISIBLE was set before the command.
  bool answer;  // visible before
  bool visible;
  bool iconic;
};

TEST_F(WindowTest, ShowCommandsAnswerThePreviousVisibility) {
  const ShowCase cases[] = {
      {"hide a visible window", SW_HIDE, true, true, false, false},
      {"show a hidden window", SW_SHOW, false, false, true, false},
      {"show without activating", SW_SHOWNA, false, false, true, false},
      {"minimise a visible window", SW_MINIMIZE, true, true, true, true},
      {"minimise a hidden window", SW_MINIMIZE, false, false, true, true},
      {"restore", SW_RESTORE, false, false, true, false},
      {"show normal", SW_SHOWNORMAL, true, true, true, false},
  };
  for (const ShowCase& c : cases) {
    // Each case starts from a fresh window, left for TearDown to destroy.
    HWND w = top(c.startVisible ? WS_VISIBLE : 0);
    EXPECT_EQ(ShowWindow(w, c.command), c.answer) << c.name;
    EXPECT_EQ(IsWindowVisible(w), c.visible) << c.name;
    EXPECT_EQ(IsIconic(w), c.iconic) << c.name;
  }
  EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
}

TEST_F(WindowTest, MinimiseRestoreAndMaximiseSendTheirSizeKinds) {
  HWND w = top(WS_VISIBLE);
  seen.clear();
  ShowWindow(w, SW_MINIMIZE);
  // A second minimise of a minimised window sends nothing.
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_THAT(seen, ElementsAre(Seen{w, WM_SIZE, SIZE_MINIMIZED, 0, true}))
      << "once, and the rectangle stays";
  EXPECT_TRUE(GetWindowLongPtr(w, GWL_STYLE) & WS_MINIMIZE);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 50, 800, 500}));

  seen.clear();
  ShowWindow(w, SW_RESTORE);
  // Maximising fills the 1920x1040 work area, and lParam carries that size.
  ShowWindow(w, SW_SHOWMAXIMIZED);
  GetWindowRect(w, &r);
  EXPECT_EQ(r, GetWorkArea());
  // Restoring returns to the stored normal rectangle, 700x450 at (100, 50).
  ShowWindow(w, SW_RESTORE);
  EXPECT_THAT(seen, ElementsAre(Seen{w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 450), true},
                                Seen{w, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1920, 1040), true},
                                Seen{w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 450), true}));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 50, 800, 500}));
}

TEST_F(WindowTest, ButtonsStayHiddenUntilShownAndNeedAVisibleParent) {
  HWND main = top(0);
  HWND close = button(main, 204, 664);
  HWND min = button(main, 205, 628);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(GetClassName(close), kButtonClass);
  EXPECT_FALSE(IsWindowVisible(close));
  // The answer reflects the button's own earlier WS_VISIBLE (unset). Visibility also needs the
  // hidden parent.
  EXPECT_FALSE(ShowWindow(close, SW_SHOWNA));
  EXPECT_FALSE(IsWindowVisible(close)) << "its parent is hidden";
  ShowWindow(main, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(close));
  // The parent being shown does not show a child that was never shown itself.
  EXPECT_FALSE(IsWindowVisible(min));
  EXPECT_TRUE(ShowWindow(close, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(close));
  EXPECT_THAT(GetChildWindows(main), ElementsAre(close, min));
  // DefWindowProc answers 0 to WM_COMMAND.
  EXPECT_EQ(DefWindowProc(close, WM_COMMAND, 0, 0), 0);
}

TEST_F(WindowTest, RegionsAreKeptPerWindow) {
  HWND w = top();
  WindowRegion region;
  EXPECT_FALSE(GetWindowRgn(w, &region));
  // The region is kept as given; 701x451 is not clipped to the 700x450 window.
  EXPECT_TRUE(SetWindowRgn(w, CreateRoundRectRgn(0, 0, 701, 451, 20, 20), false));
  ASSERT_TRUE(GetWindowRgn(w, &region));
  EXPECT_EQ(region.bounds, (RECT{0, 0, 701, 451}));
  EXPECT_EQ(region.ellipseWidth, 20);
  EXPECT_EQ(region.ellipseHeight, 20);
  EXPECT_FALSE(SetWindowRgn(nullptr, region, true));
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitleOfTopLevelWindowsOnly) {
  HWND main = top(0, u"Orvinta");
  CreateWindowEx(0, kWindowClass, u"child", WS_CHILD, 0, 0, 1, 1, main, 0);
  EXPECT_EQ(FindWindow(kWindowClass, u"Orvinta"), main);
  // Title matching is case-sensitive.
  EXPECT_EQ(FindWindow(kWindowClass, u"orvinta"), nullptr);
  EXPECT_EQ(FindWindow(kWindowClass, u"child"), nullptr);
  EXPECT_EQ(FindWindow(u"Other", u"Orvinta"), nullptr);
  // Asking for a child makes its top-level window the foreground window.
  EXPECT_TRUE(SetForegroundWindow(GetChildWindows(main)[0]));
  EXPECT_EQ(GetForegroundWindow(), main);
  DestroyWindow(main);
  // Destroying the foreground window clears it.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(WindowTest, CreatedAtTheDefaultPlaceWhenAskedFor) {
  // With width CW_USEDEFAULT, the 0 height is not used. The window takes the work area's corner
  // and three quarters of 1920x1040, which is 1440x780.
  HWND w = CreateWindowEx(0, kWindowClass, u"", 0, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, 0);
  created_.push_back(w);
  RECT r;
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r, (RECT{0, 0, 1440, 780}));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetSystemMetrics(99), 0);
}

TEST_F(WindowTest, PostedMessagesArriveOnUiInOrderAndAreDroppedForAGoneWindow) {
  HWND w = top();
  HWND gone = top();
  seen.clear();
  // Posts only queue. The test thread does not run UI's loop until RunUntilIdle, so the clears
  // below remove only the WM_DESTROY that DestroyWindow(gone) sent directly.
  EXPECT_TRUE(PostMessage(w, WM_COMMAND, MAKEWPARAM(32003, 0), 0));
  EXPECT_TRUE(PostMessage(w, WM_USER + 1, 1, 2));
  // Accepted while gone exists, then dropped when its turn comes after destruction.
  EXPECT_TRUE(PostMessage(gone, WM_COMMAND, 1, 0));
  DestroyWindow(gone);
  EXPECT_FALSE(PostMessage(gone, WM_COMMAND, 1, 0));
  seen.clear();
  EXPECT_TRUE(PostMessage(w, WM_CLOSE, 0, 0));
  RunUntilIdle();
  // WM_DESTROY follows WM_CLOSE in the same run, because DefWindowProc's handling of WM_CLOSE
  // destroys the window.
  EXPECT_THAT(seen, ElementsAre(Seen{w, WM_COMMAND, MAKEWPARAM(32003, 0), 0, true},
                                Seen{w, WM_USER + 1, 1, 2, true}, Seen{w, WM_CLOSE, 0, 0, true},
                                Seen{w, WM_DESTROY, 0, 0, true}));
  EXPECT_FALSE(IsWindow(w)) << "the default handling of WM_CLOSE destroys";
  EXPECT_EQ(LOWORD(MAKEWPARAM(32003, 7)), 32003);
  EXPECT_EQ(HIWORD(MAKEWPARAM(32003, 7)), 7);
}

TEST_F(WindowTest, SendOnUiIsImmediateAndAnswersTheProcedure) {
  HWND w = top();
  extraHandling = [](HWND, uint32_t message, WPARAM wParam, LPARAM) -> LRESULT {
    return message == WM_USER ? static_cast<LRESULT>(wParam) * 2 : 0;
  };
  // On UI, the hook answers at once: 21 doubles to 42.
  EXPECT_EQ(SendMessage(w, WM_USER, 21, 0), 42);
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 21, 0), 0);
}

// What the main window receives from the version handler: a record of this process that
// stays valid while the send lasts.
struct VersionRecord {
  // Passed by address in wParam, with its size in lParam, so the procedure can check what it was
  // given.
  std::string versionNo;
  bool handled = false;
};

TEST_F(WindowTest, ConcurrentSynchronousSendFromFileReturnsAfterUiHandledIt) {
  HWND main = top();
  extraHandling = [](HWND, uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != WM_USER + 1010) return 0;
    // Answering 1 on a size mismatch keeps that case apart from the expected 7.
    if (lParam != sizeof(VersionRecord)) return 1;
    auto* record = reinterpret_cast<VersionRecord*>(wParam);
    record->handled = record->versionNo == "v1.2" && CurrentlyOn(TID_UI);
    return 7;
  };
  std::atomic<bool> handledWhenReturned{false};
  std::atomic<LRESULT> answer{0};
  // The record lives on the file thread's stack. It stays valid only because SendMessage blocks
  // that thread until UI has handled the message.
  ASSERT_TRUE(PostTask(TID_FILE, [&] {
    VersionRecord record;
    record.versionNo = "v1.2";
    answer =
        SendMessage(main, WM_USER + 1010, reinterpret_cast<WPARAM>(&record), sizeof(VersionRecord));
    handledWhenReturned = record.handled;
    // The loop is quit only after the send returns, so answer and handledWhenReturned are already
    // set when CefRunMessageLoop ends.
    CefQuitMessageLoop();
  }));
  CefRunMessageLoop();
  EXPECT_EQ(answer, 7);
  EXPECT_TRUE(handledWhenReturned);
}

// Runs without the fixture, so the engine can be destroyed inside an inner scope while the send is
// pending.
TEST(WindowSend, ConcurrentASenderIsReleasedWhenTheEngineStopsBeforeUiHandledIt) {
  RegisterWindowClass(kWindowClass, RecordingProc);
  std::promise<LRESULT> answer;
  std::promise<void> sending;
  {
    testsupport::ScopedEngine engine;
    HWND w = CreateWindowEx(0, kWindowClass, u"", 0, 0, 0, 1, 1, nullptr, 0);
    ASSERT_TRUE(PostTask(TID_FILE, [&] {
      // Set just before SendMessage, so the scope may end before or after the message is queued;
      // either way, the answer must be 0.
      sending.set_value();
      answer.set_value(SendMessage(w, WM_USER, 1, 0));
    }));
    sending.get_future().wait();
    // Cleared here so any WM_USER delivered during shutdown would show up in the check below.
    seen.clear();
    // UI never runs its loop here: the engine's shutdown must free the sender. (The window
    // outlives the engine; nothing else uses its class.)
  }
  // Blocks until the file task has been released and has stored its answer.
  EXPECT_EQ(answer.get_future().get(), 0);
  for (const Seen& s : seen) EXPECT_NE(s.message, WM_USER);
}

TEST_F(WindowTest, PostQuitEndsTheMessageLoopWithItsCode) {
  HWND w = top();
  extraHandling = [](HWND, uint32_t message, WPARAM, LPARAM) -> LRESULT {
    // WM_CLOSE's default handling destroys the window. PostQuitMessage then ends CefRunMessageLoop
    // below.
    if (message == WM_DESTROY) PostQuitMessage(3);
    return 0;
  };
  // Discards any exit code left over from an earlier test.
  TakeQuitMessage();
  PostMessage(w, WM_CLOSE, 0, 0);
  CefRunMessageLoop();
  EXPECT_EQ(TakeQuitMessage(), 3);
  // TakeQuitMessage forgets the code once it has been taken.
  EXPECT_EQ(TakeQuitMessage(), std::nullopt);
}

}  // namespace
