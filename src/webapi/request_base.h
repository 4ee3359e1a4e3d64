#pragma once
// RequestBase: what both request bases (ApiRequest in memory, GzipApiRequest through a
// temporary file) hold and share: base URL, time-outs, external flag, the reply of the last
// send and its lazily parsed JSON document. A request object is created by its caller for one
// send, used by one thread and destroyed after its reply has been read.

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

#include "core/running_engine.h"
#include "webapi/json_reply.h"

namespace webapi {

// Time-outs that a constructor given 0 or less uses instead.
inline constexpr int kDefaultConnectTimeoutSec = 6;
inline constexpr int kDefaultTimeoutSec = 20;

// Largest reply a request holds once decoded, in memory or in its temporary file, and the
// bound the gzip reader of the temporary file gets, so both bases refuse the same sizes. The
// largest list the savers take, a teacher's book list whose books carry their lessons and
// units, comes to some 16 MB (1,000 books of 16 KB); twice that leaves room. A reply is held
// up to four times while it is converted (the bytes, their UTF-16 form, the ANSI text), so one
// request stays near 128 MB plus what ParseBoundedJson may hold.
inline constexpr size_t kMaxReplyBytes = size_t{32} << 20;

class RequestBase {
 public:
  virtual ~RequestBase();
  RequestBase(const RequestBase&) = delete;
  RequestBase& operator=(const RequestBase&) = delete;

  // Sends a GET of url(); true when libcurl completed the transfer, whatever the HTTP status,
  // and the reply is then in reply(). False, with an empty reply, when no handle of the
  // general pool was free (nothing is sent) or the transfer failed.
  virtual bool get() = 0;
  // A copy of the reply of the last send; empty before the first and after a failed one.
  virtual std::string reply() const;
  // Sends a POST of postBody() to url(); answers as get() does.
  virtual bool post() = 0;
  // The full request address; here the base URL. Not const: an endpoint may make a new
  // parameter for every address it builds.
  virtual std::string url();
  // The form body of a POST; here the empty text.
  virtual std::string postBody() const;

 protected:
  // connectTimeoutSec and timeoutSec of 0 or less become kDefaultConnectTimeoutSec and
  // kDefaultTimeoutSec. An external request goes to a host outside the service: its GET sends
  // no request key headers but a Referer, and its reply is kept as received. engine must
  // outlive the request.
  RequestBase(std::string baseUrl, int connectTimeoutSec, int timeoutSec, bool external,
              core::RunningEngine& engine);

  core::RunningEngine& engine() const { return engine_; }
  const std::string& baseUrl() const { return baseUrl_; }
  int connectTimeoutSec() const { return connectTimeoutSec_; }
  int timeoutSec() const { return timeoutSec_; }
  bool external() const { return external_; }
  const std::string& replyText() const { return reply_; }
  // The reply parsed as JSON on the first call after a send, then kept.
  const rapidjson::Document& replyDocument() { return json_.parse(reply_); }
  JsonReply& jsonReply() { return json_; }

  // Starts a send: the reply and its parsed document are forgotten.
  void clearReply();
  // Stores the received bytes: unchanged when keepAsReceived, else converted from UTF-8 to
  // the ANSI code page.
  void storeReply(const std::string& bytes, bool keepAsReceived);

 private:
  core::RunningEngine& engine_;
  std::string baseUrl_;
  std::string reply_;
  int connectTimeoutSec_;
  int timeoutSec_;
  bool external_;
  JsonReply json_;
};

}  // namespace webapi
