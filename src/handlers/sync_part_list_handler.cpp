/*
 * Answers the oral-test unit catalogue sync message by paging the part list through the shared
 * sync-and-answer path.
 */
#include "handlers/sync_part_list_handler.h"

#include "handlers/paged_sync.h"
#include "webapi/part_list_request.h"

namespace handlers {

void SyncPartListHandler::onSyncPartList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(this, &SyncPartListHandler::onSyncPartList, client, browser, sourceProcess, message,
                [](core::RunningEngine& engine) {
                  // Paged as the film tracks are: the first reply's page count rules, and the part
                  // catalogue stamp is sent with each page and stored after the last.
                  return SyncPagedList<webapi::PartListRequest>(
                      engine, engine.getServerUrl(),
                      {&core::RunningEngine::getPartAbcCatalogTimeStamp,
                       &core::RunningEngine::setPartAbcCatalogTimeStamp},
                      PageCount::kFromFirstPage,
                      [](webapi::PartListRequest& request, bool firstPage) {
                        // firstPage lets savePartList empty ovt_partabccatalog once, with the
                        // first page.
                        return request.savePartList(firstPage);
                      });
                });
}

}  // namespace handlers
