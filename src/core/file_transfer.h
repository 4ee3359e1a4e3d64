#pragma once
// The one set-up of libcurl that fetches a remote file into a local one: http and https only
// (redirects included), a connect time-out, a cut-off for stalled transfers, optional progress.
// Stateless apart from the stall window; any thread, one transfer per curl handle at a time.

#include <curl/curl.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/transfer_limits.h"

namespace core {

// The curl write callback: writes count items of size bytes from data to the FILE* given as
// the transfer's write data and answers the number of items written, so a short write (a full
// disk) aborts the transfer.
size_t CurlWriteToFile(char* data, size_t size, size_t count, void* file);

// What a file transfer asks of the server and of libcurl.
struct FileTransfer {
  std::string url;
  std::string referer;              // sent as Referer when not empty
  long connectTimeoutSeconds = 10;  //
  long totalTimeoutSeconds = 0;     // 0: no limit on the whole transfer
  // Offers every content encoding libcurl can decode and stores the decoded body; otherwise
  // no Accept-Encoding is sent and the body is stored as it arrives.
  bool acceptEncodings = false;
  // Writes the body to the file; CurlWriteToFile stores it as received.
  curl_write_callback write = CurlWriteToFile;
  // When set, called during the transfer with progressData (CURLOPT_XFERINFOFUNCTION).
  curl_xferinfo_callback progress = nullptr;
  void* progressData = nullptr;
};

// Fills curl for transfer, writing the body to file through transfer.write, performs it and
// answers true when libcurl reported success and the final status was 200: a 204, a 304 or a
// redirect that names no target carries no file. False for a url of another scheme (also
// reached through a redirect), a refused connection, more than 10 redirects, a transfer that
// stayed below 1 byte/s for the stall window, a failed write or any other status (whose body
// may be in file already). curl is not reset.
bool PerformFileTransfer(CURL* curl, const FileTransfer& transfer, std::FILE* file);

// As PerformFileTransfer into the file at path, created or emptied ("wb") and closed before
// the answer. False also when the file cannot be opened (nothing transferred) or closed; what
// was written stays at path.
bool TransferToFile(CURL* curl, const FileTransfer& transfer, const std::string& path);

// The seconds a transfer may stay below 1 byte/s before it is cut off; 60 unless a test
// shortened it with SetTransferStallSeconds.
using platform::SetTransferStallSeconds;
using platform::TransferStallSeconds;

}  // namespace core
