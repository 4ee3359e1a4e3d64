/*
 * Renders two pages from templates. RightResultPage sets today's date, a seven-day practice chart
 * built from PracticeWeek, and a loop of scored results read from the user database, with unit
 * names and content taken from the engine. MainCenterPage only passes on the engine's session key.
 * Both build one PageRequest and return its output.
 */
#include "pages/result_overview_pages.h"

#include <array>
#include <utility>

#include "core/running_engine.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/practice_week.h"

namespace pages {
namespace {

// The label appended to a unit name for what was practised (UTF-8); other pairs get none.
struct ExerciseLabel {
  int unitType;
  int actionType;
  const char* label;
};
constexpr ExerciseLabel kExerciseLabels[] = {
    {0, 1, "[单词听说]"}, {0, 2, "[单词听写]"}, {0, 3, "[单词音标]"},
    {1, 1, "[课文朗读]"}, {1, 2, "[课文背诵]"},
};

// This is a linear scan of the table. Any pair not in the table yields "", so the unit name is
// shown bare. For example, unitType 0 with actionType 4 has no label.
const char* LabelOf(int unitType, int actionType) {
  for (const ExerciseLabel& entry : kExerciseLabels) {
    if (entry.unitType == unitType && entry.actionType == actionType) return entry.label;
  }
  return "";
}

// Unit types whose catalogues may give no content text: their name stands in for it.
bool ShowsNameAsContent(int unitType) {
  return unitType == 13 || unitType == 91 || unitType == 92 || unitType == 93;
}

}  // namespace

std::string RightResultPage::render(const std::string& query) {
  PageRequest request(*this, query);
  core::RunningEngine& engine = request.engine();

  SetTodayParams(request);

  const std::array<PracticeDay, 7> week = PracticeWeek(engine, request.now());
  int total = 0;
  // DAY n takes week[n - 1], so DAY7 is the newest day and DAY1 the oldest. With now at
  // 2024-03-02, DAY7 is 3月2日 and DAY1 is 2月25日.
  for (int n = 7; n >= 1; --n) {
    const PracticeDay& day = week[n - 1];
    total += day.count;
    request.param(core::FormatString("DAY%d_NUM", n)) = day.count;
    request.param(core::FormatString("DAY%d_SCORE", n)) = core::FormatString("%.1f", day.average);
    request.param(core::FormatString("DAY%d_DATE", n)) = request.text(day.label);
  }
  // A bool is printed as "1" or "0". It is true when any of the seven days has a count.
  request.param("HAS_TRAIN_RECORD") = total > 0;

  request.readUser([&](sql::Handle db) {
    sql::Table results(db, "ovt_resultlist", sql::kOvtResultList);
    // Without the table the callback ends before RESULT_INFO is set, and the chart params stay as
    // set above.
    if (!results.exists()) return;
    // Rows with a nonzero objId or a fraction of zero or below are skipped. The list is newest
    // first and capped at 2000 rows.
    results.query(
        "select * from ovt_resultlist where objId == 0 AND fraction > 0 order by taskTime DESC "
        "limit 2000");
    tmpl::Rows rows;
    for (const PageRow& row : request.rows(results)) {
      const int unitType = row.int32("type");
      std::string unitName;
      std::string content;
      // For a unit the engine does not know, both name and content stay empty. A label may still
      // follow.
      engine.getUnitInfo(row.int32("unitId"), unitType, unitName, content);
      // The label is appended before the content fallback below, so the fallback copies the
      // labelled name.
      unitName =
          request.ansiText(unitName) + request.text(LabelOf(unitType, row.int32("actionType")));
      content = request.ansiText(content);
      if (ShowsNameAsContent(unitType) && content.empty()) content = unitName;

      tmpl::Row cells;
      // Numbering is 1-based from the row's position in the result.
      cells["RESULT_NO"] = row.index() + 1;
      cells["RESULT_CONTENT"] = content;
      cells["RESULT_UNIT"] = unitName;
      // Turns "20240302101500" into "2024-03-02 10:15".
      cells["RESULT_DATE"] = core::FormatDateTime14(row.text("taskTime"));
      // A real is printed with six significant digits, so 33.3333333 shows as "33.3333".
      cells["RESULT_SCORE"] = row.real("fraction");
      rows.push_back(std::move(cells));
    }
    // Only a whole list is shown: a failure part-way leaves it unset.
    request.param("RESULT_INFO") = rows;
  });
  return request.output();
}

std::string MainCenterPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("SESSION_KEY") = request.engine().getSessionKey();
  return request.output();
}

}  // namespace pages
