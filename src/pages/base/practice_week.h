#pragma once
// The free-practice week of the home and result pages: today's date as they show it, and the
// last seven days with their number of scored results and average score (read through
// RunningEngine::getDayScore). Any rendering thread.

#include <array>
#include <cstdint>
#include <string>

namespace core {
class RunningEngine;
}  // namespace core

namespace pages {

class PageRequest;

// A calendar date in the process's local time.
struct LocalDate {
  int year = 0;   // four digits
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// The local date of seconds since 1970; all fields 0 when it has none.
LocalDate LocalDateOf(int64_t seconds);

// Sets the request's YEAR, MONTH and DAY to the local date of its now().
void SetTodayParams(PageRequest& request);

// One day of the week's chart.
struct PracticeDay {
  std::string date;    // YYYYMMDD (core::FormatDate8), as getDayScore takes it
  std::string label;   // "%d月%d日", month and day without leading zeros; UTF-8
  int count = 0;       // scored free-practice results of the day
  double average = 0;  // their average score; 0 without any
};

// Days 1 to 7 in that order: [6] is the day of now (day 7), [0] six days before (day 1). Day n
// is the local date of now - (7 - n) * 86400 seconds. Count and average stay 0 when
// getDayScore cannot read them (nobody logged in, no table, a database error).
std::array<PracticeDay, 7> PracticeWeek(core::RunningEngine& engine, int64_t now);

}  // namespace pages
