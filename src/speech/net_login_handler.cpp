/*
 * Handles network login for two messages that share one `Login` template, differing only in the
 * request type. `Login` checks the arguments and copies them onto the FILE thread. There it picks
 * a token or a password login and sends the request. On acceptance, `TakeSession` installs the
 * user's session in the engine and fetches key words. Every well-formed request is answered with a
 * bool (success) and a text (the reason on failure).
 */
#include "speech/net_login_handler.h"

#include <chrono>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/machine_id.h"
#include "speech/engine_start.h"
#include "webapi/check_user_login_request.h"
#include "webapi/get_key_word_request.h"

namespace speech {
namespace {

using handlers::ArgumentType;

// User name text, password text, then the remember-me flag; the first two arrive as UTF-16 and are
// passed on as UTF-8.
constexpr handlers::ArgumentPattern kLoginArguments{ArgumentType::kText, ArgumentType::kText,
                                                    ArgumentType::kBool};
// Answered when the request fails outright, or when a refusal carries no message of its own.
constexpr char16_t kLoginFailedText[] = u"网络连接失败";
constexpr std::chrono::milliseconds kEngineStartWait(200);

// The new user's session after an accepted login, in the order the engine's readers expect:
// the user is switched before the session key and the logged-in flag announce it.
void TakeSession(core::RunningEngine& engine, webapi::LoginRequest& request, int userId) {
  // Splits the "@"-joined account text. An empty text is not split, so `oss` stays empty and the
  // account in use is kept. For example, "a@b@c" sets three parts and an empty fourth, while "a@b"
  // changes nothing.
  std::vector<std::string> oss;
  const std::string ossText = request.ossInfo();
  if (!ossText.empty()) core::SplitString(oss, ossText, "@", false);
  // Only a complete account replaces the one in use.
  if (oss.size() == 3 || oss.size() == 4) {
    engine.setOssInfo(oss[0], oss[1], oss[2], oss.size() == 4 ? oss[3] : std::string());
  }
  engine.setCurUserOrderType(request.orderType());
  engine.setCurUserMsg(core::Utf8ToAnsi(request.userMsg()));
  EnsureEvalEngineStarted(engine, kEngineStartWait);
  const uint64_t sessionKey = request.sessionKey();
  request.saveUser();
  engine.switchUser(userId);
  engine.setSessionKey(static_cast<int64_t>(sessionKey));
  engine.setLastLoginUserId(userId);
  engine.loggedIn = true;
  engine.setCurUserGradeName(request.gradeName());
  engine.setCurUserName(request.username());
  engine.setCurUserArea(request.area());
  engine.setCurUserCityId(request.cityId());
  engine.setUserModuleList(request.moduleList());

  // Key words are fetched only after the session is in place. A failed fetch is ignored and never
  // turns the login into a failure.
  webapi::GetKeyWordRequest keyWords(engine.getServerUrl(), engine);
  keyWords.setUserId(userId);
  if (keyWords.get() && keyWords.isResultOk()) keyWords.saveKeyWords();
}

// The login of message with a Request, on FILE; answers through browser.
template <typename Request, typename Handler>
void Login(Handler* handler, handlers::MessageBody<Handler> body, CefRefPtr<CefClient> client,
           CefRefPtr<CefBrowser> browser, CefProcessId source,
           CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  // A malformed request is dropped without any answer, on whichever thread it arrived.
  if (!kLoginArguments.matches(*arguments)) return;
  // Posts a copy carrying the checked arguments; once it runs again on FILE, this call returns
  // false and the login proceeds.
  if (handlers::PostUnlessOn(TID_FILE, handler, body, client, browser, source,
                             kLoginArguments.copy(message))) {
    return;
  }
  core::RunningEngine& engine = handlers::EngineOf(client);
  const std::string userName =
      platform::WideToMultiByte(platform::CodePage::kUtf8, arguments->GetString(0));
  const std::string pwd =
      platform::WideToMultiByte(platform::CodePage::kUtf8, arguments->GetString(1));
  const bool rememberMe = arguments->GetBool(2);

  Request request(engine.getServerUrl(), engine);
  const std::string machineId = platform::MachineId();
  const std::string argToken = engine.getArgToken();
  const std::string zorqToken = engine.getZorqToken();
  // A token serves one attempt only, whatever its outcome.
  if (!argToken.empty()) {
    request.setParams("", "", rememberMe, argToken, machineId, Request::kArgTokenLogin);
    engine.clearArgToken();
  } else if (!zorqToken.empty()) {
    request.setParams("", "", rememberMe, zorqToken, machineId, Request::kSingleSignOnLogin);
    engine.clearZorqToken();
  } else {
    request.setParams(userName, pwd, rememberMe, "", machineId, Request::kPasswordLogin);
  }

  bool success = false;
  std::u16string text = kLoginFailedText;
  if (request.get()) {
    // A reply marked OK but with a user id of 0 or less keeps the default failure text, since
    // neither branch below touches it.
    const int userId = request.isLoginOk() ? request.userId() : 0;
    if (userId > 0) {
      TakeSession(engine, request, userId);
      success = true;
      text.clear();
    } else if (!request.isLoginOk()) {
      const std::string refusal = request.errorMessage();
      // The server's refusal comes in the ANSI code page and is widened for the page.
      if (!refusal.empty()) text = core::AnsiToWide(refusal);
    }
  }
  // The answer goes under the request's own name: `[success, text]`, with an empty text on
  // success.
  CefRefPtr<CefProcessMessage> answer = handlers::CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, success);
  answer->GetArgumentList()->SetString(1, text);
  handlers::SendAnswer(browser, answer);
}

}  // namespace

void NetLoginHandler::onNetLogin(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                 CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) {
  // Passes its own method as the body, so the posted copy comes back through this same handler on
  // FILE.
  Login<webapi::CheckUserLoginRequest>(this, &NetLoginHandler::onNetLogin, client, browser,
                                       sourceProcess, message);
}

void NetLoginTeacherHandler::onNetLoginTeacher(CefRefPtr<CefClient> client,
                                               CefRefPtr<CefBrowser> browser,
                                               CefProcessId sourceProcess,
                                               CefRefPtr<CefProcessMessage> message) {
  // Same flow as the pupil login, with the teacher's login request type.
  Login<webapi::CheckTeacherLoginRequest>(this, &NetLoginTeacherHandler::onNetLoginTeacher, client,
                                          browser, sourceProcess, message);
}

void RegisterNetLoginHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<NetLoginHandler>(set);
}

void RegisterNetLoginTeacherHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<NetLoginTeacherHandler>(set);
}

}  // namespace speech
