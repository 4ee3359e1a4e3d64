#pragma once
// "JsExt.HasUploadJobs" and "JsExt.HasUploadJobsJson" (also with a "#" suffix): whether
// results or recordings wait for upload, and the progress summary of the upload rows. The
// bodies run on the FILE thread, ignore the request's arguments and answer under its name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class HasUploadJobsHandler : public RoutedDelegate<HasUploadJobsHandler> {
 public:
  // Answers [RunningEngine::hasUploadJobs].
  void onHasUploadJobs(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                       CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // Answers [RunningEngine::getUploadJobsJson's answer, its JSON text].
  void onHasUploadJobsJson(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                           CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<HasUploadJobsHandler> kRoutes[] = {
      {sql::kMsgHasUploadJobs, &HasUploadJobsHandler::onHasUploadJobs},
      {sql::kMsgHasUploadJobsJson, &HasUploadJobsHandler::onHasUploadJobsJson},
  };
};

inline void RegisterHasUploadJobsHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<HasUploadJobsHandler>(set);
}

}  // namespace handlers
