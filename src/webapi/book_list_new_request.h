#pragma once
// BookListNewRequest: one page of the student's textbook catalogue ("bookList") into the four
// book tables. Created by the book list synchronisation for one page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class BookListNewRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=booklist_new"; 50 s in all.
  explicit BookListNewRequest(std::string baseUrl,
                              core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "bookList" as SaveBookListPage does; false, writing nothing, when the
  // reply is not isResultOk() or has no array "bookList". clearFirst: the first page of a
  // synchronisation.
  bool saveBookList(bool clearFirst);
};

}  // namespace webapi
