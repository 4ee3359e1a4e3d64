#pragma once
// PagedListRequest: the shape of every request that fetches a list of the logged-in user page
// by page. Base is ApiRequest or GzipApiRequest. The URL is the base URL, the endpoint's path
// and the three paging texts; the reply is a JSON object with "result", "totalPage",
// "timestamp" and the page's list under a name of the endpoint's. A request object serves one
// page: the caller sets the paging texts, sends it once with get(), checks it and lets the
// endpoint's saver write the page. Owned by its caller; one thread.

#include <rapidjson/document.h>

#include <string>
#include <utility>

#include "core/running_engine.h"
#include "core/text.h"
#include "webapi/json_reply.h"
#include "webapi/request_base.h"

namespace webapi {

template <typename Base>
class PagedListRequest : public Base {
 public:
  // sessionKey: the session key in decimal; timestamp: the list's stamp of its last complete
  // synchronisation (may be empty); pageNum: the page index in decimal, from 0.
  void setPaging(std::string sessionKey, std::string timestamp, std::string pageNum) {
    sessionKey_ = std::move(sessionKey);
    timestamp_ = std::move(timestamp);
    pageNum_ = std::move(pageNum);
  }

  // base URL + path + "&sessionKey=" + key + "&timestamp=" + stamp + "&pageNum=" + page, each
  // text encoded as a query value (digits and letters pass unchanged).
  std::string url() override {
    return this->baseUrl() + path_ + "&sessionKey=" + core::EncodeQueryValue(sessionKey_, true) +
           "&timestamp=" + core::EncodeQueryValue(timestamp_, true) +
           "&pageNum=" + core::EncodeQueryValue(pageNum_, true);
  }

  // The reply is a JSON object whose member "result" is the boolean true.
  virtual bool isResultOk() { return this->jsonReply().isResultOk(this->replyText()); }
  // The integer member "totalPage" of a reply that isResultOk(); -1 otherwise, and when the
  // member is missing or no 32-bit integer.
  virtual int totalPage() {
    int pages = -1;
    if (!isResultOk() || !ReadInt(this->replyDocument(), "totalPage", pages)) return -1;
    return pages;
  }
  // The text member "timestamp" of a reply that isResultOk(), in the ANSI code page; empty
  // otherwise, and when the member is missing or no text.
  virtual std::string replyTimestamp() {
    std::string stamp;
    if (!isResultOk() || !ReadString(this->replyDocument(), "timestamp", stamp)) return {};
    return stamp;
  }

 protected:
  // baseUrl: the server base URL the endpoint's path is appended to. Time-outs 6 s to connect
  // and timeoutSec in all; not external. path must outlive the request (a constant).
  PagedListRequest(std::string baseUrl, const char* path, core::RunningEngine& engine,
                   int timeoutSec = kDefaultTimeoutSec)
      : Base(std::move(baseUrl), kDefaultConnectTimeoutSec, timeoutSec, false, engine),
        path_(path) {}

  const char* path() const { return path_; }

  // The array member name of a reply that isResultOk(); nullptr otherwise, and when the
  // member is missing or no array. Points into the reply document.
  const rapidjson::Value* pageList(const char* name) {
    return isResultOk() ? ArrayMember(this->replyDocument(), name) : nullptr;
  }

 private:
  const char* path_;
  std::string sessionKey_;
  std::string timestamp_;
  std::string pageNum_;
};

}  // namespace webapi
