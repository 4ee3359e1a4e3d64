#pragma once
// BookListTeacherRequest: one page of the teacher's textbook catalogue ("bookList") into the four
// book tables. Created by the book list synchronisation for one page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class BookListTeacherRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=booklist_teacher"; 160 s in all.
  explicit BookListTeacherRequest(std::string baseUrl,
                                  core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "bookList" as SaveBookListPage does; false, writing nothing, when the
  // reply is not isResultOk() or has no array "bookList". clearFirst: the first page of a
  // synchronisation.
  bool saveBookList(bool clearFirst);
};

}  // namespace webapi
