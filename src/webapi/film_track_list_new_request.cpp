/*
 * One page of the dubbing-film catalogue: a paged list request for kActionFilmTrackListNew whose
 * "unitList" array SaveUnitCatalogPage writes into ovt_filmtrackcatalog.
 */
#include "webapi/film_track_list_new_request.h"

#include <utility>

#include "db/schema.h"
#include "db/text_constants.h"
#include "webapi/unit_catalog_page.h"

namespace webapi {

FilmTrackListNewRequest::FilmTrackListNewRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionFilmTrackListNew, engine) {}

bool FilmTrackListNewRequest::saveUnitList(bool clearFirst) {
  return SaveUnitCatalogPage(engine(), pageList("unitList"), "ovt_filmtrackcatalog",
                             sql::kOvtFilmTrackCatalog, clearFirst);
}

}  // namespace webapi
