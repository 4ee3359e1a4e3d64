/*
 * Caches web-application addresses as files under programFolder/if_cache_dl/<number> and serves
 * them back to the browser. A cache job downloads an address unless the engine already marks its
 * registry key (number plus escaped key) as cached. It writes to a .part file that is renamed into
 * place, and XORs every byte of a page (html, htm, jsp or the path "/") with a fixed byte. The key
 * replaces the address's sessionKey parameter with the current userId. CachedPageAnswer maps an
 * address through the same key to its file in the kBrowserPageCache folder and answers with a
 * whole file or a range of it.
 */
#include "shell/page_cache.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/codecs.h"
#include "core/file_transfer.h"
#include "core/files.h"
#include "core/jobs.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "platform/cef_request.h"
#include "platform/uuid.h"
#include "shell/resource_answers.h"

namespace shell {
namespace {

// XOR with the same byte is its own inverse, so applying ScrambleBytes twice restores the original
// bytes.
constexpr unsigned char kScrambleByte = 0x6B;

// Escaped keys up to this length are file names of their own; longer ones are cut and made
// unique by their digest.
constexpr size_t kLongestCacheName = 200;
// A cut name is these 160 characters plus the 32-character MD5 hex digest, 192 in all, which stays
// within kLongestCacheName.
constexpr size_t kCutCacheName = 160;

// The address's path as the engine's URL parser gives it; empty when it cannot be parsed.
std::string PathOfUrl(const std::string& url) {
  CefURLParts parts;
  if (!CefParseURL(core::AnsiToWide(url), parts)) return std::string();
  return core::WideToAnsi(parts.path);
}

bool IsPagePath(const std::string& path) {
  // A path without a dot is a page only when it is exactly "/", so "/app/main" is not a page,
  // while "/app/index.html" is one through its extension.
  if (path.find('.') == std::string::npos) return path == "/";
  const std::string extension = ExtensionOfPath(path);
  return extension == "html" || extension == "htm" || extension == "jsp";
}

// Makes programFolder/if_cache_dl/<number> a folder where it is not one yet.
void MakeCacheFolder(const std::string& programFolder, int number) {
  std::error_code error;
  const std::string top = programFolder + "/if_cache_dl";
  // The error_code overloads keep a failed create_directory from throwing, and the error is not
  // looked at.
  if (!core::IsDirectory(top)) std::filesystem::create_directory(top, error);
  const std::string folder = top + "/" + std::to_string(number);
  if (!core::IsDirectory(folder)) std::filesystem::create_directory(folder, error);
}

void StoreAddress(core::RunningEngine& engine, int number, const std::string& url) {
  const std::string programFolder = engine.getProgramFolder();
  if (programFolder.empty()) return;
  MakeCacheFolder(programFolder, number);
  const bool page = IsPageUrl(url);
  const std::string escapedKey = EscapedKeyOf(PageKeyOf(url, engine.getCurUserId()));
  if (escapedKey.empty()) return;
  const std::string registryKey = RegistryKeyOf(number, escapedKey);
  // An address whose key is already marked is not downloaded again.
  if (engine.isPageCached(registryKey)) return;

  const std::string cacheFile = PageCacheFile(programFolder, number, escapedKey);
  // The download goes to a name of its own beside the cache file and replaces it by a rename:
  // a reader or a second job for the address sees the old copy or a complete new one, never
  // a part.
  const std::string partFile = programFolder + "/if_cache_dl/" + std::to_string(number) + "/" +
                               platform::NewUuidText() + ".part";
  // A handle taken from the engine is given back after the transfer, whether or not the transfer
  // worked. When the engine has no handle to give, the address is skipped without being marked.
  CURL* curl = engine.acquireCacheCurlHandle();
  if (curl == nullptr) return;
  core::FileTransfer transfer;
  transfer.url = url;
  transfer.connectTimeoutSeconds = 6;
  transfer.totalTimeoutSeconds = 20;
  transfer.acceptEncodings = true;
  // Only pages are scrambled on the way to disk. Other resources are written as they arrive.
  transfer.write = page ? CurlWriteScrambled : core::CurlWriteToFile;
  // The rename runs only after a complete transfer, because && short-circuits.
  const bool stored = core::TransferToFile(curl, transfer, partFile) &&
                      std::rename(partFile.c_str(), cacheFile.c_str()) == 0;
  engine.releaseCacheCurlHandle(curl);
  if (stored) {
    engine.markPageCached(registryKey);
  } else {
    // A failed transfer or rename removes the part file and leaves the key unmarked, so a later
    // job can try the address again.
    std::remove(partFile.c_str());
  }
}

}  // namespace

std::string PageKeyOf(const std::string& url, int userId) {
  const char* replacement = "?userId=";
  size_t at = url.find("?sessionKey=");
  if (at == std::string::npos) {
    replacement = "&userId=";
    at = url.find("&sessionKey=");
  }
  if (at == std::string::npos) return url;
  const size_t next = url.find('&', at + 1);
  std::string key = url.substr(0, at) + replacement + std::to_string(userId);
  if (next != std::string::npos) key += url.substr(next);
  return key;
}

std::string EscapedKeyOf(const std::string& pageKey) {
  // libcurl percent-encodes every character except the unreserved ones, so '/', ':' and '?' become
  // %XX and the key can serve as a file name. A null result becomes an empty key, which callers
  // treat as not cacheable.
  char* escaped = curl_easy_escape(nullptr, pageKey.data(), static_cast<int>(pageKey.size()));
  if (escaped == nullptr) return std::string();
  std::string key(escaped);
  curl_free(escaped);
  return key;
}

std::string RegistryKeyOf(int number, const std::string& escapedKey) {
  // For example, number 3 and key "a%2Fb" give "3#a%2Fb".
  return std::to_string(number) + "#" + escapedKey;
}

std::string PageCacheFile(const std::string& programFolder, int number,
                          const std::string& escapedKey) {
  std::string name = escapedKey;
  // An escaped key of 250 characters becomes its first 160 characters followed by the digest of
  // the whole key.
  if (name.size() > kLongestCacheName) {
    core::Md5 digest;
    digest.update(escapedKey);
    name = escapedKey.substr(0, kCutCacheName) + digest.hexdigest();
  }
  return programFolder + "/if_cache_dl/" + std::to_string(number) + "/" + name;
}

bool IsPageUrl(const std::string& url) { return IsPagePath(PathOfUrl(url)); }

void ScrambleBytes(char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(bytes[i] ^ kScrambleByte);
}

// Copies each block of at most 16384 bytes into a stack buffer before scrambling it, so the bytes
// curl passed in stay untouched. A short fwrite stops the loop, and the count returned, smaller
// than size * count, makes libcurl abort the transfer.
size_t CurlWriteScrambled(char* bytes, size_t size, size_t count, void* file) {
  char block[16384];
  const size_t total = size * count;
  size_t written = 0;
  while (written < total) {
    const size_t piece = std::min(sizeof block, total - written);
    std::copy(bytes + written, bytes + written + piece, block);
    ScrambleBytes(block, piece);
    const size_t put = std::fwrite(block, 1, piece, static_cast<std::FILE*>(file));
    written += put;
    if (put < piece) break;
  }
  return written;
}

void PageCacheJob(core::RunningEngine& engine, int jobId) {
  try {
    const core::CacheJob* job = engine.getCacheJob(jobId);
    // A job that cannot be found returns here without reaching removeCacheJob.
    if (job == nullptr) return;
    const int number = job->number;
    const std::string url = job->text;
    // The number must be positive and the address non-empty. Otherwise the job is only removed.
    if (number > 0 && !url.empty()) StoreAddress(engine, number, url);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "PageCacheJob: %s\n", e.what());
  }
  // Runs after a stored address, a skipped one, and a caught exception alike.
  engine.removeCacheJob(jobId);
}

CefRefPtr<CefResourceHandler> CachedPageAnswer(core::RunningEngine& engine, const std::string& url,
                                               const std::optional<std::string>& range) {
  const std::string programFolder = engine.getProgramFolder();
  const std::string escapedKey = EscapedKeyOf(PageKeyOf(url, engine.getCurUserId()));
  // No program folder, no key, or no file on disk answers null.
  if (programFolder.empty() || escapedKey.empty()) return nullptr;
  const std::string file = PageCacheFile(programFolder, kBrowserPageCache, escapedKey);
  if (!core::PathExists(file)) return nullptr;

  const std::string path = PathOfUrl(url);
  const bool page = IsPagePath(path);
  std::string mimeType;
  if (page) {
    mimeType = "text/html";
  } else if (path.find('.') != std::string::npos && ExtensionOfPath(path) != "tpl") {
    mimeType = MimeTypeForExtension(ExtensionOfPath(path));
  }
  if (mimeType.empty()) mimeType = engine.getMimeType(file);
  if (mimeType.empty()) mimeType = "text/plain";
  // The page flag goes to both the range answer and the whole-file answer.
  if (range) return RangeAnswer(file, mimeType, *range, page);
  return FileAnswer(file, mimeType, page);
}

}  // namespace shell
