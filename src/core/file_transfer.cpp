/*
 * Fetches one remote file into a local one with libcurl. PerformFileTransfer sets every option
 * from a FileTransfer on the caller's handle and judges the outcome, TransferToFile wraps it with
 * opening and closing the target file, and CurlWriteToFile is the default sink that hands
 * libcurl's bytes to fwrite.
 */
#include "core/file_transfer.h"

namespace core {

size_t CurlWriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

bool PerformFileTransfer(CURL* curl, const FileTransfer& transfer, std::FILE* file) {
  curl_easy_setopt(curl, CURLOPT_URL, transfer.url.c_str());
  platform::LimitToWebProtocols(curl);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, transfer.write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
  if (transfer.progress != nullptr) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transfer.progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer.progressData);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  } else {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  }
  // No signals are used for time-outs, which keeps the handle usable from any thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!transfer.referer.empty()) curl_easy_setopt(curl, CURLOPT_REFERER, transfer.referer.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, transfer.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, transfer.totalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 60L);
  platform::CutOffStalls(curl);
  // An empty text offers every encoding libcurl supports and has libcurl decode the body.
  if (transfer.acceptEncodings) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (curl_easy_perform(curl) != CURLE_OK) return false;
  long status = 0;
  // With redirects followed, this is the status of the last reply, so a 302 without a target or a
  // 206 counts as a failure.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // No range is ever asked for, so only a whole body counts.
  return status == 200;
}

bool TransferToFile(CURL* curl, const FileTransfer& transfer, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool transferred = PerformFileTransfer(curl, transfer, file);
  // The file is closed even after a failed transfer; a close that fails, for example when buffered
  // bytes cannot be written, also makes the answer false.
  const bool closed = std::fclose(file) == 0;
  return transferred && closed;
}

}  // namespace core
