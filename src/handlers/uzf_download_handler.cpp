#include "handlers/uzf_download_handler.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/archive.h"
#include "core/file_transfer.h"
#include "core/files.h"
#include "core/jobs.h"
#include "core/package_staging.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "handlers/engine_of.h"
#include "handlers/library_package.h"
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

using core::HasMp3Ending;
using core::IsLibraryKind;
using core::IsPlainName;
using core::ZipNameOf;

// A name that stays in its folder: plain and without a separator.
bool IsBareName(const std::string& name) { return core::IsSingleName(name); }

// A package folder named after its zip file: one name, and none that start-up would take for a
// dead install's staging folder and rename or delete.
bool IsPackageFolderName(const std::string& name) {
  return IsBareName(name) && !core::IsStagingFolderName(name);
}

// The extra text "L,a,b" of the item-library downloads.
struct LibraryExtra {
  std::string kind;   // L
  std::string a;      // decimal text of the second piece's value
  std::string b;      // decimal text of the third piece's value
  std::string third;  // the third piece as sent: a library package's XML file name
};

// True when extra splits at "," into exactly three non-empty pieces.
bool SplitLibraryExtra(const std::string& extra, LibraryExtra* out) {
  std::vector<std::string> pieces;
  core::SplitString(pieces, extra, ",", false);
  if (pieces.size() != 3) return false;
  out->kind = pieces[0];
  out->a = std::to_string(std::atoi(pieces[1].c_str()));
  out->b = std::to_string(std::atoi(pieces[2].c_str()));
  out->third = pieces[2];
  return true;
}

// How a job of a unit type and id lays its file down.
enum class Layout {
  kSingleFile,   // a file under a resource folder, replaced whole after the transfer
  kTempFile,     // fetched into "temp", where it stays until the next start
  kLibraryItem,  // one library item's content or audio, or a temp file when extra is no "L,a,b"
  kPackage,      // an archive unpacked into its package folder
  kNone,         // no place for it: refused without a transfer
};

Layout LayoutOf(int unitType, int unitId) {
  switch (unitType) {
    case 21:
    case 22:
    case 31:
    case 32:
    case 41:
      return unitId < 0 ? Layout::kLibraryItem : Layout::kNone;
    default:
      break;
  }
  if (unitId < 0) {
    return unitType == 13 || (unitType >= 71 && unitType <= 76) ? Layout::kSingleFile
                                                                : Layout::kTempFile;
  }
  return unitType >= 71 && unitType <= 79 ? Layout::kNone : Layout::kPackage;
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
  std::string extra;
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

// The file goes to "temp" first and replaces target only once it arrived whole, so a failed
// download keeps the earlier file.
bool FetchInPlace(DownloadWork& work, const std::string& target) {
  const std::string part = work.programFolder + "/" + sql::kTempDir + "/" + work.uuid;
  if (!FetchFile(work, part)) {
    DeleteIfPresent(part);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, target, ec);
  if (ec) {
    DeleteIfPresent(part);
    return false;
  }
  return true;
}

std::string DownloadSingleFile(DownloadWork& work) {
  const std::string name = core::FileNameOfPath(work.url);
  if (!IsPlainName(name)) return kStatusError;
  const std::string& p = work.programFolder;
  if (work.unitType != 13 && !MakeFolder(p + "/" + sql::kActivityImgDir)) return kStatusError;
  const std::string folder = p + "/" + SingleFileFolderOf(work.unitType);
  if (!MakeFolder(folder)) return kStatusError;
  if (work.unitType != 13) work.url = core::UrlEncodeHigh(work.url);
  return FetchInPlace(work, folder + "/" + name) ? kStatusOk : kStatusError;
}

// A library item's file goes to unit_zip_dl/L/a/b (audio into its "mp3" subfolder, decoded to
// WAV there); the kind folder L must exist already.
std::string DownloadLibraryItem(DownloadWork& work, const LibraryExtra& library) {
  const std::string name = core::FileNameOfPath(work.url);
  if (!IsPlainName(name) || !IsLibraryKind(library.kind)) return kStatusError;
  const bool audio = work.unitType == 22 || work.unitType == 32;
  std::string folder = core::LibraryKindFolder(work.programFolder, library.kind);
  if (!core::IsDirectory(folder)) return kStatusError;
  for (const std::string& part : {library.a, library.b, std::string(audio ? "mp3" : "")}) {
    if (part.empty()) continue;
    folder += "/" + part;
    if (!MakeFolder(folder)) return kStatusError;
  }
  const std::string target = folder + "/" + name;
  if (!FetchInPlace(work, target)) return kStatusError;

  // The row id is the negated unit id; one beyond the int range names no row.
  const int64_t negated = -static_cast<int64_t>(work.unitId);
  const int rowId = negated > INT_MAX ? 0 : static_cast<int>(negated);
  if (!audio) {
    MarkLibraryItemFile(work.engine, library.kind, rowId, LibraryItemFile::kContent);
  } else if (HasMp3Ending(name)) {
    const std::string wav = target.substr(0, target.size() - 4) + ".wav";
    if (core::PathExists(target) && work.engine.decodeMp3ToWav(target, wav) != -1) {
      MarkLibraryItemFile(work.engine, library.kind, rowId, LibraryItemFile::kAudio);
    }
    DeleteIfPresent(target);
  }
  return kStatusOk;
}

// Where and how a package is unpacked.
struct PackagePlan {
  std::string parent;  // holds the package folder; created when missing
  std::string name;    // the package folder's name in parent
  bool keepPaths = false;
  bool ownFolderInArchive = false;  // the archive holds the package folder itself
  bool convertMp3 = true;
  bool recursiveMp3 = false;
  bool wordExTemplate = false;
  std::string library;     // L for an item-library package, else empty
  std::string libraryXml;  // that package's XML file name
};

// False when the unit type and extra name no safe package folder: such a job is refused before
// its transfer.
bool PlanPackage(const DownloadWork& work, PackagePlan* plan) {
  const std::string& programFolder = work.programFolder;
  switch (work.unitType) {
    case 20:
    case 30:
    case 40: {
      LibraryExtra library;
      if (!SplitLibraryExtra(work.extra, &library) || !IsLibraryKind(library.kind) ||
          !IsBareName(library.third)) {
        return false;
      }
      plan->parent = core::LibraryKindFolder(programFolder, library.kind);
      plan->name = library.a;
      plan->keepPaths = true;
      plan->convertMp3 = false;
      plan->library = library.kind;
      plan->libraryXml = library.third;
      return true;
    }
    case 23:
      plan->parent = core::WordExBookFolder(programFolder, std::atoi(work.extra.c_str()));
      plan->name = ZipNameOf(work.url);
      plan->keepPaths = true;
      plan->recursiveMp3 = true;
      plan->wordExTemplate = true;
      return IsPackageFolderName(plan->name);
    case 53:
      plan->parent = core::ActivityResRoot(programFolder);
      plan->name = ZipNameOf(work.url);
      return IsPackageFolderName(plan->name);
    default:
      break;
  }
  plan->parent = core::UnitTypeFolder(programFolder, work.unitType);
  plan->name = std::to_string(work.unitId);
  switch (work.unitType) {
    case 4:
    case 5:
    case 6:
    case 91:
    case 92:
    case 93:
      plan->keepPaths = true;
      break;
    case 10:
      plan->keepPaths = true;
      plan->ownFolderInArchive = true;
      plan->recursiveMp3 = true;
      break;
    case 13:
      plan->convertMp3 = false;
      break;
    default:
      break;
  }
  return true;
}

// Converts the MP3 files of folder to WAV files beside them and deletes the MP3s; a word
// exercise gets its template copied in after the listing, so the template's MP3s stay. An MP3
// that does not decode is kept, so the unit keeps its audio in one form. False when the
// template could not all be copied.
bool ConvertPackage(core::RunningEngine& engine, const PackagePlan& plan,
                    const std::string& folder) {
  std::vector<std::string> names;
  ListMp3Files(folder, names, "", plan.recursiveMp3);
  if (plan.wordExTemplate &&
      core::CopyTree(engine.getProgramFolder() + "/" + sql::kWordExTemplateDir, folder) != 1) {
    return false;
  }
  for (const std::string& name : names) {
    const std::string mp3 = folder + "/" + name + ".mp3";
    if (!core::PathExists(mp3)) continue;
    if (engine.decodeMp3ToWav(mp3, folder + "/" + name + ".wav") == 0) DeleteIfPresent(mp3);
  }
  return true;
}

// Unpacks, converts and marks the package in a staging folder beside its folder and swaps it
// in only then, so a corrupt or failed download, or a process that dies at any moment, keeps
// the installed package. False also when the files a unit-folder archive holds beside its unit
// could not all be copied; the unit is swapped in then.
bool StageAndSwap(DownloadWork& work, const PackagePlan& plan, const std::string& archive) {
  core::PackageStaging staging(plan.parent, plan.name, work.uuid);
  if (!staging.created()) return false;
  bool ready = (plan.keepPaths ? core::ExtractZipToFolder(archive, staging.path())
                               : core::ExtractZipFlat(archive, staging.path())) == 0;
  const std::string staged =
      plan.ownFolderInArchive ? staging.path() + "/" + plan.name : staging.path();
  if (ready) ready = MakeFolder(staged);
  if (ready && plan.convertMp3) ready = ConvertPackage(work.engine, plan, staged);
  if (ready) {
    std::FILE* marker = std::fopen((staged + "/" + sql::kUnitReadyMarker).c_str(), "wb");
    ready = marker != nullptr && std::fclose(marker) == 0;
  }
  if (ready) ready = staging.swapIn(staged);
  // What the archive holds beside its own unit folder joins the type folder file by file. The
  // unit's name is left out: after the swap it holds what the deletion of the replaced unit could
  // not remove, which stays under the staging folder's name for a later start to delete. The
  // unit stays swapped in when that copy fails; the page hears of the failure.
  if (ready && plan.ownFolderInArchive) {
    ready = core::CopyTree(staging.path(), plan.parent, plan.name) == 1;
  }
  return ready;
}

std::string InstallPackage(DownloadWork& work, const PackagePlan& plan,
                           const std::string& archive) {
  std::error_code ec;
  std::filesystem::create_directories(plan.parent, ec);
  if (!StageAndSwap(work, plan, archive)) return kStatusError;
  if (!plan.library.empty()) {
    return ImportLibraryPackage(work.engine, plan.library,
                                plan.parent + "/" + plan.name + "/" + plan.libraryXml);
  }
  return kStatusOk;
}

std::string RunDownload(DownloadWork& work) {
  PackagePlan plan;
  switch (LayoutOf(work.unitType, work.unitId)) {
    case Layout::kSingleFile:
      return DownloadSingleFile(work);
    case Layout::kNone:
      return kStatusError;
    case Layout::kLibraryItem: {
      LibraryExtra library;
      if (SplitLibraryExtra(work.extra, &library)) return DownloadLibraryItem(work, library);
      break;
    }
    case Layout::kPackage:
      if (!PlanPackage(work, &plan)) return kStatusError;
      break;
    case Layout::kTempFile:
      break;
  }
  const std::string archive = work.programFolder + "/" + sql::kTempDir + "/" + work.uuid + ".zip";
  std::string status = kStatusError;
  if (FetchFile(work, archive)) {
    if (work.unitId < 0) return kStatusOk;  // stays in "temp" until the next start
    status = InstallPackage(work, plan, archive);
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
  work.extra = job->secondText;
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
    } else if (HasMp3Ending(name)) {
      const std::string base = name.substr(0, name.size() - 4);
      out.push_back(prefix.empty() ? base : prefix + "/" + base);
    }
  }
}

}  // namespace handlers
