/*
 * Handles the online check. The name test decides from the first argument whether the check runs
 * now or later as a task on UI. The body then hops to FILE, clears the engine's online flag, pings
 * the server and answers whether the ping succeeded.
 */
#include "handlers/net_online_handler.h"

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "platform/cef_thread.h"
#include "webapi/ping_request.h"

namespace handlers {

bool NetOnlineHandler::OnProcessMessageReceived(CefRefPtr<CefClient> client,
                                                CefRefPtr<CefBrowser> browser,
                                                CefProcessId sourceProcess,
                                                CefRefPtr<CefProcessMessage> message) {
  if (!sql::kMsgNetOnline.matches(MessageName(message))) return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  // Only an integer above 0 delays the check; a zero, a negative, a text, a double or no argument
  // runs it at once.
  if (arguments->GetSize() > 0 && arguments->GetType(0) == VTYPE_INT && arguments->GetInt(0) > 0) {
    const int delayMs = arguments->GetInt(0);
    // The delayed task keeps only an answer-named message holding the delay; onNetOnline reads
    // nothing but its name.
    CefRefPtr<CefProcessMessage> delayed = CreateAnswer(message);
    delayed->GetArgumentList()->SetInt(0, delayMs);
    // The reference keeps the handler alive until the delayed task runs.
    CefRefPtr<NetOnlineHandler> self(this);
    // The wait is on UI's queue, where name tests run; the check then hops to FILE.
    PostDelayedTask(
        TID_UI,
        [self, client, browser, sourceProcess, delayed] {
          RunBody(self.get(), &NetOnlineHandler::onNetOnline, client, browser, sourceProcess,
                  delayed);
        },
        delayMs);
    return true;
  }
  RunBody(this, &NetOnlineHandler::onNetOnline, client, browser, sourceProcess, message);
  return true;
}

void NetOnlineHandler::onNetOnline(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                   CefProcessId sourceProcess,
                                   CefRefPtr<CefProcessMessage> message) {
  // The forward is a new answer-named message without arguments; the body on FILE reads no
  // argument.
  if (PostUnlessOn(TID_FILE, this, &NetOnlineHandler::onNetOnline, client, browser, sourceProcess,
                   CreateAnswer(message))) {
    return;
  }
  core::RunningEngine& engine = EngineOf(client);
  // Nobody reads "online" from a check that has not finished.
  engine.setNetOnLine(false);
  webapi::PingRequest ping(engine.getServerUrl(), engine);
  // A failed transfer skips checkReply, so online is true only when the get succeeds and the
  // reply's check passes.
  const bool online = ping.get() && ping.checkReply();
  if (online) engine.setNetOnLine(true);
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, online);
  SendAnswer(browser, answer);
}

void RegisterNetOnlineHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<NetOnlineHandler>(set);
}

}  // namespace handlers
