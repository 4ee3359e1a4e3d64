/*
 * Answers "JsExt.SyncTestHistoryList" through SyncAndAnswer with a single paged synchronisation of
 * the paper results. It reads and writes the test-history time stamp, stores every page with
 * savePaperResults, and answers whatever that synchronisation returns.
 */
#include "handlers/sync_test_history_list_handler.h"

#include "handlers/paged_sync.h"
#include "webapi/get_paper_result_list_request.h"

namespace handlers {

void SyncTestHistoryListHandler::onSyncTestHistoryList(CefRefPtr<CefClient> client,
                                                       CefRefPtr<CefBrowser> browser,
                                                       CefProcessId sourceProcess,
                                                       CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(this, &SyncTestHistoryListHandler::onSyncTestHistoryList, client, browser,
                sourceProcess, message, [](core::RunningEngine& engine) {
                  return SyncPagedList<webapi::GetPaperResultListRequest>(
                      engine, engine.getServerUrl(),
                      {&core::RunningEngine::getTestHistoryTimeStamp,
                       &core::RunningEngine::setTestHistoryTimeStamp},
                      PageCount::kFromFirstPage,
                      [](webapi::GetPaperResultListRequest& request, bool /*firstPage*/) {
                        // The firstPage flag is ignored, so the first page is saved like any later
                        // one.
                        return request.savePaperResults();
                      });
                });
}

}  // namespace handlers
