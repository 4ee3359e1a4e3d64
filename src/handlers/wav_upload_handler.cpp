#include "handlers/wav_upload_handler.h"

#include <cassert>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "core/engine_session.h"
#include "core/file_transfer.h"
#include "core/files.h"
#include "core/jobs.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/object_storage.h"
#include "platform/transfer_limits.h"
#include "webapi/api_request.h"
#include "webapi/json_reply.h"

namespace handlers {

namespace {

constexpr char kStatusOk[] = "OVT_OK";
constexpr char kStatusError[] = "OVT_ERROR";

// Row statuses of ovt_uploadrecord.
constexpr int kRowWaiting = 0;
constexpr int kRowSending = 1;
constexpr int kRowFinished = 3;

constexpr ArgumentPattern kUploadArguments = {ArgumentType::kText, ArgumentType::kInteger};

// Writes one line to standard error: a UTF-8 label in the ANSI code page, then the job's
// upload id, UUID and local file.
void LogUpload(const char* label, int uploadId, const std::string& uuid,
               const std::string& localFile) {
  std::fprintf(stderr, "%sid:%d, uuid:%s, localfile:%s\n", core::Utf8ToAnsi(label).c_str(),
               uploadId, uuid.c_str(), localFile.c_str());
}

// Sends [status] under messageName; without a browser nothing is sent.
void SendUploadStatus(const CefRefPtr<CefBrowser>& browser, const std::string& messageName,
                      const std::string& status) {
  if (!browser) return;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, messageName));
  message->GetArgumentList()->SetString(0, core::AnsiToWide(status));
  browser->SendProcessMessage(PID_RENDERER, message);
}

// Sets the fields of the job's upload row through set (a callable on sql::Record&), in the
// database the job was queued with and only while the row names the job's recording. Throws
// sql::Exception when the database fails, also once a switch of user has closed it: the write
// is then dropped, and the recording is offered again at its user's next login. Does nothing
// without such a row, a database or an id.
template <typename Set>
void WriteUploadRow(const UploadRow& target, Set set) {
  if (target.uploadId == 0 || !target.database.isOpen()) return;
  sql::Table rows(target.database.getHandle(), "ovt_uploadrecord", sql::kOvtUploadRecord);
  const std::string condition = " _ID == " + std::to_string(target.uploadId) +
                                " AND resultUuid == " + sql::SqlTextLiteral(target.resultUuid) +
                                " AND wavItem == " + sql::SqlTextLiteral(target.wavItem);
  if (!rows.open(condition) || rows.recordCount() == 0) return;
  sql::Record* row = rows.getTopRecord();
  set(*row);
  rows.updateRecord(row);
}

void WriteProgressRow(const UploadRow& target, std::int64_t total, std::int64_t sent,
                      std::int64_t speed, int status) {
  WriteUploadRow(target, [&](sql::Record& row) {
    row.setInteger("uploadTotal", total);
    row.setInteger("uploadNow", sent);
    row.setInteger("uploadSpeed", speed);
    row.setInteger("uploadStatus", status);
  });
}

// The job's outcome in its row; a database error leaves the row as it was.
void WriteOutcomeRow(const UploadRow& target, const std::string& status) {
  try {
    WriteUploadRow(target, [&](sql::Record& row) {
      row.setInteger("uploadStatus", status == kStatusOk ? kRowFinished : kRowWaiting);
    });
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "upload %d: %s\n", target.uploadId, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload %d: %s\n", target.uploadId, e.what());
  }
}

// The value of the leading decimal digits of text; 0 when there are none or when they do not
// fit an int (no user id has that many digits).
int LeadingNumber(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value > (INT_MAX - (c - '0')) / 10) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The fields of an uploadable item.
struct UploadItem {
  std::string uuid;
  int userId = 0;
  std::string entry;  // fields 2 to 6, as the upload row names the recording
  std::string localFile;
};

// The item is uploadable when it has seven "@"-fields (counted in the UTF-8 form, where no
// second byte of a double-byte character reads as "@"), field 0 has the UUID form, it holds no
// path separator (its text becomes a file name) and its recording exists.
bool FindRecording(const std::string& programFolder, const std::string& item, UploadItem& out) {
  if (item.empty() || core::HoldsPathSeparator(item)) return false;
  std::vector<std::string> fields;
  core::SplitAnsiString(fields, item, "@", true);
  if (fields.size() != 7) return false;
  out.uuid = fields[0];
  if (!core::IsUuidText(out.uuid)) return false;
  out.userId = LeadingNumber(fields[1]);
  out.entry = fields[2] + "@" + fields[3] + "@" + fields[4] + "@" + fields[5] + "@" + fields[6];
  const std::string folder = programFolder + "/" + sql::kTaskWavUpDir + "/" + out.uuid;
  if (!core::IsDirectory(folder)) return false;
  out.localFile = folder + "/" + item + ".mp3";
  return core::PathExists(out.localFile);
}

// One job's copies of its record.
struct UploadWork {
  std::string messageName;
  CefRefPtr<CefBrowser> browser;
  int userId = 0;
  std::string uuid;
  std::string localFile;
  int uploadId = 0;
};

UploadWork CopyOf(const core::UploadJob& job) {
  return UploadWork{job.messageName, job.browser,   job.number,
                    job.uuid,        job.localFile, job.messageId};
}

std::string PutToStorage(core::RunningEngine& engine, const UploadWork& work,
                         const UploadRow& row) {
  const core::OssInfo account = engine.getOssInfo();
  if (account.accessKeyId.empty() || account.accessKeySecret.empty() || account.bucket.empty()) {
    return kStatusError;
  }
  LogUpload("开始上传 ", work.uploadId, work.uuid, work.localFile);
  const std::string endpoint = StorageEndpoint();
  if (oss_c_sdk_init(account.accessKeyId.c_str(), account.accessKeySecret.c_str(),
                     endpoint.c_str()) != 0) {
    return kStatusError;
  }
  UploadProgressContext context;
  context.row = row;
  context.lastMark = platform::TickCountMillis();
  const std::string objectName = core::FileNameOfPath(work.localFile);
  const int code = oss_c_sdk_put_object(account.bucket.c_str(), work.localFile.c_str(),
                                        objectName.c_str(), &context, ObjectStorageUploadProgress);
  if (code <= 0 || code / 100 != 2) return kStatusError;
  LogUpload("上传成功 ", work.uploadId, work.uuid, work.localFile);
  return kStatusOk;
}

// True for a reply that is a JSON object whose member "result" is the boolean true; parsed
// within the bounds of every reply.
bool IsAcceptedReply(const std::string& reply) { return webapi::JsonReply().isResultOk(reply); }

std::string PostForm(core::RunningEngine& engine, const UploadWork& work, const UploadRow& row) {
  CURL* curl = engine.acquireUploadCurlHandle();
  if (curl == nullptr) return kStatusError;
  curl_mime* form = curl_mime_init(curl);
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  std::string status = kStatusError;
  if (form != nullptr && headers != nullptr) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "userId");
    curl_mime_data(part, std::to_string(work.userId).c_str(), CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(form);
    curl_mime_name(part, "UUID");
    curl_mime_data(part, work.uuid.c_str(), CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(form);
    curl_mime_name(part, "file");
    curl_mime_filedata(part, work.localFile.c_str());
    part = curl_mime_addpart(form);
    curl_mime_name(part, "submit");
    curl_mime_data(part, "OK", CURL_ZERO_TERMINATED);

    webapi::ReplyBuffer reply;
    UploadProgressContext context;
    context.row = row;
    context.curl = curl;
    context.startTick = platform::TickCountMillis();
    const std::string url = engine.getServerUrl() + "index.do?action=sendData";
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, FormUploadProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    platform::LimitToWebProtocols(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, webapi::AppendToReplyBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 60L);
    // No total time-out, as a large recording may take long; a stalled one is cut off.
    platform::CutOffStalls(curl);
    if (curl_easy_perform(curl) == CURLE_OK && IsAcceptedReply(reply.bytes)) status = kStatusOk;
  }
  engine.releaseUploadCurlHandle(curl);
  curl_mime_free(form);
  curl_slist_free_all(headers);
  return status;
}

// The steps every job shares around its transfer.
template <typename Transfer>
void RunUploadJob(core::RunningEngine& engine, int jobId, const UploadRow& row, bool logFailure,
                  Transfer transfer) {
  core::UploadJob* job = engine.getUploadJob(jobId);
  if (job == nullptr) return;
  const UploadWork work = CopyOf(*job);
  std::string status = kStatusError;
  try {
    status = transfer(engine, work, row);
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "%s: %s\n", work.messageName.c_str(), e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", work.messageName.c_str(), e.what());
  }
  if (logFailure && status == kStatusError) {
    LogUpload("上传失败 ", work.uploadId, work.uuid, work.localFile);
  }
  WriteOutcomeRow(row, status);
  SendUploadStatus(work.browser, work.messageName, status);
  engine.removeUploadJob(jobId);
}

}  // namespace

std::string StorageEndpoint() {
  const char* value = std::getenv(kStorageEndpointVariable);
  return value != nullptr && *value != '\0' ? value : sql::kStorageEndpoint;
}

void WavUploadHandler::onWavUpload(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                   CefProcessId sourceProcess,
                                   CefRefPtr<CefProcessMessage> message) {
  // On FILE: the job's database is taken here, and a refused job's row written, never on UI.
  if (DropOrPostUnlessOn(TID_FILE, kUploadArguments, this, &WavUploadHandler::onWavUpload, client,
                         browser, sourceProcess, message)) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  const std::string item = core::WideToAnsi(arguments->GetString(0));
  const int uploadId = arguments->GetInt(1);
  core::RunningEngine& engine = EngineOf(client);
  UploadItem found;
  if (!FindRecording(engine.getProgramFolder(), item, found)) {
    CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
    answer->GetArgumentList()->SetString(0, core::AnsiToWide(kStatusOk));
    answer->GetArgumentList()->SetInt(1, uploadId);
    SendAnswer(browser, answer);
    return;
  }
  const core::OssInfo account = engine.getOssInfo();
  LogUpload("上传消息", uploadId, found.uuid, found.localFile);
  const bool toStorage =
      !account.accessKeyId.empty() && !account.accessKeySecret.empty() && !account.bucket.empty();
  // The job writes only the rows of the user who asked for it, through the database of that
  // user taken now.
  const UploadRow row{engine.openUserDatabase(), uploadId, found.uuid, found.entry};
  core::JobFunction job = [&engine, toStorage, row](int jobId) {
    if (toStorage) {
      ObjectStorageUploadJob(engine, jobId, row);
    } else {
      FormUploadJob(engine, jobId, row);
    }
  };
  if (engine.addUploadJob(MessageName(message), browser, job, found.userId, found.uuid,
                          found.localFile, uploadId)) {
    return;
  }
  if (toStorage) LogUpload("上传消息添加失败 ", uploadId, found.uuid, found.localFile);
  WriteOutcomeRow(row, kStatusError);
  SendUploadStatus(browser, MessageName(message), kStatusError);
}

void ObjectStorageUploadJob(core::RunningEngine& engine, int jobId, const UploadRow& row) {
  RunUploadJob(engine, jobId, row, true, PutToStorage);
}

void FormUploadJob(core::RunningEngine& engine, int jobId, const UploadRow& row) {
  RunUploadJob(engine, jobId, row, false, PostForm);
}

int ObjectStorageUploadProgress(void* context, std::int64_t sent, std::int64_t total) {
  auto* progress = static_cast<UploadProgressContext*>(context);
  if (total <= 0 || progress == nullptr) return 0;
  const std::uint64_t now = platform::TickCountMillis();
  const std::uint64_t elapsed = now - progress->lastMark;
  if (sent != total && elapsed < 1000) return 0;
  const std::int64_t kilobytes = (sent - progress->lastBytes) / 1024;
  std::int64_t speed = 0;
  if (kilobytes > 0) {
    const std::uint64_t positive = static_cast<std::uint64_t>(kilobytes);
    speed = static_cast<std::int64_t>(elapsed >= 1000 ? positive / (elapsed / 1000) : positive);
  }
  progress->lastMark = now;
  progress->lastBytes = sent;
  std::fprintf(stderr, "total:%" PRId64 ", new:%" PRId64 ", speed:%" PRId64 ", time:%" PRId64 "\n",
               total, sent, speed, static_cast<std::int64_t>(now));
  try {
    WriteProgressRow(progress->row, total, sent, speed, sent == total ? kRowFinished : kRowSending);
  } catch (const sql::Exception& e) {
    // The row cannot follow the transfer: the put fails rather than report a stale row.
    std::fprintf(stderr, "upload %d: %s\n", progress->row.uploadId, e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload %d: %s\n", progress->row.uploadId, e.what());
    return 1;
  }
  return 0;
}

int FormUploadProgress(void* context, curl_off_t /*downloadTotal*/, curl_off_t /*downloadNow*/,
                       curl_off_t uploadTotal, curl_off_t uploadNow) {
  if (uploadTotal <= 0) return 0;
  auto* progress = static_cast<UploadProgressContext*>(context);
  const std::uint64_t elapsedMillis = platform::TickCountMillis() - progress->startTick;
  if (elapsedMillis < progress->lastMark * 1000 + 1000) return 0;
  progress->lastMark = elapsedMillis / 1000;
  curl_off_t speed = 0;
  curl_easy_getinfo(progress->curl, CURLINFO_SPEED_UPLOAD_T, &speed);
  // A missed progress row must not cost the upload, and nothing may unwind through libcurl.
  try {
    WriteProgressRow(progress->row, uploadTotal, uploadNow, speed, kRowSending);
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "upload %d: %s\n", progress->row.uploadId, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload %d: %s\n", progress->row.uploadId, e.what());
  }
  return 0;
}

}  // namespace handlers
