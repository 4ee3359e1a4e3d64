#pragma once
// NetOnlineHandler: "JsExt.NetOnline" pings the API server and sets the engine's online flag,
// at once or after the delay the page asks for. The name test and the delay run on UI, the
// ping on FILE. No state.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class NetOnlineHandler : public ProcessMessageDelegate {
 public:
  // Takes "JsExt.NetOnline" and "JsExt.NetOnline#<anything>". When the first argument is an
  // integer above 0, the check runs once that many milliseconds later (a task on the current
  // thread's queue); otherwise at once.
  bool OnProcessMessageReceived(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  // Clears the online flag, pings the API server and sets the flag again when the reply
  // carries the right digest. Answers [the ping succeeded]. Reads no argument.
  void onNetOnline(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                   CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
};

void RegisterNetOnlineHandler(ProcessMessageDelegateSet& set);

}  // namespace handlers
