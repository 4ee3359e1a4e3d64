#pragma once
// The remote-page cache: the keys and files under which remote addresses that the pages
// request are kept in "if_cache_dl/<number>", the job that downloads one address into its file,
// and the answer from the stored copy while the program is offline. Stateless; the registry of
// what was stored in this run is the engine's. Any thread.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/cef_resource_handler.h"

namespace core {
class RunningEngine;
}

namespace shell {

// The cache number under which the browser client keeps remote pages.
inline constexpr int kBrowserPageCache = 1;

// The page key of url for user userId: a "sessionKey" parameter, first in the query or later,
// becomes "userId=<userId>" with the pairs around it kept, so a user's key stays the same from
// one login to the next; an address without one is its own key.
std::string PageKeyOf(const std::string& url, int userId);

// The page key percent-escaped as libcurl escapes addresses; empty when escaping fails.
std::string EscapedKeyOf(const std::string& pageKey);

// The key under which the engine records a stored address: "<number>#<escaped key>".
std::string RegistryKeyOf(int number, const std::string& escapedKey);

// The cache file of an escaped key: programFolder/if_cache_dl/<number>/<name>. The name is the
// escaped key; one longer than 200 bytes, which a file name cannot be, is cut to its first 160
// bytes followed by the MD5 hex digest of the whole escaped key.
std::string PageCacheFile(const std::string& programFolder, int number,
                          const std::string& escapedKey);

// True when url's path ends in ".html", ".htm" or ".jsp" (exactly, case-sensitive), or is "/".
bool IsPageUrl(const std::string& url);

// The page scramble: every byte XOR one constant. It is its own inverse, so the same call
// stores a page and gives it back.
void ScrambleBytes(char* bytes, size_t count);

// The curl write callback for pages: writes the size * count bytes scrambled to the FILE*
// given as write data and answers the number of bytes written; a short count ends the
// transfer with an error.
size_t CurlWriteScrambled(char* bytes, size_t size, size_t count, void* file);

// The cache-download job jobId of engine: downloads the job's address (session key included)
// into its cache file, a page scrambled, every body decoded, and records its registry key in
// engine once the complete copy has replaced the cache file. A failed or short transfer or an
// error status leaves an older copy and the registry as they were. Removes the job's record
// at the end.
void PageCacheJob(core::RunningEngine& engine, int jobId);

// The stored copy of url for engine's current user, as a resource answer: a page unscrambled as
// "text/html", another resource exactly with its extension's type, else the file-type
// detector's, else "text/plain". With a "Range" header value the answer is that range of the
// address's own bytes. Null when nothing is stored or the range is not answerable.
CefRefPtr<CefResourceHandler> CachedPageAnswer(core::RunningEngine& engine, const std::string& url,
                                               const std::optional<std::string>& range);

}  // namespace shell
