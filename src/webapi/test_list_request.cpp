/*
 * Stores one page of scheduled tests and their papers in one SaveListPage call. Each complete
 * "taskList" element is written to ovt_testTimeInfo through KeyedRows keyed by testId. Every entry
 * of its "paperList" then goes to ovt_evaluation through WritePaperElement with that testId. Both
 * keyed row sets are built once per page and shared by all elements.
 */
#include "webapi/test_list_request.h"

#include <cstdint>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"
#include "webapi/paper_list_request.h"

namespace webapi {

TestListRequest::TestListRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionTestList, engine) {}

bool TestListRequest::saveTestList() {
  const rapidjson::Value* list = pageList("taskList");
  if (list == nullptr) return false;
  return SaveListPage(engine(), nullptr, [list](const sql::Handle& handle) {
    sql::Table tests(handle, "ovt_testTimeInfo", sql::kOvtTestTimeInfo);
    sql::Table papers(handle, "ovt_evaluation", sql::kOvtEvaluation);
    sql::KeyedRows testsById(tests, {{"testId"}});
    sql::KeyedRows paperRows = PaperRows(papers);
    for (const rapidjson::Value& element : list->GetArray()) {
      ElementReader test(element);
      const int64_t testId = test.integer("testId");
      const std::string ftime = test.text("ftime");
      const std::string etime = test.text("etime");
      const std::string remark = test.text("remark");
      const std::string sendDat = test.text("sendDat");
      const int64_t testLong = test.integer("testLong");
      const int64_t showResult = test.integer("showResult");
      const rapidjson::Value& paperList = test.array("paperList");
      // paperList is taken before the check but walked only after it, so an element lacking
      // paperList or any other required member writes neither its test nor its papers.
      if (!test.complete()) continue;
      // testType is read after complete() with default 0, so its absence never skips the test.
      const int64_t testType = test.integer("testType", 0);
      WriteRow(testsById, {testId}, false, [&](sql::Record& row, bool inserting) {
        if (inserting) row.setInteger("testId", testId);
        row.setString("ftime", core::AnsiToUtf8(ftime));
        row.setString("etime", core::AnsiToUtf8(etime));
        row.setString("remark", core::AnsiToUtf8(remark));
        row.setString("sendDat", core::AnsiToUtf8(sendDat));
        row.setInteger("testLong", testLong);
        // isDel is cleared on every write, so a test listed again after being marked deleted
        // becomes live.
        row.setBool("isDel", false);
        row.setInteger("testType", testType);
        row.setInteger("showResult", showResult);
      });
      for (const rapidjson::Value& paper : paperList.GetArray()) {
        WritePaperElement(paperRows, paper, testId);
      }
    }
  });
}

}  // namespace webapi
