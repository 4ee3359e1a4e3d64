/*
 * Checks the updater's record and its shutdown handshake. The fixture resets the shared state
 * before and after each test, because the record and the callbacks last for the whole process. The
 * callbacks are plain function pointers, so they reach the test through globals: the answer the
 * can-shutdown callback gives, a count of requests, and whether the last request ran on a thread
 * other than the test's.
 */
#include "platform/update_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/update_tool_test_controls.h"

namespace {

using platform::RecordedCall;
using testing::ElementsAre;

std::atomic<int> canShutdownAnswer{1};
std::atomic<int> shutdownRequests{0};
std::atomic<bool> requestOnOwnThread{false};
std::thread::id updaterTestThread;

int CanShutdown() { return canShutdownAnswer; }
void ShutdownRequested() {
  ++shutdownRequests;
  // Overwritten on each request, so it describes only the most recent one.
  requestOnOwnThread = std::this_thread::get_id() != updaterTestThread;
}

class UpdateTool : public testing::Test {
 protected:
  void SetUp() override {
    platform::ResetUpdaterForTesting();
    shutdownRequests = 0;
    canShutdownAnswer = 1;
    // Taken anew in each test, so ShutdownRequested compares against the thread running that test.
    updaterTestThread = std::this_thread::get_id();
  }
  void TearDown() override { platform::ResetUpdaterForTesting(); }
};

TEST_F(UpdateTool, RecordsEveryCallWithItsArguments) {
  platform::UpdaterSetAppDetails(u"Quillane", u"Orvinta\u6559\u5E08\u7AEF", u"1.0");
  platform::UpdaterSetAutomaticCheckForUpdates(0);
  platform::UpdaterSetCanShutdownCallback(CanShutdown);
  platform::UpdaterSetShutdownRequestCallback(nullptr);
  platform::UpdaterSetFeedUrl("http://h/appcast.xml");
  platform::UpdaterInit();
  platform::UpdaterCheckUpdateWithoutUi();
  platform::UpdaterCleanup();
  EXPECT_THAT(
      platform::UpdaterCalls(),
      ElementsAre(RecordedCall{"set_app_details",
                               {"Quillane", "Orvinta\xE6\x95\x99\xE5\xB8\x88\xE7\xAB\xAF", "1.0"}},
                  RecordedCall{"set_automatic_check_for_updates", {"0"}},
                  RecordedCall{"set_can_shutdown_callback", {"set"}},
                  RecordedCall{"set_shutdown_request_callback", {"null"}},
                  RecordedCall{"set_feed_url", {"http://h/appcast.xml"}}, RecordedCall{"init", {}},
                  RecordedCall{"check_update_without_ui", {}}, RecordedCall{"cleanup", {}}));
}

TEST_F(UpdateTool, TheShutdownRequestRunsOnTheToolsThreadWhenTheProgramMayShutDown) {
  // Traced: with no request callback nothing fires; with one but no can-shutdown callback the
  // request goes ahead; an answer of 0 blocks it and 1 lets it through, so two requests in all.
  EXPECT_FALSE(platform::FireUpdaterShutdownRequest()) << "no callback yet";
  platform::UpdaterSetShutdownRequestCallback(ShutdownRequested);
  EXPECT_TRUE(platform::FireUpdaterShutdownRequest()) << "no can-shutdown callback: go on";
  platform::UpdaterSetCanShutdownCallback(CanShutdown);
  canShutdownAnswer = 0;
  EXPECT_FALSE(platform::FireUpdaterShutdownRequest());
  canShutdownAnswer = 1;
  EXPECT_TRUE(platform::FireUpdaterShutdownRequest());
  EXPECT_EQ(shutdownRequests, 2);
  EXPECT_TRUE(requestOnOwnThread);
}

}  // namespace
