/*
 * Renders the reading practice pages from a query. The outer frames only copy query texts into the
 * template, adding the playlists or the clause id according to the frame. The two inner frames
 * first set each variable they print to a default, then read the unit's list.xml. They return
 * early, keeping those defaults, when the list cannot be read, and otherwise fill in the names and
 * either the clause rows or one chosen clause through reading_clauses. RenderReadingUnit also sets
 * the lesson navigation and the task's send flag, and it looks up a stored result only when objId
 * is above 0.
 */
#include "pages/training/reading_pages.h"

#include <optional>

#include "core/files.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/base/playlists.h"
#include "pages/base/query_readers.h"
#include "pages/base/record_time.h"
#include "pages/base/stored_results.h"
#include "pages/base/unit_package_paths.h"
#include "pages/training/reading_clauses.h"

namespace pages {
namespace {

// The unit type of reading units, whose neighbours a reading or recitation page offers.
constexpr int kReadingUnitType = 1;

// EVAL_STATE depends both on the query and on whether the engine is in real-time evaluation mode.
void SetEvalState(PageRequest& request) {
  request.param("EVAL_STATE") = EvalState(request.query(), request.engine().isRealTimeEvalMode());
}

// The reading list of the unit; none without the package root or a readable list.xml.
std::optional<core::ReadingList> UnitReadingList(PageRequest& request, int unitType, int unitId) {
  // The package root under the program folder is checked first; when it is missing, the list is
  // not read at all.
  if (!core::IsDirectory(core::UnitZipRoot(request.engine().getProgramFolder()))) {
    return std::nullopt;
  }
  // The list is read from the unit's package folder, which is built from the parsed type and id.
  return core::ReadReadingList(UnitPackageFolder(unitType, unitId));
}

}  // namespace

void SetUnitQueryTexts(PageRequest& request) {
  // These values are the query texts as given, not parsed numbers, so an absent key leaves an
  // empty string.
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  request.param("OBJ_ID") = request.queryText("objId");
  request.param("BOOK_TYPE") = request.queryText("bookType");
  request.param("BOOK_ID") = request.queryText("bookId");
  request.param("LESSON_ID") = request.queryText("lessonId");
}

std::string RenderPracticeFrame(const PageModel& page, const std::string& query,
                                PracticeFrame frame) {
  PageRequest request(page, query);
  SetEvalState(request);
  request.param("_CALLER_") = request.queryText("caller");
  SetUnitQueryTexts(request);
  // kPlain adds neither the clause id nor the playlists.
  if (frame == PracticeFrame::kClause) request.param("CLAUSE_ID") = request.queryText("cId");
  if (frame == PracticeFrame::kPlaylists) SetPlaylistInfo(request);
  return request.output();
}

std::string RenderReadingUnit(const PageModel& page, const std::string& query, int actionType,
                              double recordFactor) {
  PageRequest request(page, query);
  // The parsed numbers drive the reads, while SetUnitQueryTexts below shows the texts exactly as
  // they appear in the address.
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  const int objId = request.queryNumber("objId");
  request.param("SHOW_ANIMAL") = ShowAnimal(request.engine().getCurUserGradeName());
  SetEvalState(request);
  SetUnitQueryTexts(request);

  // Passing the reading unit type means that only reading units of the lesson are offered as
  // neighbours.
  SetUnitNavigation(request, kReadingUnitType);
  request.param("OBJ_UNIT_SENDWAV") = TaskSendFlag(request, objId);
  std::optional<StoredResult> result;
  // Only a homework task (objId above 0) has a stored result. Free practice keeps the score at 0
  // and the uuid empty, even when a matching result is stored.
  if (objId > 0) result = FindStoredResult(request, objId, unitId, unitType, actionType);
  request.param("RESULT_SCORE") = result ? result->fraction : 0.0;
  request.param("RESULT_UUID") = result ? result->resultUuid : std::string();

  // The defaults are set before the list is read so that the early return below still prints every
  // variable, with LIST_XMLDATA "{}" and RECORD_TIME kMinRecordTime.
  request.param("LESSON_NO") = "";
  request.param("UNIT_NAME") = "";
  request.param("DISP_TITLE") = "";
  request.param("LIST_XMLDATA") = "{}";
  request.param("RECORD_TIME") = kMinRecordTime;
  const std::optional<core::ReadingList> list = UnitReadingList(request, unitType, unitId);
  if (!list) return request.output();
  // The lesson and unit names go out as list.xml holds them.
  request.param("LESSON_NO") = list->lessonNo;
  request.param("UNIT_NAME") = list->unitName;
  // For lesson "L1" and unit "Unit A", the title is "L1 [Unit A]".
  request.param("DISP_TITLE") = list->lessonNo + " [" + list->unitName + "]";
  // The folder is where the audio and the exercise are read from. The address, built with an empty
  // file name, is the prefix the script gets, such as "../unit_zip_dl/1/12/".
  const ReadingClauseList clauses =
      ListReadingClauses(request, UnitPackageFolder(unitType, unitId),
                         UnitPackageAddress(unitType, unitId, ""), *list, unitId, recordFactor);
  request.param("RECORD_TIME") = clauses.recordTime;
  request.param("LIST_XMLDATA") = clauses.listData;
  request.param("CLAUSE_INFO") = clauses.rows;
  return request.output();
}

std::string ReadingPage::render(const std::string& query) {
  return RenderPracticeFrame(*this, query, PracticeFrame::kPlaylists);
}

std::string ReadingLevel2Page::render(const std::string& query) {
  return RenderPracticeFrame(*this, query, PracticeFrame::kClause);
}

std::string ReadingIfmPage::render(const std::string& query) {
  // A reading page: stored results of actionType 1, with the last item's audio stretched by 1.5.
  return RenderReadingUnit(*this, query, 1, 1.5);
}

std::string ReadingLevel2IfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  request.param("SHOW_ANIMAL") = ShowAnimal(request.engine().getCurUserGradeName());
  SetEvalState(request);
  // Only UNIT_ID and UNIT_TYPE are set here, without SetUnitQueryTexts: this page prints no book,
  // lesson or objId.
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  // This query text remains when no item has that id, so a cId of 9 still shows CLAUSE_ID 9, with
  // no content.
  request.param("CLAUSE_ID") = request.queryText("cId");
  // "go_hidden" and -1 hide both neighbours unless the walk below finds them.
  request.param("PRE_GO_HIDDEN") = "go_hidden";
  request.param("PRE_GO_CLAUSEID") = -1;
  request.param("NEXT_GO_HIDDEN") = "go_hidden";
  request.param("NEXT_GO_CLAUSEID") = -1;
  request.param("RECORD_TIME") = kMinRecordTime;
  request.param("LESSON_NO") = "";
  request.param("UNIT_NAME") = "";
  const std::optional<core::ReadingList> list = UnitReadingList(request, unitType, unitId);
  if (!list) return request.output();
  request.param("LESSON_NO") = list->lessonNo;
  request.param("UNIT_NAME") = list->unitName;
  const ReadingClauseChoice clause = ChooseReadingClause(
      request, UnitPackageFolder(unitType, unitId), UnitPackageAddress(unitType, unitId, ""), *list,
      request.queryNumber("cId"));
  // These steps set the same variables as SetReadingClauseChoice would for this choice.
  if (clause.found) {
    request.param("CLAUSE_ID") = clause.clauseId;
    request.param("CLAUSE_CONTENT") = clause.content;
    request.param("CLAUSE_PLAYURL") = clause.playUrl;
    request.param("XML_DATA") = list->data;
    request.param("RECORD_TIME") = clause.recordTime;
  }
  if (clause.previous >= 0) {
    request.param("PRE_GO_HIDDEN") = "";
    request.param("PRE_GO_CLAUSEID") = clause.previous;
  }
  if (clause.next >= 0) {
    request.param("NEXT_GO_HIDDEN") = "";
    request.param("NEXT_GO_CLAUSEID") = clause.next;
  }
  return request.output();
}

}  // namespace pages
