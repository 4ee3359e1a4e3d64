/*
 * Answers "JsExt.SyncTestList" through SyncAndAnswer with one paged synchronisation of the test
 * list. It keeps its place with the test-catalogue time stamp and stores each page with
 * saveTestList; that synchronisation's result becomes the answer.
 */
#include "handlers/sync_test_list_handler.h"

#include "handlers/paged_sync.h"
#include "webapi/test_list_request.h"

namespace handlers {

void SyncTestListHandler::onSyncTestList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(this, &SyncTestListHandler::onSyncTestList, client, browser, sourceProcess, message,
                [](core::RunningEngine& engine) {
                  return SyncPagedList<webapi::TestListRequest>(
                      engine, engine.getServerUrl(),
                      {&core::RunningEngine::getTestCatalogTimeStamp,
                       &core::RunningEngine::setTestCatalogTimeStamp},
                      PageCount::kFromFirstPage,
                      [](webapi::TestListRequest& request, bool /*firstPage*/) {
                        // Every page, the first included, is saved the same way; the firstPage
                        // flag plays no part.
                        return request.saveTestList();
                      });
                });
}

}  // namespace handlers
