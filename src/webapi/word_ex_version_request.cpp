/*
 * Fetches the word-exercise catalogue's version.xml from the resource server and reads its
 * version. Call loadReply on the received reply before version.
 */
#include "webapi/word_ex_version_request.h"

#include <utility>

#include "db/text_constants.h"
#include "webapi/lib_catalog_request.h"

namespace webapi {

WordExVersionRequest::WordExVersionRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 2, 4, true, engine) {}

std::string WordExVersionRequest::url() { return baseUrl() + sql::kLibWordEx + "version.xml"; }

bool WordExVersionRequest::loadReply() {
  document_.reset();
  const std::string& text = replyText();
  // True only when the parse succeeds and xml/version exists, since an empty pugixml node converts
  // to false.
  return document_.load_buffer(text.data(), text.size()) && document_.child("xml").child("version");
}

std::string WordExVersionRequest::version() const {
  return XmlText(document_.child("xml"), "version");
}

}  // namespace webapi
