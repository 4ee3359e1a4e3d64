/*
 * Tests for the main-window operations and for centring, run against the platform layer's test
 * window system. Each fixture resets a 1920 by 1080 screen, registers one window class and records
 * every window it creates so TearDown can destroy the survivors. CenterWindowTest runs one table
 * of cases, each with a work area, a window size and either an owner or a parent, and checks the
 * place that centring gives. The engine tests point engine_.mainWindow at a visible 700 by 450
 * window and then call the engine's methods on it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "core/running_engine.h"
#include "platform/engine_test_controls.h"
#include "platform/window.h"
#include "platform/window_test_controls.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/window_rect.h"

namespace core {
namespace {

using platform::HWND;
using platform::RECT;
using testsupport::RectOf;

constexpr char16_t kClass[] = u"WindowOperationsTestClass";

class WindowOperationsTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterWindowClass(kClass, platform::DefWindowProc);
    // Each test starts from the full screen as the work area, because a CentreCase replaces it.
    platform::SetScreenForTesting(1920, 1080, {0, 0, 1920, 1080});
  }
  void TearDown() override {
    // Some windows are already gone by now, such as the one closed by setWndDestroy, so each
    // handle is checked before it is destroyed.
    for (HWND window : created_) {
      if (platform::IsWindow(window)) platform::DestroyWindow(window);
    }
    platform::SetScreenForTesting(1920, 1080, {0, 0, 1920, 1080});
  }

  // Turns a rectangle into a position and size, and records the window for TearDown.
  HWND create(uint32_t style, const RECT& rect, HWND parent = nullptr) {
    HWND window =
        platform::CreateWindowEx(0, kClass, u"", style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, 0);
    created_.push_back(window);
    return window;
  }

  // A visible top-level window of the login size, the engine's main window.
  HWND createMain() {
    HWND window = create(platform::WS_VISIBLE, {0, 0, 700, 450});
    // The engine's window methods act on whatever handle this holds.
    engine_.mainWindow = window;
    return window;
  }

  testsupport::ScopedEngine cef_;
  core::RunningEngine engine_;
  std::vector<HWND> created_;
};

// Where centring puts a window of width by height, on a screen of 1920 by 1080 with workArea.
struct CentreCase {
  const char* name;
  RECT workArea;
  int width;
  int height;
  std::optional<RECT> owner;   // a top-level owner at this rectangle
  uint32_t ownerState;         // its WS_VISIBLE and WS_MINIMIZE
  std::optional<RECT> parent;  // instead, a parent at this rectangle (a visible child)
  int x;                       // the expected place: on the screen, or in the parent
  int y;
};

// gtest prints a failing case by its name, not by its bytes.
void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.name; }

class CenterWindowTest : public WindowOperationsTest,
                         public testing::WithParamInterface<CentreCase> {};

TEST_P(CenterWindowTest, CentresInsideItsArea) {
  const CentreCase& c = GetParam();
  platform::SetScreenForTesting(1920, 1080, c.workArea);
  HWND window;
  HWND parent = nullptr;
  if (c.parent) {
    parent = create(platform::WS_VISIBLE, *c.parent);
    // The child starts at 7,7 so the test only passes if centring really moves it.
    window = create(platform::WS_CHILD | platform::WS_VISIBLE, {7, 7, 7 + c.width, 7 + c.height},
                    parent);
  } else {
    // The owner's style is exactly ownerState, so 0 makes a hidden owner that centring must
    // ignore.
    HWND owner = c.owner ? create(c.ownerState, *c.owner) : nullptr;
    window = create(platform::WS_VISIBLE, {3, 3, 3 + c.width, 3 + c.height}, owner);
  }

  // Stops the case early if centring failed.
  ASSERT_TRUE(RunningEngine::centerWindow(window));

  RECT rect = RectOf(window);
  // RectOf gives screen coordinates, so the child's rectangle is shifted by the parent's top-left
  // to compare it with the expected place in the parent.
  if (parent != nullptr) {
    const RECT origin = RectOf(parent);
    rect = {rect.left - origin.left, rect.top - origin.top, rect.right - origin.left,
            rect.bottom - origin.top};
  }
  EXPECT_EQ(rect, (RECT{c.x, c.y, c.x + c.width, c.y + c.height}));
}

constexpr RECT kFullScreen{0, 0, 1920, 1080};
constexpr uint32_t kShown = platform::WS_VISIBLE;
constexpr uint32_t kMinimised = platform::WS_VISIBLE | platform::WS_MINIMIZE;

// For example, a 700 by 450 window on the whole screen starts at (1920/2 - 350, 1080/2 - 225) =
// (610, 315). Near the edge, the owner's centre 1800 gives 1650, and 1650 + 300 passes 1920, so x
// is pulled back to 1620. A 500-wide child in a 400-wide parent gives 200 - 250 = -50, pulled to
// -100 and then to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CenterWindowTest,
    testing::Values(CentreCase{"WorkArea", kFullScreen, 700, 450, std::nullopt, 0, std::nullopt,
                               610, 315},
                    CentreCase{"WorkAreaAboveATaskBar",
                               {0, 0, 1920, 1040},
                               700,
                               450,
                               std::nullopt,
                               0,
                               std::nullopt,
                               610,
                               295},
                    CentreCase{"OffsetWorkArea",
                               {100, 50, 1100, 650},
                               700,
                               450,
                               std::nullopt,
                               0,
                               std::nullopt,
                               250,
                               125},
                    // Wider than the area: pulled back to its right edge, then to its left.
                    CentreCase{"WiderThanTheWorkArea",
                               {0, 0, 640, 480},
                               700,
                               450,
                               std::nullopt,
                               0,
                               std::nullopt,
                               0,
                               15},
                    CentreCase{"NearTheEdge",
                               {0, 0, 1920, 1080},
                               300,
                               200,
                               RECT{1700, 900, 1900, 1000},
                               kShown,
                               std::nullopt,
                               1620,
                               850},
                    CentreCase{"OverItsOwner", kFullScreen, 300, 200, RECT{100, 100, 500, 400},
                               kShown, std::nullopt, 150, 150},
                    CentreCase{"HiddenOwner", kFullScreen, 300, 200, RECT{100, 100, 500, 400}, 0,
                               std::nullopt, 810, 440},
                    CentreCase{"MinimisedOwner", kFullScreen, 300, 200, RECT{100, 100, 500, 400},
                               kMinimised, std::nullopt, 810, 440},
                    CentreCase{"ChildInItsParent", kFullScreen, 100, 50, std::nullopt, 0,
                               RECT{10, 20, 410, 320}, 150, 125},
                    CentreCase{"ChildLargerThanItsParent", kFullScreen, 500, 50, std::nullopt, 0,
                               RECT{10, 20, 410, 320}, 0, 125}),
    testsupport::CaseName<CentreCase>);

TEST_F(WindowOperationsTest, CentringSomethingThatIsNotAWindowFails) {
  // GetWindowRect fails on a null handle, so centring returns false before it moves anything.
  EXPECT_FALSE(RunningEngine::centerWindow(nullptr));
}

// setWndMin passes on ShowWindow's answer: 1 while the window was visible, 0 once it is hidden,
// and 0 with no main window.
TEST_F(WindowOperationsTest, MinimisingAnswersWhetherTheWindowWasVisible) {
  HWND window = createMain();
  EXPECT_EQ(engine_.setWndMin(), 1);
  EXPECT_TRUE(platform::IsIconic(window));

  platform::ShowWindow(window, platform::SW_HIDE);
  EXPECT_EQ(engine_.setWndMin(), 0);

  engine_.mainWindow = nullptr;
  EXPECT_EQ(engine_.setWndMin(), 0);
}

TEST_F(WindowOperationsTest, DestroyPostsACloseToTheMainWindow) {
  HWND window = createMain();
  EXPECT_EQ(engine_.setWndDestroy(), 1);
  // WM_CLOSE is only posted, so the window survives until the message loop runs and DefWindowProc
  // destroys it.
  EXPECT_TRUE(platform::IsWindow(window));  // posted, not yet handled
  platform::RunUntilIdle();
  EXPECT_FALSE(platform::IsWindow(window));
  // Posting to a handle that is already destroyed fails, so the answer is 0.
  EXPECT_EQ(engine_.setWndDestroy(), 0);
}

TEST_F(WindowOperationsTest, FullScreenAndBackToTheLoginSize) {
  HWND window = createMain();
  EXPECT_EQ(engine_.showFullScreen(), 1);
  EXPECT_EQ(RectOf(window), (RECT{0, 0, 1920, 1080}));
  EXPECT_NE(platform::GetWindowLongPtr(window, platform::GWL_STYLE) & platform::WS_MAXIMIZE, 0);
  EXPECT_TRUE(platform::IsWindowVisible(window));

  EXPECT_EQ(engine_.showLoginWnd(), 1);
  // SW_SHOWNORMAL clears the maximised state, and the login size is then centred on the work area:
  // (610, 315).
  EXPECT_EQ(RectOf(window), (RECT{610, 315, 1310, 765}));
  EXPECT_EQ(platform::GetWindowLongPtr(window, platform::GWL_STYLE) & platform::WS_MAXIMIZE, 0);
  EXPECT_TRUE(platform::IsWindowVisible(window));
}

TEST_F(WindowOperationsTest, TheLoginSizeFromAMinimisedWindow) {
  HWND window = createMain();
  // A size other than the login size, then minimised, so the test can show that showLoginWnd both
  // restores the window and resizes it.
  platform::SetWindowPos(window, nullptr, 0, 0, 1000, 800, platform::SWP_NOZORDER);
  platform::ShowWindow(window, platform::SW_MINIMIZE);
  EXPECT_EQ(engine_.showLoginWnd(), 1);
  EXPECT_FALSE(platform::IsIconic(window));
  EXPECT_EQ(RectOf(window), (RECT{610, 315, 1310, 765}));
}

}  // namespace
}  // namespace core
