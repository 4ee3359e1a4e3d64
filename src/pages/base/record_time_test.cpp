/*
 * Checks RecordTime's rounding and floor over a table, and AudioRecordTime on real, missing,
 * non-sound and empty paths.
 */
#include "pages/base/record_time.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/wav_fixture.h"

namespace pages {
namespace {

TEST(RecordTimeTest, StretchesRoundsHalfUpAndKeepsTheFloor) {
  // 7 × 1.5 = 10.5 rounds up to 11; 2 × 1.5 = 3 only meets the floor; negative seconds also give
  // 3.
  const struct {
    double seconds, factor;
    int recordTime;
  } cases[] = {{5, 1.5, 8}, {5, 2, 10},  {1, 1.5, 3},  {1, 2, 3},     {0, 1.5, 3}, {2, 1.5, 3},
               {3, 1.5, 5}, {4, 1.5, 6}, {7, 1.5, 11}, {20, 1.5, 30}, {0.5, 2, 3}, {-4, 2, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(RecordTime(c.seconds, c.factor), c.recordTime) << c.seconds << " × " << c.factor;
  }
}

TEST(RecordTimeTest, ReadsTheWholeSecondsOfTheAudio) {
  testsupport::TempDir dir;
  // At factor 2 the full 5.5 s would round to 11.
  ASSERT_TRUE(testsupport::WriteSilentWav(dir.file("5.5s.wav"), 5.5));
  EXPECT_EQ(AudioRecordTime(dir.file("5.5s.wav"), 2), 10);  // 5 whole seconds
  EXPECT_EQ(AudioRecordTime(dir.file("missing.wav"), 2), kMinRecordTime);
  EXPECT_EQ(AudioRecordTime(dir.write("text.wav", "no sound"), 2), kMinRecordTime);
  EXPECT_EQ(AudioRecordTime("", 2), kMinRecordTime);
}

}  // namespace
}  // namespace pages
