/*
 * Answers the evaluation sync message by paging the free test-paper list through the shared
 * sync-and-answer path.
 */
#include "handlers/sync_evaluation_handler.h"

#include "handlers/paged_sync.h"
#include "webapi/paper_list_request.h"

namespace handlers {

void SyncEvaluationHandler::onSyncEvaluation(CefRefPtr<CefClient> client,
                                             CefRefPtr<CefBrowser> browser,
                                             CefProcessId sourceProcess,
                                             CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(this, &SyncEvaluationHandler::onSyncEvaluation, client, browser, sourceProcess,
                message, [](core::RunningEngine& engine) {
                  // kFromEveryPage lets each reply's totalPage decide whether to fetch more:
                  // replies claiming 2 then 3 pages give requests for pages 0, 1 and 2.
                  return SyncPagedList<webapi::PaperListRequest>(
                      engine, engine.getServerUrl(),
                      {&core::RunningEngine::getEvaluationTimeStamp,
                       &core::RunningEngine::setEvaluationTimeStamp},
                      PageCount::kFromEveryPage,
                      [](webapi::PaperListRequest& request, bool /*firstPage*/) {
                        // The first-page flag goes unused, as savePaperList takes none.
                        return request.savePaperList();
                      });
                });
}

}  // namespace handlers
