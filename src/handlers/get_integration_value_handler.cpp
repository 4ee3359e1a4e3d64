/*
 * Serves two page requests on the FILE thread: integration points for an action kind, and the
 * special-training list of a book. Each body first lets DropOrPostUnlessOn check the arguments
 * against its pattern and move the call to FILE. It then builds a web request on the engine's API
 * url with the current user id and passes the outcome to AnswerOkAndText, which sends [ok, text]
 * back to the browser. The engine comes from the client through EngineOf.
 */
#include "handlers/get_integration_value_handler.h"

#include <cassert>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "webapi/get_integration_value_request.h"
#include "webapi/get_special_training_list_request.h"

namespace handlers {
namespace {

// actionType, relationIds.
constexpr ArgumentPattern kPointsPattern{ArgumentType::kInteger, ArgumentType::kText};
// bookId.
constexpr ArgumentPattern kTrainingPattern{ArgumentType::kInteger};

// Builds the reply from the request so it carries the request's name, and widens the ANSI text for
// the page.
void AnswerOkAndText(const CefRefPtr<CefBrowser>& browser,
                     const CefRefPtr<CefProcessMessage>& request, bool ok,
                     const std::string& ansiText) {
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(request);
  answer->GetArgumentList()->SetBool(0, ok);
  answer->GetArgumentList()->SetString(1, core::AnsiToWide(ansiText));
  SendAnswer(browser, answer);
}

}  // namespace

void GetIntegrationValueHandler::onGetIntegrationValue(CefRefPtr<CefClient> client,
                                                       CefRefPtr<CefBrowser> browser,
                                                       CefProcessId sourceProcess,
                                                       CefRefPtr<CefProcessMessage> message) {
  // True when the call was dropped for a mismatched argument list or re-posted to FILE; the work
  // below then runs only in the posted call.
  if (DropOrPostUnlessOn(TID_FILE, kPointsPattern, this,
                         &GetIntegrationValueHandler::onGetIntegrationValue, client, browser,
                         sourceProcess, message)) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  core::RunningEngine& engine = EngineOf(client);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  webapi::GetIntegrationValueRequest request(engine.getApiUrl(), engine);
  // relationIds arrives wide and is narrowed to ANSI before it reaches the request.
  request.setParams(engine.getCurUserId(), arguments->GetInt(0),
                    core::WideToAnsi(arguments->GetString(1)));
  bool ok = false;
  std::string text;
  // The steps short-circuit: a failed transfer or a non-zero code skips the save and leaves ok
  // false.
  if (request.get() && request.isCodeOk()) ok = request.saveIntegrationValues(text);
  AnswerOkAndText(browser, message, ok, text);
}

void GetIntegrationValueHandler::onGetSpecialTrainList(CefRefPtr<CefClient> client,
                                                       CefRefPtr<CefBrowser> browser,
                                                       CefProcessId sourceProcess,
                                                       CefRefPtr<CefProcessMessage> message) {
  if (DropOrPostUnlessOn(TID_FILE, kTrainingPattern, this,
                         &GetIntegrationValueHandler::onGetSpecialTrainList, client, browser,
                         sourceProcess, message)) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  core::RunningEngine& engine = EngineOf(client);
  webapi::GetSpecialTrainingListRequest request(engine.getApiUrl(), engine);
  request.setParams(engine.getCurUserId(), message->GetArgumentList()->GetInt(0));
  bool ok = false;
  std::string text;
  // Same chain as the points request, with replyJson filling the text in place of a save.
  if (request.get() && request.isCodeOk()) ok = request.replyJson(text);
  AnswerOkAndText(browser, message, ok, text);
}

}  // namespace handlers
