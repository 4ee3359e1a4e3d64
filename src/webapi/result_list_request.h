#pragma once
// ResultListRequest: one page of the user's results recorded on the server ("resultList") into
// ovt_resultlist, marking the homework tasks of new results as submitted in ovt_tasklist.
// Created by the result synchronisation for one page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class ResultListRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=resultlist".
  explicit ResultListRequest(std::string baseUrl,
                             core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "resultList", each element matched by its "UUID" (null: the empty text):
  // "objId", "unitId", "type", "actionType" (integers), "fraction" (number) and "taskTime"
  // (text) are required. The server's type becomes the local type and actionType (0 -> 0/1,
  // 1 -> 1/1, 8 -> 0/2, 9 -> 1/2, 10 -> 0/3, 11 -> 10/0, any other t -> t/0). A row is stored
  // as uploaded (isLocalOnly 0, isUploaded 1, isUploadedWav 0, state and fileNo 0); an updated
  // row keeps its isReady and sendData, an inserted one is ready with no sendData. A new result
  // of a homework task (objId above 0) marks that task submitted. False, writing nothing, when
  // the reply is not isResultOk() or has no array "resultList"; otherwise as SaveListPage.
  bool saveResultList();
};

}  // namespace webapi
