/*
 * Derives local calendar dates with localtime_r and builds the seven-day practice chart: today's
 * date goes into the request's YEAR, MONTH and DAY, and PracticeWeek steps back a day at a time,
 * asking the engine for each day's count and average.
 */
#include "pages/base/practice_week.h"

#include <ctime>

#include "core/running_engine.h"
#include "core/text.h"
#include "pages/base/page_request.h"

namespace pages {

LocalDate LocalDateOf(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return {};
  // tm_year counts from 1900 and tm_mon from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetTodayParams(PageRequest& request) {
  const LocalDate today = LocalDateOf(request.now());
  request.param("YEAR") = today.year;
  request.param("MONTH") = today.month;
  request.param("DAY") = today.day;
}

std::array<PracticeDay, 7> PracticeWeek(core::RunningEngine& engine, int64_t now) {
  constexpr int64_t kDaySeconds = 86400;
  std::array<PracticeDay, 7> week;
  // Whole days back from now, so a day is the one that holds this time of day, not a midnight.
  int64_t time = now;
  // n runs from 7 down, so week[6] is filled first, with now.
  for (int n = 7; n >= 1; --n, time -= kDaySeconds) {
    PracticeDay& day = week[n - 1];
    const LocalDate date = LocalDateOf(time);
    day.date = core::FormatDate8(date.year, date.month, date.day);
    day.label = core::FormatString("%d月%d日", date.month, date.day);
    engine.getDayScore(day.count, day.average, day.date);
  }
  return week;
}

}  // namespace pages
