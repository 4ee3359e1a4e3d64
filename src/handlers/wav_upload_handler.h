#pragma once
// "JsExt.WavUpload" (also with a "#" suffix): a page asks to upload the recording of one upload
// queue item (text, seven "@"-fields, field 0 the key naming its folder in "task_wav_up") under
// its upload id (the _ID of its ovt_uploadrecord row). The handler queues one job on the
// upload pool: ObjectStorageUploadJob when the login delivered a storage account, otherwise
// FormUploadJob. The job writes the row's progress while it transfers and answers "OVT_OK" or
// "OVT_ERROR" under the request's name, leaving the recording in place either way. It writes
// only the row of its own recording in the database of the user who queued it.

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class WavUploadHandler : public RoutedDelegate<WavUploadHandler> {
 public:
  // (item text, upload id int), worked on FILE; any other argument list gets no answer. An item
  // that names no recording is answered ("OVT_OK", upload id) at once; when the pool refuses
  // the job, ("OVT_ERROR") at once with the row's status at 0.
  void onWavUpload(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                   CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<WavUploadHandler> kRoutes[] = {
      {sql::kMsgWavUpload, &WavUploadHandler::onWavUpload},
  };
};

inline void RegisterWavUploadHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<WavUploadHandler>(set);
}

// The ovt_uploadrecord row a job reports to: _ID uploadId in database, the user database taken
// when the job was queued, and only while the row names the job's recording (resultUuid and
// wavItem, ANSI as the upload queue stores them). Once a switch of user has closed database,
// every write fails and is dropped.
struct UploadRow {
  core::UserDatabase database;
  int uploadId = 0;
  std::string resultUuid;
  std::string wavItem;
};

// The jobs of an upload record of engine, on a thread of the upload pool. Each does nothing when
// the record is gone; otherwise it answers [status], sets row's status (3 after "OVT_OK", 0
// after "OVT_ERROR") and removes the record last.
void ObjectStorageUploadJob(core::RunningEngine& engine, int jobId, const UploadRow& row);
void FormUploadJob(core::RunningEngine& engine, int jobId, const UploadRow& row);

// What a progress callback needs during one transfer.
struct UploadProgressContext {
  UploadRow row;
  std::int64_t lastBytes = 0;  // bytes sent at the last report
  // The last report: tick count in milliseconds (object storage), or whole seconds of
  // transfer time since startTick (form post).
  std::uint64_t lastMark = 0;
  std::uint64_t startTick = 0;  // form post only: the tick count when its transfer began
  CURL* curl = nullptr;         // form post only
};

// The storage client's callback (context is an UploadProgressContext): with a known total, at
// most one report per second of tick count, and always the one with sent == total; a report
// writes total, sent, the speed in KiB/s since the last report and status 1 (3 when all is
// sent) into the row. Answers 0; 1, which stops the put, when the row could not be written.
int ObjectStorageUploadProgress(void* context, std::int64_t sent, std::int64_t total);

// The form post's libcurl progress function: with a known total, at most one report per whole
// second of transfer time (tick count since startTick), the first once a second has passed,
// writing total, sent, libcurl's average upload speed and status 1. Always answers 0; a row
// that cannot be written is skipped.
int FormUploadProgress(void* context, curl_off_t downloadTotal, curl_off_t downloadNow,
                       curl_off_t uploadTotal, curl_off_t uploadNow);

// The storage service's endpoint: the environment variable kStorageEndpointVariable when set
// and not empty, else sql::kStorageEndpoint.
inline constexpr char kStorageEndpointVariable[] = "BREVALLE_STORAGE_ENDPOINT";
std::string StorageEndpoint();

}  // namespace handlers
