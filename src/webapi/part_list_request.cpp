/*
 * Saves one page of oral-test units. It passes the reply's "unitList", or nullptr for a refused
 * reply, to SaveUnitCatalogPage for ovt_partabccatalog.
 */
#include "webapi/part_list_request.h"

#include <utility>

#include "db/schema.h"
#include "db/text_constants.h"
#include "webapi/unit_catalog_page.h"

namespace webapi {

PartListRequest::PartListRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionPartList, engine) {}

bool PartListRequest::savePartList(bool clearFirst) {
  return SaveUnitCatalogPage(engine(), pageList("unitList"), "ovt_partabccatalog",
                             sql::kOvtPartAbcCatalog, clearFirst);
}

}  // namespace webapi
