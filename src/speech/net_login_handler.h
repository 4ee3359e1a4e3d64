#pragma once
// The two login handlers, NetLoginHandler ("JsExt.NetLogin", the user login) and
// NetLoginTeacherHandler ("JsExt.NetLoginTeacher", the teacher login). They live beside the
// speech engine because a first login starts it. Arguments are checked on UI; the login runs
// on FILE, one after the other. The handlers keep no state; the client's engine holds the
// session a login fills.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace speech {

// Both handlers take (text user name, text password, bool remember me), exactly; any other
// arguments get no answer. The login uses, first match wins, the engine's command-line token,
// then its single-sign-on token (each emptied before the request, whatever the outcome), else
// the user name and password. Answers (true, "") when the server accepted the login: the
// engine then holds the new user's session (user, session key, texts, module map, keyword
// maps, object-storage account when the reply carries a usable one) and the speech engine is
// started when it was not. Otherwise (false, the server's "msg", or "网络连接失败") and only the
// offered token is gone.
class NetLoginHandler : public handlers::RoutedDelegate<NetLoginHandler> {
 public:
  void onNetLogin(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                  CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr handlers::MessageRoute<NetLoginHandler> kRoutes[] = {
      {sql::kMsgNetLogin, &NetLoginHandler::onNetLogin},
  };
};

class NetLoginTeacherHandler : public handlers::RoutedDelegate<NetLoginTeacherHandler> {
 public:
  void onNetLoginTeacher(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                         CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr handlers::MessageRoute<NetLoginTeacherHandler> kRoutes[] = {
      {sql::kMsgNetLoginTeacher, &NetLoginTeacherHandler::onNetLoginTeacher},
  };
};

void RegisterNetLoginHandler(handlers::ProcessMessageDelegateSet& set);
void RegisterNetLoginTeacherHandler(handlers::ProcessMessageDelegateSet& set);

}  // namespace speech
