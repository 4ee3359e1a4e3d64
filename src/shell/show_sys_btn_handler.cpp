/*
 * Validates the page's single boolean show-or-hide request, moves the work to the FILE thread,
 * posts the main window a show or hide command and answers whether the post succeeded;
 * registration adds the handler to a delegate set.
 */
#include "shell/show_sys_btn_handler.h"

#include <cassert>

#include "platform/window.h"
#include "shell/browser_client.h"

namespace shell {
void ShowSysBtnHandler::onShowSysBtn(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                     CefProcessId sourceProcess,
                                     CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (arguments->GetSize() != 1 || arguments->GetType(0) != VTYPE_BOOL) return;
  const bool show = arguments->GetBool(0);
  // The copy holds only the checked boolean under the request's name, so the rerun on FILE passes
  // the same check.
  CefRefPtr<CefProcessMessage> forward = CefProcessMessage::Create(message->GetName());
  forward->GetArgumentList()->SetBool(0, show);
  // When posted to FILE, this call ends; the rerun receives forward as its message.
  if (handlers::PostUnlessOn(TID_FILE, this, &ShowSysBtnHandler::onShowSysBtn, client, browser,
                             sourceProcess, forward)) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));

  bool posted = false;
  auto* owner = dynamic_cast<BrowserClient*>(client.get());
  // posted stays false when client is no BrowserClient or it has no main window.
  if (platform::HWND window = owner ? owner->getMainWindow() : nullptr) {
    const int command = show ? kShowSysButtonsCommand : kHideSysButtonsCommand;
    posted = platform::PostMessage(window, platform::WM_COMMAND, command, 0);
  }
  CefRefPtr<CefProcessMessage> answer = handlers::CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, posted);
  handlers::SendAnswer(browser, answer);
}

void RegisterShowSysBtnHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<ShowSysBtnHandler>(set);
}

}  // namespace shell
