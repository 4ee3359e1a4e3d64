/*
 * Renders the four listen-and-say pages from a query string. The outer frame and the unit page
 * hand off to shared training helpers. The two level-2 pages build a PageRequest, fill named
 * template parameters from the query and the running engine, and return request.output() once
 * every parameter is set.
 */
#include "pages/training/listen_and_say_pages.h"

#include <optional>

#include "core/package_readers.h"
#include "core/running_engine.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/base/query_readers.h"
#include "pages/training/dictation_pages.h"
#include "pages/training/reading_pages.h"
#include "pages/training/unit_word_list.h"

namespace pages {

std::string ListenAndSayPage::render(const std::string& query) {
  return RenderPracticeFrame(*this, query, PracticeFrame::kPlaylists);
}

std::string ListenAndSayIfmPage::render(const std::string& query) {
  return RenderWordUnit(*this, query, WordUnitFrame::kListenAndSay);
}

std::string ListenAndSayLevel2Page::render(const std::string& query) {
  PageRequest request(*this, query);
  // EVAL_STATE is derived from both the query and whether the engine is in real-time evaluation
  // mode.
  request.param("EVAL_STATE") = EvalState(request.query(), request.engine().isRealTimeEvalMode());
  request.param("_CALLER_") = request.queryText("caller");
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  request.param("BOOK_TYPE") = request.queryText("bookType");
  request.param("OBJ_ID") = request.queryText("objId");
  request.param("BOOK_ID") = request.queryText("bookId");
  request.param("LESSON_ID") = request.queryText("lessonId");
  request.param("WORD_ID") = request.queryText("wId");
  return request.output();
}

std::string ListenAndSayLevel2IfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  // Parsed as numbers for the word-list lookup, while the raw text of the same keys is passed to
  // the template.
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  request.param("SHOW_ANIMAL") = ShowAnimal(request.engine().getCurUserGradeName());
  request.param("EVAL_STATE") = EvalState(request.query(), request.engine().isRealTimeEvalMode());
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  request.param("WORD_ID") = request.queryText("wId");
  // Defaults to empty so the template still gets these keys when no word list can be read.
  request.param("LESSON_NO") = "";
  request.param("UNIT_NAME") = "";
  const std::optional<core::WordList> list = ReadUnitWordList(request, unitType, unitId);
  if (list) {
    request.param("LESSON_NO") = list->lessonNo;
    request.param("UNIT_NAME") = list->unitName;
  }
  // Passes a null list when the read failed, so SetUnitWord must handle a missing unit.
  SetUnitWord(request, list ? &*list : nullptr, unitType, unitId, request.queryNumber("wId"));
  return request.output();
}

}  // namespace pages
