/*
 * Writes one page of papers into ovt_evaluation. savePaperList takes the reply's "paperList" and,
 * inside SaveListPage, passes each element to WritePaperElement with testId 0. WritePaperElement
 * is also given a test's id from elsewhere. It reads the required members first and skips an
 * element lacking one. It then takes unitType from PaperUnitTypeOfGrade when the element has none,
 * and writes through the KeyedRows that PaperRows builds.
 */
#include "webapi/paper_list_request.h"

#include <utility>

#include "core/grades.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"

namespace webapi {

PaperListRequest::PaperListRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionPaperList, engine) {}

bool PaperListRequest::savePaperList() {
  const rapidjson::Value* list = pageList("paperList");
  // A refused reply or a missing array stops here, before any transaction is opened.
  if (list == nullptr) return false;
  return SaveListPage(engine(), nullptr, [list](const sql::Handle& handle) {
    sql::Table papers(handle, "ovt_evaluation", sql::kOvtEvaluation);
    // The keyed rows are built once per page, so later elements also match rows that earlier
    // elements of the same page wrote.
    sql::KeyedRows paperRows = PaperRows(papers);
    for (const rapidjson::Value& element : list->GetArray()) {
      WritePaperElement(paperRows, element, 0);
    }
  });
}

int PaperUnitTypeOfGrade(const std::string& gradeName) {
  const int grade = core::GradeOfName(gradeName);
  // The thresholds apply to the grade number: 10 and above gives 93, 7 to 9 gives 92, and anything
  // lower, or an unknown name, gives 91.
  if (grade >= 10) return 93;  // 高一 to 高三
  if (grade >= 7) return 92;   // 七年级 to 九年级
  return 91;
}

sql::KeyedRows PaperRows(sql::Table& papers) {
  return sql::KeyedRows(papers, {{"testId", true}, {"paperId"}});
}

bool WritePaperElement(sql::KeyedRows& papers, const rapidjson::Value& element, int64_t testId) {
  ElementReader paper(element);
  const int64_t paperId = paper.integer("paperId");
  const std::string paperName = paper.text("paperName");
  const std::string gradeName = paper.text("gradeName");
  const std::string zipFile = paper.text("zipFile");
  // The four required members are all read before one complete() check; the optional ones come
  // after it.
  if (!paper.complete()) return false;
  const int64_t unitType = paper.integer("unitType", PaperUnitTypeOfGrade(gradeName));
  const std::string content = paper.text("content", "");
  const bool isDel = paper.boolean("isDel", false);

  // testId 0 also matches a null testId (the rows of free papers).
  WriteRow(papers, {testId, paperId}, false, [&](sql::Record& row, bool inserting) {
    // paperId is set only on insert. testId is always written, so a matched null testId becomes 0.
    if (inserting) row.setInteger("paperId", paperId);
    row.setInteger("unitType", unitType);
    row.setString("paperName", core::AnsiToUtf8(paperName));
    row.setString("content", core::AnsiToUtf8(content));
    row.setString("gradeName", core::AnsiToUtf8(gradeName));
    row.setString("zipFile", core::AnsiToUtf8(zipFile));
    row.setBool("isDel", isDel);
    row.setInteger("testId", testId);
  });
  return true;
}

}  // namespace webapi
