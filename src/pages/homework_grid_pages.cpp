#include "pages/homework_grid_pages.h"

#include <optional>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "pages/base/page_request.h"
#include "pages/homework_rules.h"

namespace pages {
namespace {

// The members of the two grids, which differ after unitName.
enum class GridLayout { kTodo, kHistory };

// One element of GRID_DATAS: a task, or one of the units that follow it. Texts are UTF-8.
struct GridElement {
  int taskId = 0;
  int parent = -1;  // the index of the task's element; -1 for a task
  std::string rowNo;
  std::string ftime;
  std::string etime;
  std::string content;
  std::string unitName;
  std::string unitScore;                 // history only
  std::string taskRemark;                // history only
  std::optional<std::string> taskScore;  // history: a task's, once all its units are read
};

using Grid = std::vector<GridElement>;

// The element of a listed task; its texts converted to UTF-8 for the JSON.
GridElement TaskElement(const PageRequest& request, const ListedTask& task) {
  GridElement element;
  element.taskId = task.taskId;
  element.rowNo = std::to_string(task.rowNo);
  element.ftime = request.utf8(task.ftime);
  element.etime = request.utf8(task.etime);
  return element;
}

GridElement UnitElement(const HomeworkUnit& unit, int taskId, int parent) {
  GridElement element;
  element.taskId = taskId;
  element.parent = parent;
  element.content = NamedOrUnnamed(unit.content);
  element.unitName = NamedOrUnnamed(unit.unitName);
  return element;
}

// GRID_DATAS: written from the UTF-8 texts and converted whole.
std::string GridJson(const Grid& grid, GridLayout layout) {
  core::AnsiJsonText json;
  rapidjson::Writer<rapidjson::StringBuffer>& writer = json.writer();
  writer.StartArray();
  for (size_t i = 0; i < grid.size(); ++i) {
    const GridElement& element = grid[i];
    const bool isTask = element.parent < 0;
    writer.StartObject();
    writer.Key("id");
    json.string(std::to_string(i + 1));
    writer.Key("taskId");
    writer.Int(element.taskId);
    writer.Key("indent");
    writer.Int(isTask ? 0 : 1);
    writer.Key("parent");
    if (isTask) {
      writer.Null();
    } else {
      writer.Int(element.parent);
    }
    writer.Key("rowNo");
    json.string(element.rowNo);
    writer.Key("ftime");
    json.string(element.ftime);
    writer.Key("etime");
    json.string(element.etime);
    writer.Key("content");
    json.string(element.content);
    writer.Key("unitName");
    json.string(element.unitName);
    if (layout == GridLayout::kTodo) {
      writer.Key("detail");
      json.string(isTask ? "详情" : "");
    } else {
      writer.Key("unitScore");
      json.string(element.unitScore);
      // A task's score comes last: it is known only after its units.
      if (isTask) {
        writer.Key("taskRemark");
        json.string(element.taskRemark);
        if (element.taskScore) {
          writer.Key("taskScore");
          json.string(*element.taskScore);
        }
      } else {
        writer.Key("taskScore");
        json.string("");
        writer.Key("taskRemark");
        json.string("");
      }
    }
    writer.EndObject();
  }
  writer.EndArray();
  return json.ansi();
}

}  // namespace

std::string TodoHomeworkListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  Grid grid;
  int firstTaskId = 0;
  request.readUser([&](sql::Handle db) {
    const auto tasks = ListTasks(request, db, TaskSelection::kOpen);
    if (!tasks) return;
    for (const ListedTask& task : *tasks) {
      if (task.rowNo == 1) firstTaskId = task.taskId;
      const int parent = static_cast<int>(grid.size());
      grid.push_back(TaskElement(request, task));
      for (const HomeworkUnit& unit : ReadUnitList(task.unitList).value_or(HomeworkUnits())) {
        grid.push_back(UnitElement(unit, task.taskId, parent));
      }
    }
  });
  request.param("TASKID_0") = firstTaskId;
  request.param("GRID_DATAS") = GridJson(grid, GridLayout::kTodo);
  return request.output();
}

std::string HistoryHomeworkListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  Grid grid;
  // A failed read keeps the elements made before it; the task being read then lacks its units
  // and its score.
  request.readUser([&](sql::Handle db) {
    const auto tasks = ListTasks(request, db, TaskSelection::kFinishedOrOverdue);
    if (!tasks) return;
    for (const ListedTask& task : *tasks) {
      std::string remark = request.ansiText(request.engine().getTaskRemark(task.taskId));
      core::XmlEscape(remark);
      const size_t taskIndex = grid.size();
      grid.push_back(TaskElement(request, task));
      grid.back().taskRemark = request.utf8(remark);

      const TaskResults results = LoadTaskResults(request, db, task.taskId);
      double sum = 0.0;
      int count = 0;
      for (const HomeworkUnit& unit : ReadUnitList(task.unitList).value_or(HomeworkUnits())) {
        count += ExpectedResultCount(unit);
        GridElement element = UnitElement(unit, task.taskId, static_cast<int>(taskIndex));
        element.unitScore = UnitScoreText(results, unit, sum);
        grid.push_back(std::move(element));
      }
      grid[taskIndex].taskScore = TaskScoreText(task.taskClass, sum, count, "补做");
    }
  });
  request.param("GRID_DATAS") = GridJson(grid, GridLayout::kHistory);
  return request.output();
}

}  // namespace pages
