#pragma once
// WordExVersionRequest: reads the published version of the word-exercise catalogue
// ("WordExLib/version.xml" on the resource server). Created by the book list synchronisation
// for one send; one thread.

#include <pugixml.hpp>
#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class WordExVersionRequest : public ApiRequest {
 public:
  // baseUrl: the resource base URL. Time-outs 2 s and 4 s; external.
  explicit WordExVersionRequest(std::string baseUrl,
                                core::RunningEngine& engine = core::RunningEngine::instance());

  // base URL + "/WordExLib/version.xml", joined as they are.
  std::string url() override;

  // Parses the reply as received (encoding detected); true when it parsed and has a top-level
  // "xml" element with a "version" element.
  bool loadReply();

  // The text of xml/version in the ANSI code page; "" when there is none.
  std::string version() const;

 private:
  pugi::xml_document document_;
};

}  // namespace webapi
