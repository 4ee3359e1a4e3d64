#pragma once
// The frame of the homework page tests: user 7's database with tasks, remarks and results
// added row by row, the clock fixed at kHomeworkNow, and readers of what the probe templates
// print. Test thread only.

#include <optional>
#include <string>
#include <vector>

#include "db/sql_text.h"
#include "tests/support/page_fixture.h"

namespace pages {

// The pinned clock, and the end times around it.
inline constexpr char kHomeworkNow[] = "20240310120000";
inline constexpr char kEndsNow[] = "20240310120000";
inline constexpr char kEndedASecondAgo[] = "20240310115959";
inline constexpr char kEndsTomorrow[] = "20240311120000";

// One element of a unitList (UTF-8); members given as JSON texts, so that a test can leave one
// out or give it another type.
inline std::string UnitJson(int unitId, int unitType, int actionType, const std::string& unitName,
                            const std::string& content) {
  return "{\"unitId\":" + std::to_string(unitId) + ",\"unitType\":" + std::to_string(unitType) +
         ",\"actionType\":" + std::to_string(actionType) + ",\"unitName\":\"" + unitName +
         "\",\"content\":\"" + content + "\"}";
}

// A unitList of the elements.
inline std::string UnitListJson(const std::vector<std::string>& units) {
  std::string text = "[";
  for (const std::string& unit : units) text += (text.size() > 1 ? "," : "") + unit;
  return text + "]";
}

class HomeworkPageFixture : public testsupport::PageFixture {
 protected:
  void SetUp() override {
    openUserDatabase(7);
    setNow(kHomeworkNow);
  }

  // Adds a task; each later task gets a higher _ID.
  void addTask(int taskId, const std::string& etime, bool submitted,
               const std::string& unitList = "[]", const std::string& ftime = "20240301083000") {
    seed("insert into ovt_tasklist (taskId, ftime, etime, unitList, isSubmit) values (" +
         std::to_string(taskId) + ", " + sql::SqlTextLiteral(ftime) + ", " +
         sql::SqlTextLiteral(etime) + ", " + sql::SqlTextLiteral(unitList) + ", " +
         (submitted ? "1" : "0") + ")");
  }
  void addResult(int taskId, int unitId, int type, int actionType, double fraction) {
    seed(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) values ('r', " +
        std::to_string(taskId) + ", " + std::to_string(unitId) + ", " + std::to_string(type) +
        ", " + std::to_string(actionType) + ", " + std::to_string(fraction) +
        ", '20240305100000', 0, 1, 0, 0)");
  }
  void addRemark(int taskId, const std::string& content) {
    seed("insert into ovt_taskremark (taskId, content) values (" + std::to_string(taskId) + ", " +
         sql::SqlTextLiteral(content) + ")");
  }
};

// The value a probe printed for name ("NAME=[value]\n"), searched from the start of text or a
// line; none when it printed nothing (unset).
inline std::optional<std::string> ProbeValue(const std::string& text, const std::string& name) {
  const std::string lined = "\n" + text;
  const std::string opening = "\n" + name + "=[";
  const size_t start = lined.find(opening);
  if (start == std::string::npos) return std::nullopt;
  const size_t from = start + opening.size();
  return lined.substr(from, lined.find("]\n", from) - from);
}

// The rows a probe printed for the loop name ("NAME{cells}\n"), each as the text of its cells.
inline std::vector<std::string> ProbeRows(const std::string& text, const std::string& name) {
  std::vector<std::string> rows;
  const std::string opening = name + "{";
  for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
    at += opening.size();
    const size_t end = text.find("}\n", at);
    rows.push_back(text.substr(at, end - at));
  }
  return rows;
}

using testsupport::Ansi;

}  // namespace pages
