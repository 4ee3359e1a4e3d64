#include "handlers/uzf_download_handler.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/archive.h"
#include "core/file_transfer.h"
#include "core/files.h"
#include "core/jobs.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/uuid.h"

namespace handlers {

namespace {

constexpr char kStatusOk[] = "OVT_OK";
constexpr char kStatusError[] = "OVT_ERROR";

constexpr ArgumentPattern kThreeArguments = {ArgumentType::kInteger, ArgumentType::kInteger,
                                             ArgumentType::kText};
constexpr ArgumentPattern kFourArguments = {ArgumentType::kInteger, ArgumentType::kInteger,
                                            ArgumentType::kText, ArgumentType::kText};

// Sends (unitType, unitId, status) under messageName; without a browser nothing is sent.
void SendDownloadStatus(const CefRefPtr<CefBrowser>& browser, const std::string& messageName,
                        int unitType, int unitId, const std::string& status) {
  if (!browser) return;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, messageName));
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetInt(0, unitType);
  arguments->SetInt(1, unitId);
  arguments->SetString(2, core::AnsiToWide(status));
  browser->SendProcessMessage(PID_RENDERER, message);
}

// Creates path when it is not a folder; true when it is one afterwards.
bool MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directory(path, ec);
  return core::IsDirectory(path);
}

void DeleteIfPresent(const std::string& path) {
  if (core::PathExists(path)) core::DeleteTree(path);
}

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// How a job of a unit type and id lays its file down.
enum class Layout {
  kSingleFile,  // a file under a resource folder, replaced whole after the transfer
  kTempFile,    // fetched into "temp", where it stays until the next start
  kPackage,     // an archive unpacked flat into unit_zip_dl/<type>/<id>
  kNone,        // no place for it: refused without a transfer
  kLater,       // the layouts of library items and of the other package kinds, not built yet
};

Layout LayoutOf(int unitType, int unitId) {
  if (unitId < 0) {
    if (unitType == 13 || (unitType >= 71 && unitType <= 76)) return Layout::kSingleFile;
    switch (unitType) {
      case 21:
      case 22:
      case 31:
      case 32:
      case 41:
        return Layout::kLater;
      default:
        return Layout::kTempFile;
    }
  }
  switch (unitType) {
    case 21:
    case 22:
    case 31:
    case 32:
    case 41:
      return Layout::kNone;
    case 4:
    case 5:
    case 6:
    case 10:
    case 13:
    case 20:
    case 23:
    case 30:
    case 40:
    case 53:
    case 91:
    case 92:
    case 93:
      return Layout::kLater;
    default:
      return unitType >= 71 && unitType <= 79 ? Layout::kNone : Layout::kPackage;
  }
}

// The folder of a single file below the program folder, by unit type.
const char* SingleFileFolderOf(int unitType) {
  switch (unitType) {
    case 13:
      return sql::kFilmWavDir;
    case 71:
      return sql::kActivityImgDir;
    case 72:
      return sql::kActivityImgTopicDir;
    case 73:
      return sql::kActivityImgDubbingDir;
    case 74:
      return sql::kActivityImgBookDir;
    case 75:
      return sql::kActivityImgBookExtDir;
    default:
      return sql::kActivityImgPhonicsDir;
  }
}

// One job's copies of its record and what it made.
struct DownloadWork {
  explicit DownloadWork(core::RunningEngine& e) : engine(e) {}
  core::RunningEngine& engine;
  std::string messageName;
  CefRefPtr<CefBrowser> browser;
  int unitType = 0;
  int unitId = 0;
  std::string url;
  std::string uuid;
  std::string programFolder;
};

// Fetches url into path with a handle of the download pool, reporting progress; sends "100"
// when it succeeded. False when no handle was free or the transfer failed.
bool FetchFile(DownloadWork& work, const std::string& path) {
  CURL* curl = work.engine.acquireDownloadCurlHandle();
  if (curl == nullptr) return false;
  DownloadProgressContext context;
  context.messageName = work.messageName;
  context.browser = work.browser;
  context.curl = curl;
  context.unitType = work.unitType;
  context.unitId = work.unitId;
  core::FileTransfer transfer;
  transfer.url = work.url;
  transfer.referer = work.engine.getRefererUrl();
  transfer.progress = DownloadProgress;
  transfer.progressData = &context;
  const bool fetched = core::TransferToFile(curl, transfer, path);
  work.engine.releaseDownloadCurlHandle(curl);
  if (fetched)
    SendDownloadStatus(work.browser, work.messageName, work.unitType, work.unitId, "100");
  return fetched;
}

// The file goes to "temp" first and replaces the target only once it arrived whole, so a
// failed download keeps the earlier file.
std::string DownloadSingleFile(DownloadWork& work) {
  const std::string name = core::FileNameOfPath(work.url);
  if (!IsPlainName(name)) return kStatusError;
  const std::string& p = work.programFolder;
  if (work.unitType != 13 && !MakeFolder(p + "/" + sql::kActivityImgDir)) return kStatusError;
  const std::string folder = p + "/" + SingleFileFolderOf(work.unitType);
  if (!MakeFolder(folder)) return kStatusError;
  if (work.unitType != 13) work.url = core::UrlEncodeHigh(work.url);

  const std::string part = p + "/" + sql::kTempDir + "/" + work.uuid;
  if (!FetchFile(work, part)) {
    DeleteIfPresent(part);
    return kStatusError;
  }
  std::error_code ec;
  std::filesystem::rename(part, folder + "/" + name, ec);
  if (ec) {
    DeleteIfPresent(part);
    return kStatusError;
  }
  return kStatusOk;
}

// Converts every MP3 file directly in folder to a WAV file beside it and deletes the MP3.
void ConvertMp3Files(core::RunningEngine& engine, const std::string& folder) {
  std::vector<std::string> names;
  ListMp3Files(folder, names, "", false);
  for (const std::string& name : names) {
    const std::string mp3 = folder + "/" + name + ".mp3";
    if (!core::PathExists(mp3)) continue;
    engine.decodeMp3ToWav(mp3, folder + "/" + name + ".wav");
    DeleteIfPresent(mp3);
  }
}

// Unpacks, converts and marks the package in a staging sibling of its folder and swaps it in
// only then, so a corrupt or failed download keeps the installed package.
std::string InstallPackage(DownloadWork& work, const std::string& archive) {
  const std::string typeFolder =
      work.programFolder + "/" + sql::kUnitZipDir + "/" + std::to_string(work.unitType);
  std::error_code ec;
  std::filesystem::create_directories(typeFolder, ec);
  // Names that the start-up scan, which reads folder names as unit ids, never takes for one.
  const std::string staging = typeFolder + "/.new-" + work.uuid;
  const std::string replaced = typeFolder + "/.old-" + work.uuid;
  const std::string folder = typeFolder + "/" + std::to_string(work.unitId);
  if (!MakeFolder(staging)) return kStatusError;
  bool ready = core::ExtractZipFlat(archive, staging) == 0;
  if (ready) {
    ConvertMp3Files(work.engine, staging);
    std::FILE* marker = std::fopen((staging + "/" + sql::kUnitReadyMarker).c_str(), "wb");
    ready = marker != nullptr && std::fclose(marker) == 0;
  }
  if (ready && core::PathExists(folder)) {
    std::filesystem::rename(folder, replaced, ec);
    ready = !ec;
  }
  if (ready) {
    std::filesystem::rename(staging, folder, ec);
    if (ec) {
      std::filesystem::rename(replaced, folder, ec);
      ready = false;
    }
  }
  DeleteIfPresent(staging);
  DeleteIfPresent(replaced);
  return ready ? kStatusOk : kStatusError;
}

std::string RunDownload(DownloadWork& work) {
  switch (LayoutOf(work.unitType, work.unitId)) {
    case Layout::kSingleFile:
      return DownloadSingleFile(work);
    case Layout::kNone:
      return kStatusError;
    case Layout::kLater:
      // Placeholder: library item files, item-library packages, word-exercise units, activity
      // resources and the packages unpacked with their paths (types 4-6, 10, 13, 91-93) are
      // laid down once their layouts are built; until then they are refused untransferred.
      return kStatusError;
    case Layout::kTempFile:
    case Layout::kPackage:
      break;
  }
  const std::string archive = work.programFolder + "/" + sql::kTempDir + "/" + work.uuid + ".zip";
  std::string status = kStatusError;
  if (FetchFile(work, archive)) {
    if (work.unitId < 0) return kStatusOk;  // stays in "temp" until the next start
    status = InstallPackage(work, archive);
  }
  DeleteIfPresent(archive);
  return status;
}

}  // namespace

void UzfDownloadHandler::onUzfDownload(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                       CefProcessId /*sourceProcess*/,
                                       CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  const bool withExtra = kFourArguments.matches(*arguments);
  if (!withExtra && !kThreeArguments.matches(*arguments)) return;
  const int unitType = arguments->GetInt(0);
  const int unitId = arguments->GetInt(1);
  const std::string url = core::WideToAnsi(arguments->GetString(2));
  const std::string extra = withExtra ? core::WideToAnsi(arguments->GetString(3)) : "";
  core::RunningEngine& engine = EngineOf(client);
  core::JobFunction job = [&engine](int jobId) { UzfDownloadWorker(engine, jobId); };
  if (!engine.addDownloadJob(MessageName(message), browser, job, unitType, unitId, url, extra)) {
    SendDownloadStatus(browser, MessageName(message), unitType, unitId, kStatusError);
  }
}

void UzfDownloadWorker(core::RunningEngine& engine, int jobId) {
  core::DownloadJob* job = engine.getDownloadJob(jobId);
  if (job == nullptr) return;
  DownloadWork work(engine);
  work.messageName = job->messageName;
  work.browser = job->browser;
  work.unitType = job->firstNumber;
  work.unitId = job->secondNumber;
  work.url = job->firstText;
  work.uuid = platform::NewUuidText();
  work.programFolder = engine.getProgramFolder();
  std::string status = kStatusError;
  try {
    status = RunDownload(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", work.messageName.c_str(), e.what());
  }
  SendDownloadStatus(work.browser, work.messageName, work.unitType, work.unitId, status);
  engine.removeDownloadJob(jobId);
}

int DownloadProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t /*uploadTotal*/,
                     curl_off_t /*uploadNow*/) {
  if (total <= 0) return 0;
  auto* progress = static_cast<DownloadProgressContext*>(context);
  const int percent = static_cast<int>(static_cast<double>(now) / static_cast<double>(total) * 100);
  double elapsed = 0.0;
  curl_easy_getinfo(progress->curl, CURLINFO_TOTAL_TIME, &elapsed);
  if (elapsed - progress->lastReportTime >= 0.1) {
    progress->lastReportTime = elapsed;
    if (percent > 0) {
      SendDownloadStatus(progress->browser, progress->messageName, progress->unitType,
                         progress->unitId, std::to_string(percent));
    }
  }
  return 0;
}

void ListMp3Files(const std::string& folder, std::vector<std::string>& out,
                  const std::string& prefix, bool recursive) {
  for (const core::FolderEntry& entry : core::ListFolder(folder)) {
    const std::string& name = entry.name;
    if (entry.isFolder) {
      if (recursive) {
        ListMp3Files(folder + "/" + name, out, prefix.empty() ? name : prefix + "/" + name, true);
      }
    } else if (name.size() > 4 &&
               (name.find(".mp3") != std::string::npos || name.find(".MP3") != std::string::npos)) {
      const std::string base = name.substr(0, name.size() - 4);
      out.push_back(prefix.empty() ? base : prefix + "/" + base);
    }
  }
}

}  // namespace handlers
