#pragma once
// "JsExt.UzfDownload" (exact name only): a page asks for a unit package or a single resource
// file. The handler queues one UzfDownloadWorker job on the package-download pool; the job
// fetches the file, puts it in place by unit type and unit id and answers progress percents,
// "100" after the transfer and last "OVT_OK" or "OVT_ERROR", each as (type, id, status).

#include <curl/curl.h>

#include <string>
#include <vector>

#include "core/running_engine.h"
#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class UzfDownloadHandler : public RoutedDelegate<UzfDownloadHandler> {
 public:
  // On the thread that delivered the message: (type int, id int, url text[, extra text])
  // queues a job of the client's engine; any other argument list is answered with nothing.
  // When the pool refuses the job, answers (type, id, "OVT_ERROR") at once.
  void onUzfDownload(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                     CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<UzfDownloadHandler> kRoutes[] = {
      {sql::kMsgUzfDownload, &UzfDownloadHandler::onUzfDownload},
  };
};

inline void RegisterUzfDownloadHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<UzfDownloadHandler>(set);
}

// The job of a download record of engine, on a thread of the package-download pool. Does
// nothing when the record is gone; otherwise answers as the handler describes and removes the
// record last.
void UzfDownloadWorker(core::RunningEngine& engine, int jobId);

// What the progress callback of one transfer needs; lives as long as the transfer.
struct DownloadProgressContext {
  std::string messageName;  // UTF-8
  CefRefPtr<CefBrowser> browser;
  CURL* curl = nullptr;
  int unitType = 0;
  int unitId = 0;
  double lastReportTime = 0.0;  // the transfer's own clock at the last report, seconds
};

// The transfer's progress callback (context is a DownloadProgressContext): with a known total,
// at most one report per 0.1 s of transfer time, sending the percent received when it is above
// 0. Always answers 0, so it never stops a transfer.
int DownloadProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t uploadTotal,
                     curl_off_t uploadNow);

// Appends to out the MP3 files of folder (names longer than four characters holding ".mp3" or
// ".MP3"), each less its last four characters and after prefix + "/" when prefix is not empty;
// with recursive, also those of every subfolder, prefixed by their path. A folder that cannot
// be listed adds nothing.
void ListMp3Files(const std::string& folder, std::vector<std::string>& out,
                  const std::string& prefix, bool recursive);

}  // namespace handlers
