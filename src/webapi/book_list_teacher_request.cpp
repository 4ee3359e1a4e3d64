/*
 * Builds the request for one page of the teacher's book list and hands that page's "bookList"
 * array to SaveBookListPage to be stored.
 */
#include "webapi/book_list_teacher_request.h"

#include <utility>

#include "db/text_constants.h"
#include "webapi/book_list_page.h"

namespace webapi {

BookListTeacherRequest::BookListTeacherRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionBookListTeacher, engine, 160) {}

bool BookListTeacherRequest::saveBookList(bool clearFirst) {
  return SaveBookListPage(engine(), pageList("bookList"), clearFirst);
}

}  // namespace webapi
