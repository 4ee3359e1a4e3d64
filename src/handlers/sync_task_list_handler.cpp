/*
 * Answers "JsExt.SyncTaskList" through SyncAndAnswer by running two paged synchronisations one
 * after the other: first the task list, then the task remarks. Each list has its own time-stamp
 * getter and setter pair, and each page is stored by that request's own save method. The remark
 * sync runs whatever the task sync returned, and the answer is true only when both returned true.
 */
#include "handlers/sync_task_list_handler.h"

#include "handlers/paged_sync.h"
#include "webapi/task_list_request.h"
#include "webapi/task_remark_request.h"

namespace handlers {

void SyncTaskListHandler::onSyncTaskList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(
      this, &SyncTaskListHandler::onSyncTaskList, client, browser, sourceProcess, message,
      [](core::RunningEngine& engine) {
        const bool tasks = SyncPagedList<webapi::TaskListRequest>(
            engine, engine.getServerUrl(),
            {&core::RunningEngine::getTaskListTimeStamp,
             &core::RunningEngine::setTaskListTimeStamp},
            PageCount::kFromFirstPage, [](webapi::TaskListRequest& request, bool /*firstPage*/) {
              // The firstPage flag is ignored, so every page, the first included, is stored the
              // same way by saveTaskList.
              return request.saveTaskList();
            });
        // The remarks are fetched even when the task list stopped early.
        const bool remarks = SyncPagedList<webapi::TaskRemarkRequest>(
            engine, engine.getServerUrl(),
            {&core::RunningEngine::getTaskRemarkTimeStamp,
             &core::RunningEngine::setTaskRemarkTimeStamp},
            PageCount::kFromFirstPage, [](webapi::TaskRemarkRequest& request, bool /*firstPage*/) {
              return request.saveRemarkList();
            });
        return tasks && remarks;
      });
}

}  // namespace handlers
