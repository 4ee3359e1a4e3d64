#include "handlers/ifc_download_handler.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/codecs.h"
#include "core/file_transfer.h"
#include "core/files.h"
#include "core/jobs.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/cef_thread.h"
#include "platform/uuid.h"

namespace handlers {

namespace {

constexpr ArgumentPattern kIdAndUrl = {ArgumentType::kInteger, ArgumentType::kText};
constexpr int64_t kRetryDelayMs = 100;
// The longest file or folder name Linux takes.
constexpr size_t kMaxNameBytes = 255;

// The engine thread the caller is on; UI when it is none of them.
CefThreadId CurrentThread() {
  for (CefThreadId thread : {TID_UI, TID_FILE, TID_IO, TID_RENDERER}) {
    if (CurrentlyOn(thread)) return thread;
  }
  return TID_UI;
}

// Base64 of url's bytes; empty when it does not fit an int.
std::string Base64Name(const std::string& url) {
  const int length = core::Base64EncodedLength(static_cast<int>(url.size()));
  if (length <= 0) return "";
  std::vector<char> buffer(static_cast<size_t>(length), '\0');
  if (core::Base64Encode(buffer.data(), url.data(), static_cast<int>(url.size())) == 0) return "";
  return std::string(buffer.data());
}

// Each "/"-separated part of name fits a file name.
bool FitsFileNames(const std::string& name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end - start > kMaxNameBytes) return false;
    start = end + 1;
  }
  return true;
}

void CacheResource(core::RunningEngine& engine, int id, const std::string& url) {
  const std::string programFolder = engine.getProgramFolder();
  const std::string folder = programFolder + "/" + sql::kIfCacheDir + "/" + std::to_string(id);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!core::IsDirectory(folder)) return;
  const std::string name = Base64Name(url);
  if (name.empty() || !FitsFileNames(name)) return;
  // Base64 holds "/": the pages look for the file at exactly this path, so its folders are made.
  const std::string target = folder + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);

  CURL* curl = engine.acquireCacheCurlHandle();
  if (curl == nullptr) return;
  core::FileTransfer transfer;
  transfer.url = url;
  transfer.connectTimeoutSeconds = 6;
  transfer.totalTimeoutSeconds = 20;
  transfer.acceptEncodings = true;
  // A file of its own per job: two jobs for one resource never write into each other, and the
  // cached copy is replaced only by a complete one.
  const std::string part = programFolder + "/" + sql::kTempDir + "/" + platform::NewUuidText();
  std::filesystem::create_directories(programFolder + "/" + sql::kTempDir, ec);
  const bool fetched = core::TransferToFile(curl, transfer, part);
  engine.releaseCacheCurlHandle(curl);
  if (fetched) std::filesystem::rename(part, target, ec);
  if (!fetched || ec) std::filesystem::remove(part, ec);
}

}  // namespace

void IfcDownloadHandler::onIfcDownload(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                       CefProcessId sourceProcess,
                                       CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (!kIdAndUrl.matches(*arguments)) return;
  const int id = arguments->GetInt(0);
  const std::string url = core::WideToAnsi(arguments->GetString(1));
  core::RunningEngine& engine = EngineOf(client);
  core::JobFunction job = [&engine](int jobId) { CacheDownloadJob(engine, jobId); };
  if (engine.addCacheJob(job, id, url)) return;
  CefRefPtr<CefProcessMessage> retry = CefProcessMessage::Create(message->GetName());
  retry->GetArgumentList()->SetInt(0, id);
  retry->GetArgumentList()->SetString(1, core::AnsiToWide(url));
  CefRefPtr<IfcDownloadHandler> self(this);
  PostDelayedTask(
      CurrentThread(),
      [self, client, browser, sourceProcess, retry] {
        RunBody(self.get(), &IfcDownloadHandler::onIfcDownload, client, browser, sourceProcess,
                retry);
      },
      kRetryDelayMs);
}

void CacheDownloadJob(core::RunningEngine& engine, int jobId) {
  core::CacheJob* job = engine.getCacheJob(jobId);
  if (job == nullptr) return;
  const int id = job->number;
  const std::string url = job->text;
  try {
    if (id > 0 && !url.empty()) CacheResource(engine, id, url);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "JsExt.IfcDownload: %s\n", e.what());
  }
  engine.removeCacheJob(jobId);
}

}  // namespace handlers
