/*
 * Handles the page's ActivityList message by running five web exchanges on the FILE thread, then
 * answers whether they all ran without throwing. Each Sync helper builds one request on the
 * engine's API url, sends it with get and parses the reply, and it saves only when both succeed. A
 * failed exchange is skipped without notice. Because the kind-0 call of each list passes
 * clearFirst and the kind-1 call appends, the order of the calls matters.
 */
#include "handlers/activity_list_handler.h"

#include <cassert>
#include <exception>
#include <string>

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "webapi/get_activity_history_request.h"
#include "webapi/get_activity_home_request.h"
#include "webapi/get_activity_list_stage_request.h"

namespace handlers {
namespace {

void SyncContests(core::RunningEngine& engine, int userId, int belongType, bool clearFirst) {
  webapi::GetActivityHomeRequest request(engine.getApiUrl(), engine);
  request.setParams(userId, belongType);
  if (request.get() && request.parseReply()) request.saveActivityList(clearFirst);
}

void SyncPastContests(core::RunningEngine& engine, int userId, int belongType, bool clearFirst) {
  webapi::GetActivityHistoryRequest request(engine.getApiUrl(), engine);
  request.setParams(userId, belongType);
  if (request.get() && request.parseReply()) request.saveHistoryList(clearFirst);
}

void SyncStages(core::RunningEngine& engine) {
  webapi::GetActivityListStageRequest request(engine.getApiUrl(), engine);
  request.setStageId(std::string());
  if (request.get() && request.parseReply()) request.saveStageInfo(false);
}

}  // namespace

void ActivityListHandler::onActivityList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  // Called off FILE, the handler reposts itself there with a new message that has only the
  // request's name, since no argument is read, and returns. The reposted call runs the body.
  if (PostUnlessOn(TID_FILE, this, &ActivityListHandler::onActivityList, client, browser,
                   sourceProcess, CefProcessMessage::Create(message->GetName()))) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  core::RunningEngine& engine = EngineOf(client);
  const int userId = engine.getCurUserId();
  bool done = false;
  // The page waits for an answer: anything thrown ends the exchanges and answers [false].
  try {
    // Kind 0 must run first: it clears the stored list, and kind 1 then adds its rows to it.
    SyncContests(engine, userId, 0, true);
    SyncContests(engine, userId, 1, false);
    SyncPastContests(engine, userId, 0, true);
    SyncPastContests(engine, userId, 1, false);
    SyncStages(engine);
    done = true;
  } catch (const std::exception&) {
  }
  // The answer is sent on every path; done stays false only when an exception escaped one of the
  // five calls.
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, done);
  SendAnswer(browser, answer);
}

}  // namespace handlers
