/*
 * Answers the film-track catalogue sync message by paging the unit list through the shared
 * sync-and-answer path.
 */
#include "handlers/sync_film_track_list_handler.h"

#include "handlers/paged_sync.h"
#include "webapi/film_track_list_new_request.h"

namespace handlers {

void SyncFilmTrackListHandler::onSyncFilmTrackList(CefRefPtr<CefClient> client,
                                                   CefRefPtr<CefBrowser> browser,
                                                   CefProcessId sourceProcess,
                                                   CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(this, &SyncFilmTrackListHandler::onSyncFilmTrackList, client, browser,
                sourceProcess, message, [](core::RunningEngine& engine) {
                  // kFromFirstPage takes the page count from page 0's reply alone; a later reply
                  // claiming more pages adds no requests.
                  return SyncPagedList<webapi::FilmTrackListNewRequest>(
                      engine, engine.getServerUrl(),
                      {&core::RunningEngine::getFilmTrackCatalogTimeStamp,
                       &core::RunningEngine::setFilmTrackCatalogTimeStamp},
                      PageCount::kFromFirstPage,
                      [](webapi::FilmTrackListNewRequest& request, bool firstPage) {
                        // firstPage is passed on so the catalogue is emptied only once, before the
                        // first page's units are saved.
                        return request.saveUnitList(firstPage);
                      });
                });
}

}  // namespace handlers
