#pragma once
// ApiRequest: the in-memory request base. An endpoint class derives from it, supplies url()
// (and postBody() for a form post), is sent once with get() or post() and then reads its
// reply. Owned by its caller; one thread.

#include <cstddef>
#include <string>

#include "core/running_engine.h"
#include "webapi/request_base.h"

namespace webapi {

class ApiRequest : public RequestBase {
 public:
  // See RequestBase: time-outs of 0 or less become 6 and 20 seconds. The engine supplies the
  // curl handles, server clock, request serial, debug flag and Referer.
  ApiRequest(std::string baseUrl, int connectTimeoutSec, int timeoutSec, bool external,
             core::RunningEngine& engine = core::RunningEngine::instance());

  // GET of url() (with the debug parameter while the engine's debug flag is set); writes one
  // log line to standard error once a handle was taken. The reply is converted from UTF-8
  // unless the request is external.
  bool get() override;
  // POST of postBody() to url(): never a debug parameter, always the request key headers, no
  // log line, the reply always converted from UTF-8.
  bool post() override;

  // The reply is a JSON object whose member "result" is the boolean true.
  bool isResultOk();
  // The reply is a JSON object whose member "code" is the integer 0.
  bool isCodeOk();

 private:
  // One transfer of address (a POST of *body when body is set), the reply kept in memory.
  bool send(std::string address, const std::string* body);
};

// Where AppendToReplyBuffer collects a reply.
struct ReplyBuffer {
  std::string bytes;
  size_t limit = kMaxReplyBytes;  // larger replies are refused
};

// libcurl write callback of ApiRequest: appends size * count bytes of data to the ReplyBuffer
// at buffer and answers that count. Answers 0, which ends the transfer as failed, when the
// reply would grow past the buffer's limit or memory runs out.
size_t AppendToReplyBuffer(char* data, size_t size, size_t count, void* buffer);

}  // namespace webapi
