#include "pages/homework_detail_pages.h"

#include <optional>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/homework_rules.h"

namespace pages {
namespace {

// The two detail pages.
enum class DetailPage {
  kPlain,     // a result counts only when it is of the action the unit asks for
  kBusiness,  // every result found counts; TASK_IS_SUBMIT is set
};

// What a unit asks for, from its unitType and actionType.
enum class UnitClass {
  kSingle,  // a unit type other than 0 and 1: action 0
  kFirst,   // types 0 and 1 with actionType 1: action 1
  kSecond,  // types 0 and 1 with actionType 2: action 2
  kBoth,    // types 0 and 1 with any other actionType: actions 1 and 2
};

UnitClass ClassOfUnit(const HomeworkUnit& unit) {
  if (unit.unitType != 0 && unit.unitType != 1) return UnitClass::kSingle;
  if (unit.actionType == 1) return UnitClass::kFirst;
  if (unit.actionType == 2) return UnitClass::kSecond;
  return UnitClass::kBoth;
}

// UNIT_ACTIONTYPE_STATUS: type 1 numbers its actions 3 and 4.
const char* ActionTypeStatus(const HomeworkUnit& unit, UnitClass unitClass) {
  const bool typeOne = unit.unitType == 1;
  switch (unitClass) {
    case UnitClass::kSingle:
      return "action_0";
    case UnitClass::kFirst:
      return typeOne ? "action_3" : "action_1";
    case UnitClass::kSecond:
      return typeOne ? "action_4" : "action_2";
    case UnitClass::kBoth:
      return typeOne ? "action_34" : "action_12";
  }
  return "";
}

// UNIT_DEFEN_STATUS before the results are looked at.
const char* DefenStatus(UnitClass unitClass) {
  switch (unitClass) {
    case UnitClass::kSingle:
      return "c0_defen";
    case UnitClass::kFirst:
      return "c1_defen";
    case UnitClass::kSecond:
      return "c2_defen";
    case UnitClass::kBoth:
      return "c12_defen";
  }
  return "";
}

// The picture of a unit without picurl; null for the types that have none.
const char* DefaultUnitPicture(int unitType) {
  switch (unitType) {
    case 0:
      return "images/muban_shu.png";
    case 1:
      return "images/muban_shu1.png";
    case 4:
      return "images/muban_shu4.png";
    case 5:
      return "images/muban_shu5.png";
    case 6:
      return "images/muban_shu6.png";
    case 10:
      return "images/muban_shu10.png";
    default:
      return nullptr;
  }
}

// True for an optional sign followed by decimal digits and nothing else: the only task ids
// that reach the statement, so that a query value can never change its shape.
bool IsWholeDecimal(const std::string& text) {
  size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (at == text.size()) return false;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

// A score as shown: "%.1f", or "完成" from 900 on (the mark of a unit done without a score).
std::string ShownScore(const PageRequest& request, double score) {
  return score < 900.0 ? core::FormatString("%.1f", score) : request.text("完成");
}

// The UNIT_INFO row of unit. Clears canSubmit when the unit lacks a result its class needs.
tmpl::Row UnitRow(const PageRequest& request, DetailPage page, const TaskResults& results,
                  const HomeworkUnit& unit, bool& canSubmit) {
  tmpl::Row row;
  row["HAS_LESSON_NO"] = unit.hasLessonNo;
  row["UNIT_ID"] = unit.unitId;
  row["UNIT_TYPE"] = unit.unitType;
  row["UNIT_NAME"] = request.text(NamedOrUnnamed(unit.unitName));
  row["CONTENT"] = request.text(unit.content);
  row["LESSON_NO"] = request.text(unit.lessonNo);
  if (!unit.picurl.empty()) {
    row["UNIT_PIC"] = request.text(unit.picurl);
  } else if (const char* picture = DefaultUnitPicture(unit.unitType)) {
    row["UNIT_PIC"] = picture;
  }
  row["UNIT_ZIPFILE"] = PackageDownloadAddress(request.text(unit.zipFile));
  row["UNIT_ZIP_STATUS"] = ZipFileStatus(unit.unitType, unit.unitId);

  const UnitClass unitClass = ClassOfUnit(unit);
  row["UNIT_ACTIONTYPE_STATUS"] = ActionTypeStatus(unit, unitClass);
  std::string defen = DefenStatus(unitClass);
  // A unit asking for one action takes only that action's result on the plain page; a unit
  // asking for both takes both on either page, or it could never be submitted.
  const bool anyAction = page == DetailPage::kBusiness || unitClass == UnitClass::kBoth;
  const auto lookup = [&](UnitAction action) -> std::optional<double> {
    if (!anyAction && unit.actionType != static_cast<int>(action)) return std::nullopt;
    return results.find(unit.unitId, unit.unitType, action);
  };
  std::string shown[3];
  bool present[3] = {false, false, false};
  if (const std::optional<double> score = lookup(UnitAction::kSingle)) {
    shown[0] = unit.unitType == 10 ? request.text("完成") : ShownScore(request, *score);
    present[0] = true;
  } else {
    for (const UnitAction action : {UnitAction::kFirst, UnitAction::kSecond}) {
      const int i = static_cast<int>(action);
      if (const std::optional<double> found = lookup(action)) {
        shown[i] = ShownScore(request, *found);
        present[i] = true;
      }
    }
    if (!present[1] && !present[2]) defen = "none_defen";
  }
  row["UNIT_DEFEN_STATUS"] = defen;
  row["UNIT_DISP_SCORE0"] = shown[0];
  row["UNIT_DISP_SCORE1"] = shown[1];
  row["UNIT_DISP_SCORE2"] = shown[2];

  switch (unitClass) {
    case UnitClass::kSingle:
      canSubmit = canSubmit && present[0];
      break;
    case UnitClass::kFirst:
      canSubmit = canSubmit && present[1];
      break;
    case UnitClass::kSecond:
      canSubmit = canSubmit && present[2];
      break;
    case UnitClass::kBoth:
      canSubmit = canSubmit && present[1] && present[2];
      break;
  }
  return row;
}

std::string RenderDetail(const PageModel& model, const std::string& query, DetailPage page) {
  PageRequest request(model, query);
  const std::string taskId = request.queryText("taskId");
  request.param("TASK_ID") = request.queryNumber("taskId");
  request.param("TASK_CANSUBMIT") = 1;
  request.param("EVAL_STATE") = request.engine().isRealTimeEvalMode() ? 0 : 1;
  bool found = false;
  // Any other taskId is a task that is not found; no statement runs for it.
  if (IsWholeDecimal(taskId)) {
    request.readUser([&](sql::Handle db) {
      sql::Table tasks(db, "ovt_tasklist", sql::kOvtTaskList);
      if (!tasks.exists()) return;
      tasks.open("taskId == " + taskId);
      const std::optional<PageRow> task = request.firstRow(tasks);
      if (!task) return;
      found = true;
      std::string remark = task->text("remark");
      core::XmlEscape(remark);
      request.param("TASK_FTIME") = core::FormatDateTime14(task->text("ftime"));
      request.param("TASK_ETIME") = core::FormatDateTime14(task->text("etime"));
      request.param("TASK_REMARK") = remark;
      request.param("TASK_SENDDAT") = task->stored("sendDat");
      if (page == DetailPage::kBusiness) request.param("TASK_IS_SUBMIT") = task->flag("isSubmit");
      // A failure here leaves the task's values set and UNIT_INFO unset.
      const TaskResults results = LoadTaskResults(request, db, task->int32("taskId"));
      tmpl::Rows rows;
      if (const std::optional<HomeworkUnits> units = ReadUnitList(task->stored("unitList"))) {
        bool canSubmit = true;
        for (const HomeworkUnit& unit : *units) {
          rows.push_back(UnitRow(request, page, results, unit, canSubmit));
        }
        if (!canSubmit) request.param("TASK_CANSUBMIT") = 0;
      }
      request.param("UNIT_INFO") = rows;
    });
  }
  if (!found) request.param("TASK_NORESULT") = "noresult";
  return request.output();
}

}  // namespace

std::string HomeworkDetailPage::render(const std::string& query) {
  return RenderDetail(*this, query, DetailPage::kPlain);
}

std::string HomeworkDetailBuzPage::render(const std::string& query) {
  return RenderDetail(*this, query, DetailPage::kBusiness);
}

}  // namespace pages
