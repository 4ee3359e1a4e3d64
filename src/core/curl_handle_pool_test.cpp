/*
 * Exercises the pool's life cycle and its return codes. Nothing is handed out before start or
 * after stop, and capacity limits growth but never removes the two start handles. Release accepts
 * only the pool's own handles and resets them. kUntouched is a pointer that is never dereferenced;
 * it tells a parameter that was left unchanged apart from one that was set to null.
 */
#include "core/curl_handle_pool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace core {
namespace {

CURL* const kUntouched = reinterpret_cast<CURL*>(0x1);

TEST(CurlHandlePoolTest, NothingIsHandedOutBeforeStartOrAfterStop) {
  std::unique_ptr<CurlHandlePool> pool = CurlHandlePool::create(4);
  ASSERT_NE(pool, nullptr);
  CURL* handle = kUntouched;
  EXPECT_EQ(pool->acquire(&handle), 0);
  EXPECT_EQ(handle, kUntouched);
  EXPECT_EQ(pool->stop(), 0);

  EXPECT_EQ(pool->start(), 1);
  EXPECT_EQ(pool->start(), 0);
  ASSERT_EQ(pool->acquire(&handle), 1);
  EXPECT_EQ(pool->stop(), 1);  // cleans up the busy handle too
  EXPECT_EQ(pool->release(handle), 0);
  CURL* after = kUntouched;
  EXPECT_EQ(pool->acquire(&after), 0);
  EXPECT_EQ(after, kUntouched);
  EXPECT_EQ(pool->stop(), 0);

  // A stopped pool starts again with new handles.
  EXPECT_EQ(pool->start(), 1);
  EXPECT_EQ(pool->acquire(&after), 1);
  EXPECT_NE(after, nullptr);
}

TEST(CurlHandlePoolTest, CapacityFourGivesFourDistinctHandlesThenNoneAndReusesAReleasedOne) {
  std::unique_ptr<CurlHandlePool> pool = CurlHandlePool::create(4);
  ASSERT_EQ(pool->start(), 1);
  std::vector<CURL*> handles;
  for (int i = 0; i < 4; ++i) {
    CURL* handle = nullptr;
    ASSERT_EQ(pool->acquire(&handle), 1) << i;
    ASSERT_NE(handle, nullptr);
    handles.push_back(handle);
  }
  // The set collapses duplicates, so a size of 4 proves that the four handles all differ.
  EXPECT_EQ(std::set<CURL*>(handles.begin(), handles.end()).size(), 4u);

  CURL* fifth = kUntouched;
  EXPECT_EQ(pool->acquire(&fifth), 0);
  // At capacity the out-parameter is set to null, unlike the not-started case, where it keeps
  // kUntouched.
  EXPECT_EQ(fifth, nullptr);

  EXPECT_EQ(pool->release(handles[2]), 1);
  CURL* again = nullptr;
  ASSERT_EQ(pool->acquire(&again), 1);
  // The freed slot is the first free one in creation order, so the next acquire returns exactly
  // that handle.
  EXPECT_EQ(again, handles[2]);
}

TEST(CurlHandlePoolTest, ReleaseAcceptsOnlyHandlesOfThePoolAndTwiceLeavesItFree) {
  std::unique_ptr<CurlHandlePool> pool = CurlHandlePool::create(1);
  std::unique_ptr<CurlHandlePool> other = CurlHandlePool::create(1);
  ASSERT_EQ(pool->start(), 1);
  ASSERT_EQ(other->start(), 1);
  CURL* mine = nullptr;
  CURL* theirs = nullptr;
  ASSERT_EQ(pool->acquire(&mine), 1);
  ASSERT_EQ(other->acquire(&theirs), 1);

  // theirs belongs to the other pool, so it is rejected and neither pool changes.
  EXPECT_EQ(pool->release(theirs), 0);
  EXPECT_EQ(pool->release(mine), 1);
  // Releasing a handle that is already free still answers 1 and leaves one free slot.
  EXPECT_EQ(pool->release(mine), 1);
  CURL* again = nullptr;
  ASSERT_EQ(pool->acquire(&again), 1);
  EXPECT_EQ(again, mine);
}

// Start makes two handles whatever the capacity; acquiring never goes beyond them then.
TEST(CurlHandlePoolTest, ACapacityBelowTwoStillHoldsTheTwoStartHandles) {
  // 0 and -5 are raised to 1, and start still makes two handles, so two acquires succeed and the
  // third finds the pool at its capacity.
  for (int capacity : {0, 1, -5}) {
    std::unique_ptr<CurlHandlePool> pool = CurlHandlePool::create(capacity);
    ASSERT_EQ(pool->start(), 1);
    CURL* a = nullptr;
    CURL* b = nullptr;
    CURL* c = kUntouched;
    EXPECT_EQ(pool->acquire(&a), 1) << capacity;
    EXPECT_EQ(pool->acquire(&b), 1) << capacity;
    EXPECT_NE(a, b);
    EXPECT_EQ(pool->acquire(&c), 0) << capacity;
  }
}

TEST(CurlHandlePoolTest, AReleasedHandleIsResetForTheNextTransfer) {
  std::unique_ptr<CurlHandlePool> pool = CurlHandlePool::create(1);
  ASSERT_EQ(pool->start(), 1);
  CURL* handle = nullptr;
  ASSERT_EQ(pool->acquire(&handle), 1);
  static char marker;
  // The private pointer is set so that the reset can be seen: after release and a new acquire it
  // must read back null.
  ASSERT_EQ(curl_easy_setopt(handle, CURLOPT_PRIVATE, &marker), CURLE_OK);

  ASSERT_EQ(pool->release(handle), 1);
  ASSERT_EQ(pool->acquire(&handle), 1);
  // remembered starts non-null, so a null value can only have come from curl_easy_getinfo.
  char* remembered = &marker;
  ASSERT_EQ(curl_easy_getinfo(handle, CURLINFO_PRIVATE, &remembered), CURLE_OK);
  EXPECT_EQ(remembered, nullptr);
}

}  // namespace
}  // namespace core
