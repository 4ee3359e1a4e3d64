/*
 * Fetches the user's menu as XML. loadReply parses the reply once and caches the outcome, and
 * menuText stores the menu's character data in the engine.
 */
#include "webapi/get_pc_menu_request.h"

#include <utility>

#include "db/text_constants.h"

namespace webapi {

GetPCMenuRequest::GetPCMenuRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void GetPCMenuRequest::setUserId(int userId) { userId_ = userId; }

std::string GetPCMenuRequest::url() {
  return baseUrl() + sql::kOvtGetPcMenu + "?userId=" + std::to_string(userId_);
}

bool GetPCMenuRequest::loadReply() {
  if (!loaded_) {
    parseResult_ = document_.load_buffer(replyText().data(), replyText().size());
    // Set even when parsing failed, so a failure is cached too.
    loaded_ = true;
  }
  // Needs character data: <menu></menu>, or a menu holding only child elements, fails.
  return parseResult_ && document_.child("menu").text();
}

bool GetPCMenuRequest::menuText(std::string& menu) {
  if (!loadReply()) return false;
  menu = document_.child("menu").text().get();
  if (menu.empty()) return false;
  engine().setMenuString(menu);
  return true;
}

}  // namespace webapi
