#pragma once
// The once-per-run refresh of the catalogues the book list synchronisation keeps current in
// the system database: the word-exercise catalogue and the listening, lexicon and grammar
// libraries with the item files of the libraries already downloaded. FILE thread.

#include "core/running_engine.h"
#include "handlers/paged_sync.h"

namespace handlers {

// When engine.bookListSynced is false: fetches the word-exercise catalogue when its published
// version differs from the recorded one, then refreshes each library kind (listening, lexicon,
// grammar): its catalogue, and the item file of every library whose installed file (libXml_old,
// not empty) differs from the catalogue's (libXml); libXml_old takes libXml once the file is
// saved. Each of these four pieces ends on its own failure (a failed request, a database
// error) and the next one runs. Sets engine.bookListSynced in every case.
void RefreshCatalogsOnce(core::RunningEngine& engine);

// The body shared by the two book list handlers: the book list of Request (paged, saved with
// saveBookList, the book catalogue stamp), then RefreshCatalogsOnce; answers whether the list
// reached its last page.
template <typename Request>
bool SyncBookListAndRefresh(core::RunningEngine& engine) {
  const bool done = SyncPagedList<Request>(
      engine, engine.getServerUrl(),
      {&core::RunningEngine::getBookCatalogTimeStamp,
       &core::RunningEngine::setBookCatalogTimeStamp},
      PageCount::kFromFirstPage,
      [](Request& request, bool firstPage) { return request.saveBookList(firstPage); });
  RefreshCatalogsOnce(engine);
  return done;
}

}  // namespace handlers
