/*
 * Fills the after-login home page from engine calls: today's date, the task counts and the session
 * key. It also sets each practice day's average and label, the week's result count and best daily
 * average, and whether a scheduled test is open.
 */
#include "pages/home_pages.h"

#include <array>

#include "core/running_engine.h"
#include "core/text.h"
#include "pages/base/page_request.h"
#include "pages/base/practice_week.h"

namespace pages {

std::string MainAfterLoginPage::render(const std::string& query) {
  PageRequest request(*this, query);
  core::RunningEngine& engine = request.engine();
  SetTodayParams(request);

  int todo = 0;
  int unfinished = 0;
  engine.getTaskCounts(todo, unfinished);
  request.param("TODO_NUM") = todo;
  request.param("UNFINISH_NUM") = unfinished;
  request.param("SESSION_KEY") = engine.getSessionKey();

  const std::array<PracticeDay, 7> week = PracticeWeek(engine, request.now());
  int total = 0;
  // The best day, not the mean of the days; a day without results (average 0) never wins.
  double best = 0.0;
  // week[0] is the oldest day and becomes DAY1. Going from 7 down changes no result, as neither
  // the total nor the best depends on order.
  for (int n = 7; n >= 1; --n) {
    const PracticeDay& day = week[n - 1];
    total += day.count;
    if (day.average > best) best = day.average;
    request.param(core::FormatString("DAY%d_SCORE", n)) = core::FormatString("%.1f", day.average);
    request.param(core::FormatString("DAY%d_DATE", n)) = request.text(day.label);
  }
  request.param("CJFX_NUM") = total;
  request.param("CJFX_SCORE") = core::FormatString("%.1f", best);
  request.param("HAS_TRAIN_RECORD") = total > 0;
  request.param("HAS_EXAMINATION") = engine.checkHasQytk() > 0;
  return request.output();
}

}  // namespace pages
