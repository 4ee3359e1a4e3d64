#pragma once
// "JsExt.IfcDownload" (exact name only): a page asks for a local copy of a remote resource
// under "if_cache_dl/<id>/<Base64 of the url>". The handler queues one CacheDownloadJob on the
// cache-download pool and never answers. The body runs on the thread that delivered the
// message, and so do its retries.

#include <string>

#include "core/running_engine.h"
#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class IfcDownloadHandler : public RoutedDelegate<IfcDownloadHandler> {
 public:
  // (id int, url text) queues a job of the client's engine; any other argument list does
  // nothing. While the pool refuses the job, the same request is tried again every 100 ms on
  // this thread.
  void onIfcDownload(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                     CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<IfcDownloadHandler> kRoutes[] = {
      {sql::kMsgIfcDownload, &IfcDownloadHandler::onIfcDownload},
  };
};

inline void RegisterIfcDownloadHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<IfcDownloadHandler>(set);
}

// The job of a cache record of engine, on a thread of the cache-download pool. Does nothing
// when the record is gone; otherwise, for an id above 0 and a url, fetches the url (http and
// https only) and puts it at "if_cache_dl/<id>/<Base64(url)>" only when it arrived whole with
// a status below 400, so a failed transfer keeps the earlier copy. Removes the record last.
void CacheDownloadJob(core::RunningEngine& engine, int jobId);

}  // namespace handlers
