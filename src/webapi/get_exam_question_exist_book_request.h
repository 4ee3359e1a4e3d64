#pragma once
// GetExamQuestionExistBookRequest: the ids of the books that have exercises, into
// ovt_bookexercise. It has the paging texts of a paged list, but its address carries none and
// its reply is a bare JSON array of book ids, always one page without a time stamp. Created by
// the book-exercise synchronisation; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class GetExamQuestionExistBookRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the second server base URL.
  explicit GetExamQuestionExistBookRequest(
      std::string baseUrl, core::RunningEngine& engine = core::RunningEngine::instance());

  // base URL + "ovtInterface/action/getExamQuestionExistBook.do"; the paging texts are not
  // sent.
  std::string url() override;

  // The reply parses as JSON and its root is an array.
  bool parseReply();
  // This list's reply check: parseReply().
  bool isResultOk() override { return parseReply(); }
  // Always 1: the list is one page.
  int totalPage() override { return 1; }
  // Always empty: the list has no time stamp.
  std::string replyTimestamp() override { return std::string(); }

  // Inserts each book id of the reply (an integer; other elements are skipped) that
  // ovt_bookexercise does not hold yet, with isDel 0; a stored id is left as it is. clearFirst
  // empties the table within the page. False, writing nothing, unless parseReply(); otherwise
  // as SaveListPage.
  bool saveBookExercises(bool clearFirst);
};

}  // namespace webapi
