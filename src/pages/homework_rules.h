#pragma once
// The rules every homework page shares: which tasks of ovt_tasklist are open, finished or
// overdue, the learner's results of a task (ovt_resultlist), the units of a task's unitList,
// and the texts made of them (unit score, expected result count, task score). The list pages
// and the detail pages call them inside one rendering; stateless, any rendering thread.
//
// A list page, in outline:
//
//   request.readUser([&](sql::Handle db) {
//     const std::optional<std::vector<ListedTask>> tasks =
//         ListTasks(request, db, TaskSelection::kFinishedOrOverdue);
//     if (!tasks) return;                                    // no table, or no rows at all
//     for (const ListedTask& task : *tasks) {
//       const TaskResults results = LoadTaskResults(request, db, task.taskId);  // may throw
//       double sum = 0;
//       int count = 0;
//       for (const HomeworkUnit& unit : ReadUnitList(task.unitList).value_or(HomeworkUnits())) {
//         count += ExpectedResultCount(unit);
//         const std::string score = UnitScoreText(results, unit, sum);
//         ...
//       }
//       const std::string taskScore = TaskScoreText(task.taskClass, sum, count, "");
//     }
//   });
//
// Texts: the units' texts are UTF-8 as stored (a page converts each with PageRequest::text, or
// writes it into JSON as it is); the listed tasks' times are in the page's encoding; score
// texts are ASCII.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "db/database.h"

namespace pages {

class PageRequest;

// The name shown for a unit whose unitName or content is empty (UTF-8).
inline constexpr char kUnnamedUnit[] = "[未命名]";

// text, or kUnnamedUnit when it is empty.
std::string NamedOrUnnamed(const std::string& text);

// --- The current time.

// Now (PageRequest::now, one time for the whole rendering) on the scale of the stored 14-digit
// times: local calendar time read back as local time without daylight saving, as
// core::ParseDateTime14 reads the stored end times.
int64_t HomeworkNow(const PageRequest& request);

// --- Task classes.

enum class TaskClass {
  kNone,      // the end time is not a 14-character text: the task is listed nowhere
  kOpen,      // not submitted and the end time not passed (the end second itself is open)
  kFinished,  // submitted, whatever the end time
  kOverdue,   // not submitted and the end time passed
};

// The class of a task from its etime (in the page's encoding), its isSubmit flag and now
// (HomeworkNow). The start time never counts.
TaskClass ClassOfTask(const std::string& etime, bool isSubmit, int64_t now);

// The tasks a list page lists.
enum class TaskSelection {
  kOpen,               // rows with isSubmit 0 that are open (to-do and today lists)
  kFinishedOrOverdue,  // all rows that are finished or overdue (history, overdue, rework)
};

// One listed task of ovt_tasklist.
struct ListedTask {
  int taskId = 0;
  int rowNo = 0;  // its position among the listed tasks, from 1
  TaskClass taskClass = TaskClass::kNone;
  std::string ftime;     // start time through core::FormatDateTime14, page encoding
  std::string etime;     // end time, the same way
  std::string unitList;  // the unitList column as stored (UTF-8)
};

// The tasks of selection, newest row (_ID) first. None when ovt_tasklist is missing or its
// load gave no row; an empty list when rows were loaded but none is listed (the loop pages
// tell these apart). Throws sql::Exception (call it inside PageRequest::readUser).
std::optional<std::vector<ListedTask>> ListTasks(const PageRequest& request, sql::Handle db,
                                                 TaskSelection selection);

// --- Results of a task.

// The action a result or a lookup is for: 1 or 2 for the two actions of unit types 0 and 1,
// 0 for every other unit.
enum class UnitAction { kSingle = 0, kFirst = 1, kSecond = 2 };

// The learner's scores of one task by (unit id, unit type, action); the first result of a key
// counts, later ones are ignored.
class TaskResults {
 public:
  // Enters score under the key unless the key holds one already. An actionType other than
  // 0, 1 and 2 is entered as action 0.
  void add(int64_t unitId, int64_t unitType, int64_t actionType, double score);
  // The score of the key; none when there is no result.
  std::optional<double> find(int64_t unitId, int64_t unitType, UnitAction action) const;

 private:
  std::map<std::tuple<int64_t, int64_t, int>, double> scores_;
};

// The results of taskId: the rows of ovt_resultlist whose objId is taskId, in the order the
// database returns them. Empty when the table is missing. Throws sql::Exception (a table
// that cannot be read).
TaskResults LoadTaskResults(const PageRequest& request, sql::Handle db, int taskId);

// --- The unit list.

// One element of a unitList. A member that is missing or of another JSON type reads as 0 or
// the empty text (an element that is not an object reads as all of them). Texts are UTF-8.
struct HomeworkUnit {
  int unitId = 0;
  int unitType = 0;    // types 0 and 1 have two actions (1 and 2), every other type one
  int actionType = 0;  // types 0 and 1: 1 or 2 names one action, anything else both
  std::string unitName;
  std::string content;
  bool hasLessonNo = false;  // the element holds lessonNo as a text
  std::string lessonNo;
  std::string picurl;
  std::string zipFile;
};
using HomeworkUnits = std::vector<HomeworkUnit>;

// The units of a task's unitList as stored (UTF-8, parsed before any conversion), in array
// order. None when the text is empty, does not parse or is not an array; an empty list for
// "[]".
std::optional<HomeworkUnits> ReadUnitList(const std::string& storedUnitList);

// --- The unit score text.

// The score text of unit from results ("%.1f" of each score found, "0.0" for one not found);
// adds each score found to sum:
//   - a unit type other than 0 and 1: the action-0 score;
//   - types 0 and 1 with actionType 1 or 2: that action's score;
//   - types 0 and 1 with actionType 0: the action-1 text, four blanks, the action-2 text;
//   - types 0 and 1 with any other actionType: the empty text, nothing looked up.
std::string UnitScoreText(const TaskResults& results, const HomeworkUnit& unit, double& sum);

// --- The expected result count.

// The results unit asks for: 2 for types 0 and 1 unless their actionType is 1 or 2, else 1.
int ExpectedResultCount(const HomeworkUnit& unit);

// --- The task average and the task score text.

// sum / count; 0 when count is 0.
double TaskAverage(double sum, int count);
// A finished task's score: "-" when count is 0, else the average as "%.1f"; an overdue task's
// is overdueText (the page's own); empty for other classes.
std::string TaskScoreText(TaskClass taskClass, double sum, int count,
                          const std::string& overdueText);

}  // namespace pages
