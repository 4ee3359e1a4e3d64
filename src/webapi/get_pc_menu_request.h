#pragma once
// GetPCMenuRequest: fetches the user's menu text (an XML reply) and keeps it in the user
// database. Created by the menu handler for one send; one thread.

#include <pugixml.hpp>
#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class GetPCMenuRequest : public ApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit GetPCMenuRequest(std::string baseUrl,
                            core::RunningEngine& engine = core::RunningEngine::instance());

  void setUserId(int userId);

  // base URL + "ovtInterface/teacherAction/getPCMenu.do?userId=" + the user id in decimal.
  std::string url() override;

  // Parses the reply as XML on the first call (later calls reuse that parse). True when it
  // parsed and its top-level element "menu" has character data (text or CDATA).
  bool loadReply();

  // When loadReply() is true, copies the first character data of "menu" into menu; when that
  // is not empty, stores it as the user's menu (RunningEngine::setMenuString) and answers
  // true. False otherwise, with the stored menu left as it was.
  bool menuText(std::string& menu);

 private:
  int userId_ = 0;
  bool loaded_ = false;
  pugi::xml_document document_;
  pugi::xml_parse_result parseResult_;
};

}  // namespace webapi
