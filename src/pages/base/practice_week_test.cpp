/*
 * Checks today's date and the seven-day chart for a fixed local time, across a year end, with
 * scores on one day only.
 */
#include "pages/base/practice_week.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/page_fixture.h"

namespace pages {
namespace {

class PracticeWeekTest : public testsupport::PageFixture {};

TEST_F(PracticeWeekTest, SevenLocalDaysEndingTodayWithTheirScores) {
  // Five minutes past midnight, so each 86400-second step back lands in the day before without
  // skipping one.
  setNow("20250102000500");
  EXPECT_EQ(LocalDateOf(engine_.localNow()).year, 2025);
  EXPECT_EQ(LocalDateOf(engine_.localNow()).month, 1);
  EXPECT_EQ(LocalDateOf(engine_.localNow()).day, 2);

  openUserDatabase(7);
  // Both results fall on the same day, one at its last second and one at its first, so they count
  // together: (80 + 95) / 2 = 87.5.
  seed(
      "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
      "taskTime, isLocalOnly, isReady, state, fileNo) values "
      "('a', 0, 1, 0, 1, 80, '20241231235959', 0, 1, 0, 0), "
      "('b', 0, 1, 0, 1, 95, '20241231000000', 0, 1, 0, 0);");
  const std::array<PracticeDay, 7> week = PracticeWeek(engine_, engine_.localNow());
  const char* dates[] = {"20241227", "20241228", "20241229", "20241230",
                         "20241231", "20250101", "20250102"};
  const char* labels[] = {"12月27日", "12月28日", "12月29日", "12月30日",
                          "12月31日", "1月1日",   "1月2日"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(dates[i]);
    EXPECT_EQ(week[i].date, dates[i]);
    EXPECT_EQ(week[i].label, labels[i]);
    EXPECT_EQ(week[i].count, i == 4 ? 2 : 0);
    EXPECT_DOUBLE_EQ(week[i].average, i == 4 ? 87.5 : 0.0);
  }
}

}  // namespace
}  // namespace pages
