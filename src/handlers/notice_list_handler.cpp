/*
 * Runs the two notice bodies on FILE. Each body first posts itself there when called on another
 * thread. It then builds its API request from the engine's server address and session key and
 * answers under the request's name. onNoticeList reads no argument; onReadNotice needs exactly one
 * integer and drops anything else without an answer.
 */
#include "handlers/notice_list_handler.h"

#include <cassert>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "webapi/get_notice_list_request.h"
#include "webapi/read_notice_request.h"

namespace handlers {
namespace {

// msgId.
constexpr ArgumentPattern kReadNoticePattern{ArgumentType::kInteger};

}  // namespace

void NoticeListHandler::onNoticeList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                     CefProcessId sourceProcess,
                                     CefRefPtr<CefProcessMessage> message) {
  // The forward carries only the name, because the list body reads no argument.
  if (PostUnlessOn(TID_FILE, this, &NoticeListHandler::onNoticeList, client, browser, sourceProcess,
                   CefProcessMessage::Create(message->GetName()))) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  core::RunningEngine& engine = EngineOf(client);
  webapi::GetNoticeListRequest request(engine.getServerUrl(), engine);
  request.setParams(engine.getSessionKey());
  // These defaults give the answer [false, 0, ""] when the get fails or the server refuses.
  bool ok = false;
  int count = 0;
  std::string text;
  if (request.get() && request.isResultOk()) {
    ok = true;
    // saveNoticeList fills text with the notices and returns the count that is answered.
    count = request.saveNoticeList(text);
  }
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  CefRefPtr<CefListValue> arguments = answer->GetArgumentList();
  arguments->SetBool(0, ok);
  arguments->SetInt(1, count);
  arguments->SetString(2, core::AnsiToWide(text));
  SendAnswer(browser, answer);
}

void NoticeListHandler::onReadNotice(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                     CefProcessId sourceProcess,
                                     CefRefPtr<CefProcessMessage> message) {
  // A request whose arguments are not exactly one integer also returns true here, so it ends with
  // no work and no answer.
  if (DropOrPostUnlessOn(TID_FILE, kReadNoticePattern, this, &NoticeListHandler::onReadNotice,
                         client, browser, sourceProcess, message)) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  core::RunningEngine& engine = EngineOf(client);
  webapi::ReadNoticeRequest request(engine.getServerUrl(), engine);
  // The pattern has already checked this argument, so GetInt(0) reads a real integer.
  request.setParams(engine.getSessionKey(), message->GetArgumentList()->GetInt(0));
  const bool ok = request.get() && request.isResultOk();
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, ok);
  SendAnswer(browser, answer);
}

}  // namespace handlers
