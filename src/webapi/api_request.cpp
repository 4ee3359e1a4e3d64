/*
 * Sends an endpoint's request once through a pooled curl handle and collects the reply in memory,
 * up to ReplyBuffer's limit, before handing it to RequestBase.
 */
#include "webapi/api_request.h"

#include <new>
#include <utility>

#include "webapi/request_transfer.h"

namespace webapi {

ApiRequest::ApiRequest(std::string baseUrl, int connectTimeoutSec, int timeoutSec, bool external,
                       core::RunningEngine& engine)
    : RequestBase(std::move(baseUrl), connectTimeoutSec, timeoutSec, external, engine) {}

bool ApiRequest::get() {
  // Clears the previous reply first, so a failed send leaves no stale reply behind.
  clearReply();
  return send(internal::WithDebugFlag(url(), engine()), nullptr);
}

bool ApiRequest::post() {
  clearReply();
  const std::string body = postBody();
  return send(url(), &body);
}

bool ApiRequest::send(std::string address, const std::string* body) {
  internal::PooledCurlHandle handle(engine());
  // If the engine's pool yields no handle, the send fails without any transfer.
  if (handle.get() == nullptr) return false;
  ReplyBuffer buffer;
  internal::TransferSpec spec(std::move(address), body, connectTimeoutSec(), timeoutSec(),
                              external());
  spec.write = AppendToReplyBuffer;
  spec.target = &buffer;
  if (internal::RunTransfer(engine(), handle.get(), spec) != CURLE_OK) return false;
  // Reached only on CURLE_OK, so a failed transfer stores nothing.
  storeReply(buffer.bytes, spec.keepsReplyAsReceived());
  return true;
}

bool ApiRequest::isResultOk() { return jsonReply().isResultOk(replyText()); }

bool ApiRequest::isCodeOk() { return jsonReply().isCodeOk(replyText()); }

size_t AppendToReplyBuffer(char* data, size_t size, size_t count, void* buffer) {
  auto* reply = static_cast<ReplyBuffer*>(buffer);
  // Compares by division so that size * count cannot overflow: with limit 100, count 10 and size
  // 11, 11 > 10 refuses.
  if (count != 0 && size > reply->limit / count) return 0;
  const size_t chunk = size * count;
  // bytes.size() never exceeds limit, so this subtraction cannot wrap.
  if (chunk > reply->limit - reply->bytes.size()) return 0;
  try {
    reply->bytes.append(data, chunk);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return chunk;
}

}  // namespace webapi
