/*
 * Answers the page's menu request on the FILE thread, first from the server's GetPCMenuRequest and
 * otherwise from the menu the engine keeps, replying [ok, menu] under the request's name.
 */
#include "handlers/get_menu_handler.h"

#include <cassert>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "webapi/get_pc_menu_request.h"

namespace handlers {

void GetMenuHandler::onGetMenu(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                               CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) {
  // Only the name travels to FILE: the body reads no arguments, and CreateAnswer below takes its
  // name from this copy.
  if (PostUnlessOn(TID_FILE, this, &GetMenuHandler::onGetMenu, client, browser, sourceProcess,
                   CefProcessMessage::Create(message->GetName()))) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  core::RunningEngine& engine = EngineOf(client);
  webapi::GetPCMenuRequest request(engine.getApiUrl(), engine);
  request.setUserId(engine.getCurUserId());
  std::string menu;
  bool ok = request.get() && request.loadReply() && request.menuText(menu);
  // Any failure of fetch, reply load or menu text falls back to the engine's kept menu.
  if (!ok) ok = engine.getMenuString(menu);
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, ok);
  answer->GetArgumentList()->SetString(1, core::AnsiToWide(menu));
  SendAnswer(browser, answer);
}

}  // namespace handlers
