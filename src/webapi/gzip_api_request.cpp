#include "webapi/gzip_api_request.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "core/archive.h"
#include "db/text_constants.h"
#include "platform/uuid.h"
#include "webapi/request_transfer.h"

namespace webapi {
namespace {

struct ReplyFile {
  std::FILE* file;
  size_t written = 0;
  size_t limit = kMaxReplyBytes;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libcurl write callback: the chunk goes to the file; a short write or a reply past the limit
// answers less than the chunk, which ends the transfer as failed.
size_t WriteToReplyFile(char* data, size_t size, size_t count, void* target) {
  auto* reply = static_cast<ReplyFile*>(target);
  if (count != 0 && size > reply->limit / count) return 0;
  const size_t chunk = size * count;
  if (chunk > reply->limit - reply->written) return 0;
  const size_t stored = std::fwrite(data, 1, chunk, reply->file);
  reply->written += stored;
  return stored;
}

}  // namespace

GzipApiRequest::GzipApiRequest(std::string baseUrl, int connectTimeoutSec, int timeoutSec,
                               bool external, core::RunningEngine& engine)
    : RequestBase(std::move(baseUrl), connectTimeoutSec, timeoutSec, external, engine) {}

bool GzipApiRequest::get() {
  clearReply();
  return send(internal::WithDebugFlag(url(), engine()), nullptr, ".gz");
}

bool GzipApiRequest::post() {
  clearReply();
  const std::string body = postBody();
  return send(url(), &body, "");
}

bool GzipApiRequest::send(std::string address, const std::string* body, const char* fileSuffix) {
  internal::PooledCurlHandle handle(engine());
  if (handle.get() == nullptr) return false;
  // Every reply gets a file of its own, so parallel downloads never share one.
  const std::string uuid = platform::NewUuidText();
  const std::string path =
      engine().getProgramFolder() + "/" + sql::kTempDir + "/" + uuid + fileSuffix;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w+b"));
  if (!file) return false;

  ReplyFile target{file.get()};
  internal::TransferSpec spec(std::move(address), body, connectTimeoutSec(), timeoutSec(),
                              external());
  spec.offerAllEncodings = false;
  spec.write = WriteToReplyFile;
  spec.target = &target;
  const CURLcode code = internal::RunTransfer(engine(), handle.get(), spec);
  // Closed before reading back, so every byte written is on disk.
  const bool closed = std::fclose(file.release()) == 0;
  if (code != CURLE_OK || !closed) return false;
  std::string text = core::ReadGzipFile(path, kMaxReplyBytes);
  // Bytes arrived but nothing could be read back: the gzip data was broken or inflates past
  // the reader's bound.
  if (text.empty() && target.written > 0) return false;
  storeReply(text, spec.keepsReplyAsReceived());
  return true;
}

}  // namespace webapi
