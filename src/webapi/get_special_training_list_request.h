#pragma once
// GetSpecialTrainingListRequest: the special-training list of a book, handed to the page as
// JSON text. Created by the points handler for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class GetSpecialTrainingListRequest : public ApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 2 s to connect, 4 s in all.
  explicit GetSpecialTrainingListRequest(
      std::string baseUrl, core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(int userId, int bookId);

  // base URL + "ovtInterface/data/getSpecialTrainingList.do?userId=" + id + "&bookId=" + book.
  std::string url() override;

  // When the reply isCodeOk() and holds a "data" array, makes out the whole reply as compact
  // JSON text (ANSI code page) and answers true; false with out untouched otherwise.
  bool replyJson(std::string& out);

 private:
  int userId_ = 0;
  int bookId_ = 0;
};

}  // namespace webapi
