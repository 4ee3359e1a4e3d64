#pragma once
// FilmTrackListNewRequest: one page of the catalogue of dubbing film ("unitList") into
// ovt_filmtrackcatalog. Created by the tracks catalogue synchronisation for one page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class FilmTrackListNewRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=filmtracklist_new".
  explicit FilmTrackListNewRequest(std::string baseUrl,
                                   core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "unitList" into ovt_filmtrackcatalog (SaveUnitCatalogPage); clearFirst
  // empties the table within the page. False, writing nothing, when the reply is not isResultOk()
  // or has no array "unitList".
  bool saveUnitList(bool clearFirst);
};

}  // namespace webapi
