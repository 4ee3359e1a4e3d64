#pragma once
// "JsExt.SyncEvaluation" (and its "#" names): the free test papers, page by page, into
// ovt_evaluation. The work runs on the FILE thread and answers [done] under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncEvaluationHandler : public RoutedDelegate<SyncEvaluationHandler> {
 public:
  // On FILE: synchronises the paper list (PaperListRequest, the evaluation stamp; the page count of
  // the latest reply rules) and answers [true] when its last page was saved and the stamp stored;
  // else [false]. The message's arguments are not read; without a browser nothing is answered.
  void onSyncEvaluation(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncEvaluationHandler> kRoutes[] = {
      {sql::kMsgSyncEvaluation, &SyncEvaluationHandler::onSyncEvaluation},
  };
};

inline void RegisterSyncEvaluationHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncEvaluationHandler>(set);
}

}  // namespace handlers
