/*
 * Implements the shared homework rules. ListTasks reads ovt_tasklist newest first, classes each
 * row with ClassOfTask against HomeworkNow, and numbers the rows it keeps. LoadTaskResults fills a
 * TaskResults map from ovt_resultlist. ReadUnitList parses a task's unitList into units. For each
 * unit, UnitScoreText builds the score text and adds found scores to a running sum, while
 * ExpectedResultCount gives the count. TaskScoreText then turns that sum and count into the task's
 * score text.
 */
#include "pages/homework_rules.h"

#include <rapidjson/document.h>

#include "core/json_text.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"

namespace pages {
namespace {

// Unit types 0 and 1 are practised in two actions; every other type in one.
bool HasTwoActions(int unitType) { return unitType == 0 || unitType == 1; }

// The score of (unit, action) as "%.1f", added to sum; "0.0" when there is none.
std::string LookupText(const TaskResults& results, const HomeworkUnit& unit, UnitAction action,
                       double& sum) {
  // The key includes the unit type, so a result stored under a different type does not match.
  const std::optional<double> score = results.find(unit.unitId, unit.unitType, action);
  // A missing result shows "0.0" and adds nothing to sum, while the count still includes it.
  if (!score) return "0.0";
  sum += *score;
  return core::FormatString("%.1f", *score);
}

// Only lessonNo keeps whether it was read, as hasLessonNo; every other member is left at its
// default when it cannot be read.
HomeworkUnit ReadUnit(const rapidjson::Value& element) {
  HomeworkUnit unit;
  core::ReadIntMember(element, "unitId", unit.unitId);
  core::ReadIntMember(element, "unitType", unit.unitType);
  core::ReadIntMember(element, "actionType", unit.actionType);
  core::ReadUtf8Member(element, "unitName", unit.unitName);
  core::ReadUtf8Member(element, "content", unit.content);
  unit.hasLessonNo = core::ReadUtf8Member(element, "lessonNo", unit.lessonNo);
  core::ReadUtf8Member(element, "picurl", unit.picurl);
  core::ReadUtf8Member(element, "zipFile", unit.zipFile);
  return unit;
}

}  // namespace

std::string NamedOrUnnamed(const std::string& text) {
  return text.empty() ? std::string(kUnnamedUnit) : text;
}

int64_t HomeworkNow(const PageRequest& request) {
  // Stored times are read as local time without daylight saving; a clock read the same way
  // compares with them second for second in every season.
  int64_t now = request.now();
  // Formats now as a local 14-digit text and parses it back, so it lands on the same scale as the
  // parsed end times.
  core::ParseDateTime14(core::LocalDateTime14(now), now);
  return now;
}

TaskClass ClassOfTask(const std::string& etime, bool isSubmit, int64_t now) {
  int64_t end = 0;
  // The end time is checked before isSubmit, so a submitted task with an unreadable etime is
  // listed nowhere.
  if (!core::ParseDateTime14(etime, end)) return TaskClass::kNone;
  if (isSubmit) return TaskClass::kFinished;
  // An end time equal to now counts as open; one second earlier counts as overdue.
  return end - now >= 0 ? TaskClass::kOpen : TaskClass::kOverdue;
}

std::optional<std::vector<ListedTask>> ListTasks(const PageRequest& request, sql::Handle db,
                                                 TaskSelection selection) {
  sql::Table tasks(db, "ovt_tasklist", sql::kOvtTaskList);
  if (!tasks.exists()) return std::nullopt;
  const bool open = selection == TaskSelection::kOpen;
  // For the open selection the SQL filter drops submitted rows early; ClassOfTask still checks the
  // end time.
  tasks.open(open ? "isSubmit == 0" : "", " _ID DESC");
  // When no row loads the result is none. Rows that load but are all skipped by the loop give an
  // empty list instead.
  if (tasks.recordCount() == 0) return std::nullopt;
  const int64_t now = HomeworkNow(request);
  std::vector<ListedTask> listed;
  for (const PageRow& row : request.rows(tasks)) {
    const std::string etime = row.text("etime");
    const TaskClass taskClass = ClassOfTask(etime, row.flag("isSubmit"), now);
    const bool wanted = open
                            ? taskClass == TaskClass::kOpen
                            : taskClass == TaskClass::kFinished || taskClass == TaskClass::kOverdue;
    if (!wanted) continue;
    ListedTask task;
    task.taskId = row.int32("taskId");
    // rowNo counts only the rows that are kept, so skipped rows leave no gaps.
    task.rowNo = static_cast<int>(listed.size()) + 1;
    task.taskClass = taskClass;
    task.ftime = core::FormatDateTime14(row.text("ftime"));
    task.etime = core::FormatDateTime14(etime);
    task.unitList = row.stored("unitList");
    listed.push_back(std::move(task));
  }
  return listed;
}

void TaskResults::add(int64_t unitId, int64_t unitType, int64_t actionType, double score) {
  // An out-of-range actionType such as 7 is stored as action 0.
  const int action = actionType >= 0 && actionType <= 2 ? static_cast<int>(actionType) : 0;
  // emplace leaves an existing key untouched, so the first score of a duplicate key is the one
  // kept.
  scores_.emplace(std::make_tuple(unitId, unitType, action), score);
}

std::optional<double> TaskResults::find(int64_t unitId, int64_t unitType, UnitAction action) const {
  const auto it = scores_.find(std::make_tuple(unitId, unitType, static_cast<int>(action)));
  if (it == scores_.end()) return std::nullopt;
  return it->second;
}

TaskResults LoadTaskResults(const PageRequest& request, sql::Handle db, int taskId) {
  TaskResults results;
  sql::Table rows(db, "ovt_resultlist", sql::kOvtResultList);
  if (!rows.exists()) return results;
  rows.open("objId == " + std::to_string(taskId));
  for (const PageRow& row : request.rows(rows)) {
    results.add(row.integer("unitId"), row.integer("type"), row.integer("actionType"),
                row.real("fraction"));
  }
  return results;
}

std::optional<HomeworkUnits> ReadUnitList(const std::string& storedUnitList) {
  // An empty text returns none without being parsed.
  if (storedUnitList.empty()) return std::nullopt;
  rapidjson::Document document;
  if (!core::ParseStoredArray(storedUnitList, document)) return std::nullopt;
  HomeworkUnits units;
  units.reserve(document.Size());
  for (const rapidjson::Value& element : document.GetArray()) units.push_back(ReadUnit(element));
  return units;
}

std::string UnitScoreText(const TaskResults& results, const HomeworkUnit& unit, double& sum) {
  // Types other than 0 and 1 look up action 0 whatever their actionType is.
  if (!HasTwoActions(unit.unitType)) return LookupText(results, unit, UnitAction::kSingle, sum);
  switch (unit.actionType) {
    case 1:
      return LookupText(results, unit, UnitAction::kFirst, sum);
    case 2:
      return LookupText(results, unit, UnitAction::kSecond, sum);
    case 0: {
      std::string text = LookupText(results, unit, UnitAction::kFirst, sum);
      // The action-1 score is added to sum before the action-2 score. With 80 and 90.5 the text is
      // "80.0    90.5".
      return text + "    " + LookupText(results, unit, UnitAction::kSecond, sum);
    }
    default:
      // Nothing is looked up, so sum is unchanged.
      return std::string();
  }
}

int ExpectedResultCount(const HomeworkUnit& unit) {
  if (!HasTwoActions(unit.unitType)) return 1;
  // Type 0 with actionType 0 gives 2; type 5 gives 1 whatever its actionType.
  return unit.actionType == 1 || unit.actionType == 2 ? 1 : 2;
}

double TaskAverage(double sum, int count) { return count > 0 ? sum / count : 0.0; }

std::string TaskScoreText(TaskClass taskClass, double sum, int count,
                          const std::string& overdueText) {
  switch (taskClass) {
    case TaskClass::kFinished:
      // 230.5 over 3 prints as "76.8"; a count of 0 prints "-" rather than an average.
      return count == 0 ? std::string("-") : core::FormatString("%.1f", TaskAverage(sum, count));
    case TaskClass::kOverdue:
      // The sum is ignored here, and the caller's text is returned as it is.
      return overdueText;
    default:
      return std::string();
  }
}

}  // namespace pages
