/*
 * Fetches the ids of books that have exercises and records them in ovt_bookexercise. The
 * paged-list base supplies the path and the parsed reply. saveBookExercises requires parseReply(),
 * which only checks for an array root, then passes SaveListPage a callback that inserts each
 * integer id not yet stored.
 */
#include "webapi/get_exam_question_exist_book_request.h"

#include <cstdint>
#include <utility>

#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/list_page_saver.h"

namespace webapi {

GetExamQuestionExistBookRequest::GetExamQuestionExistBookRequest(std::string baseUrl,
                                                                 core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kOvtGetExamQuestionExistBook, engine) {}

std::string GetExamQuestionExistBookRequest::url() { return baseUrl() + path(); }

bool GetExamQuestionExistBookRequest::parseReply() { return replyDocument().IsArray(); }

bool GetExamQuestionExistBookRequest::saveBookExercises(bool clearFirst) {
  if (!parseReply()) return false;
  const rapidjson::Value& list = replyDocument();
  return SaveListPage(engine(), clearFirst ? "ovt_bookexercise" : nullptr,
                      [&list](const sql::Handle& handle) {
                        sql::Table books(handle, "ovt_bookexercise", sql::kOvtBookExercise);
                        sql::KeyedRows booksById(books, {{"bookId"}});
                        for (const rapidjson::Value& element : list.GetArray()) {
                          // Strings, fractions and objects in the array are skipped; only integers
                          // that fit in 64 bits pass.
                          if (!element.IsInt64()) continue;
                          const int64_t bookId = element.GetInt64();
                          // true writes only ids not yet stored, leaving a stored row and its
                          // isDel as they are, so the callback sets the key itself without
                          // checking inserting.
                          WriteRow(booksById, {bookId}, true,
                                   [&](sql::Record& row, bool /*inserting*/) {
                                     row.setInteger("bookId", bookId);
                                     row.setBool("isDel", false);
                                   });
                        }
                      });
}

}  // namespace webapi
