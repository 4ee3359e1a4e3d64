#pragma once
// The one saver of the two unit catalogues (dubbing film tracks and oral-test units), which
// share their reply and their columns. Used by FilmTrackListNewRequest and PartListRequest on
// their caller's thread.

#include <rapidjson/document.h>

#include "core/running_engine.h"
#include "db/field.h"

namespace webapi {

// Writes the elements of list into table (definition: its fields) in one page, each matched
// by its unitId: "unitId", "unitType" (integers), "unitName", "picurl", "content",
// "gradeName" and "zipFile" (texts, stored as UTF-8) are required, "isDel" is optional
// (default false). clearFirst empties the table inside the page's transaction. False, writing
// nothing, when list is null; otherwise as SaveListPage.
bool SaveUnitCatalogPage(core::RunningEngine& engine, const rapidjson::Value* list,
                         const char* table, sql::TableDefinition definition, bool clearFirst);

}  // namespace webapi
