/*
 * Builds the student's book-list page request on PagedListRequest, passing 50 as its last
 * argument, and saves the page's "bookList" array through SaveBookListPage.
 */
#include "webapi/book_list_new_request.h"

#include <utility>

#include "db/text_constants.h"
#include "webapi/book_list_page.h"

namespace webapi {

BookListNewRequest::BookListNewRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionBookListNew, engine, 50) {}

bool BookListNewRequest::saveBookList(bool clearFirst) {
  return SaveBookListPage(engine(), pageList("bookList"), clearFirst);
}

}  // namespace webapi
