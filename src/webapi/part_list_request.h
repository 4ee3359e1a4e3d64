#pragma once
// PartListRequest: one page of the catalogue of oral-test units ("unitList") into
// ovt_partabccatalog. Created by the oral-test-unit catalogue synchronisation for one page; one
// thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class PartListRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=partlist".
  explicit PartListRequest(std::string baseUrl,
                           core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "unitList" into ovt_partabccatalog (SaveUnitCatalogPage); clearFirst empties
  // the table within the page. False, writing nothing, when the reply is not isResultOk() or has no
  // array "unitList".
  bool savePartList(bool clearFirst);
};

}  // namespace webapi
