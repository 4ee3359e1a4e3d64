#include "handlers/sync_result_list_handler.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "handlers/paged_sync.h"
#include "platform/cef_thread.h"
#include "webapi/result_exchange_requests.h"
#include "webapi/result_list_request.h"
#include "webapi/shared_track_list_request.h"

namespace handlers {

namespace {

constexpr ArgumentPattern kDownloadFlag{ArgumentType::kInteger};

// What every upload needs from the engine, read once at the start of the work.
struct UploadContext {
  core::RunningEngine& engine;
  std::string serverUrl;
  std::string apiUrl;
  std::string sessionKey;
  int userId;
};

int IntOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value == nullptr ? 0 : static_cast<int>(value->asInteger());
}
double DoubleOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value == nullptr ? 0 : value->asDouble();
}
// The stored UTF-8 text as it is.
std::string StoredTextOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value == nullptr ? std::string() : value->asString();
}
// The stored text in the ANSI code page.
std::string TextOf(const sql::Record& row, const char* column) {
  return core::Utf8ToAnsi(StoredTextOf(row, column));
}

// The names of a result's recordings on the server: "<uuid>@<user id>@<piece>.mp3" for each
// non-empty piece of sendData between ";", joined by "$".
std::string RecordingFileList(const std::string& resultUuid, int userId,
                              const std::string& sendData) {
  std::vector<std::string> pieces;
  core::SplitString(pieces, sendData, ";", false);
  std::string files;
  for (const std::string& piece : pieces) {
    if (!files.empty()) files += '$';
    files += resultUuid + "@" + std::to_string(userId) + "@" + piece + ".mp3";
  }
  return files;
}

// A result row's file list: a type 10 result sends its sendData as it stands.
std::string ResultFileList(const sql::Record& row, int type, int userId) {
  const std::string sendData = TextOf(row, "sendData");
  return type == 10 ? sendData : RecordingFileList(TextOf(row, "resultUuid"), userId, sendData);
}

void MarkResult(sql::Table& results, sql::Record* row, bool accepted) {
  if (accepted) {
    row->setBool("isLocalOnly", false);
    row->setInteger("isUploaded", 1);
  } else {
    row->setInteger("isUploaded", -1);
  }
  results.updateRecord(row);
}

// Sends request with post() or get(); answers 1 when the server accepted it (check true), 0
// when it refused it and -1 when the transfer failed.
int Exchange(webapi::ApiRequest& request, bool post,
             bool (webapi::ApiRequest::*check)() = &webapi::ApiRequest::isResultOk) {
  if (!(post ? request.post() : request.get())) return -1;
  return (request.*check)() ? 1 : 0;
}

// Single free-practice and contest results, then the homework tasks of the others, one batch
// per task in ascending task order. Answers true when every result was accepted.
bool UploadResults(const UploadContext& context, const core::UserDatabase& database) {
  sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
  if (!results.exists()) return true;
  bool allAccepted = true;
  std::set<int> taskIds;
  results.open("isLocalOnly == 1 AND isReady == 1");
  for (int i = 0; i < results.recordCount(); ++i) {
    sql::Record* row = results.getRecord(i);
    const int objId = IntOf(*row, "objId");
    if (objId > 0) {
      taskIds.insert(objId);
      continue;
    }
    const int unitId = IntOf(*row, "unitId");
    int type = IntOf(*row, "type");
    int actionType = IntOf(*row, "actionType");
    const auto fraction = static_cast<float>(DoubleOf(*row, "fraction"));
    const std::string uuid = TextOf(*row, "resultUuid");
    const std::string taskTime = TextOf(*row, "taskTime");
    const int state = IntOf(*row, "state");
    const int fileNo = IntOf(*row, "fileNo");
    int outcome;
    if (objId == 0) {
      webapi::SendResultRequest request(context.serverUrl, context.engine);
      request.setParams(context.sessionKey, 0, unitId, type, actionType, fraction, uuid, taskTime,
                        state, fileNo, ResultFileList(*row, type, context.userId));
      outcome = Exchange(request, true);
    } else {
      // A contest result keeps its activity, stage, resource group and resource in unitId,
      // -objId, type and actionType.
      const int activityId = unitId;
      const int stageId = -objId;
      const int resGroupId = type;
      const int resId = actionType;
      type = TextOf(*row, "sendData").empty() ? 0 : 1;
      actionType = 1;
      webapi::SendActivityResultRequest request(context.serverUrl, context.engine);
      request.setParams(context.sessionKey, activityId, stageId, resGroupId, resId, type,
                        actionType, fraction, uuid, taskTime, state, fileNo,
                        ResultFileList(*row, type, context.userId));
      outcome = Exchange(request, true);
    }
    if (outcome < 0) {
      // The later rows, and the tasks only they name, wait for the next synchronisation.
      allAccepted = false;
      break;
    }
    if (outcome == 0) allAccepted = false;
    MarkResult(results, row, outcome == 1);
  }

  for (int taskId : taskIds) {
    results.open("isLocalOnly == 1 AND isReady == 1 AND objId == " + std::to_string(taskId));
    if (results.recordCount() == 0) continue;
    webapi::SendBatchResultRequest request(context.serverUrl, context.engine);
    request.setParams(context.sessionKey, taskId);
    for (int i = 0; i < results.recordCount(); ++i) {
      const sql::Record& row = *results.getRecord(i);
      const int type = IntOf(row, "type");
      request.addResult(IntOf(row, "unitId"), type, IntOf(row, "actionType"),
                        static_cast<float>(DoubleOf(row, "fraction")), TextOf(row, "resultUuid"),
                        TextOf(row, "taskTime"), IntOf(row, "state"), IntOf(row, "fileNo"),
                        ResultFileList(row, type, context.userId));
    }
    const int outcome = Exchange(request, true);
    if (outcome < 0) return false;
    if (outcome == 0) allAccepted = false;
    for (int i = 0; i < results.recordCount(); ++i) {
      MarkResult(results, results.getRecord(i), outcome == 1);
    }
  }
  return allAccepted;
}

// Runs send for each row of table selected by where; an accepted row (send answers 1) gets
// mark set to 1 and the upload goes on; a refusal or failed transfer stops it. Answers true
// when every row was accepted (also when the table is missing).
template <typename Send>
bool UploadRows(const core::UserDatabase& database, const char* table, const sql::Field* definition,
                const std::string& where, const char* mark, Send send) {
  sql::Table rows(database.getHandle(), table, definition);
  if (!rows.exists()) return true;
  rows.open(where);
  for (int i = 0; i < rows.recordCount(); ++i) {
    sql::Record* row = rows.getRecord(i);
    if (send(*row) != 1) return false;
    row->setInteger(mark, 1);
    rows.updateRecord(row);
  }
  return true;
}

bool UploadSharedTracks(const UploadContext& context, const core::UserDatabase& database) {
  return UploadRows(
      database, "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack,
      "isPublished == 0 AND isReady == 1", "isPublished", [&context](const sql::Record& row) {
        webapi::SendSharedTrackRequest request(context.serverUrl, context.engine);
        request.setParams(context.sessionKey, IntOf(row, "unitId"), IntOf(row, "publicType"),
                          TextOf(row, "publicName"), static_cast<float>(DoubleOf(row, "fraction")),
                          TextOf(row, "taskTime"), TextOf(row, "mp3File"));
        return Exchange(request, false);
      });
}

// The score texts go out as stored (UTF-8): the server reads them so.
bool UploadPaperScores(const UploadContext& context, const core::UserDatabase& database) {
  return UploadRows(
      database, "ovt_evaluationScore", sql::kOvtEvaluationScore, " isUploaded == 0 AND isDel = 0",
      "isUploaded", [&context](const sql::Record& row) {
        webapi::SendPaperResultRequest request(context.serverUrl, context.engine);
        request.setParams(context.sessionKey, IntOf(row, "paperId"), DoubleOf(row, "evalScore"),
                          StoredTextOf(row, "evalScoreDetail"), StoredTextOf(row, "resultContent"),
                          StoredTextOf(row, "reportContent"), IntOf(row, "testId"));
        return Exchange(request, true);
      });
}

bool UploadPoints(const UploadContext& context, const core::UserDatabase& database) {
  return UploadRows(database, "ovt_integrationvaluerecord", sql::kOvtIntegrationValueRecord,
                    " isUploaded == 0 and isDel == 0", "isUploaded",
                    [&context](const sql::Record& row) {
                      webapi::AddIntegrationValueRequest request(context.apiUrl, context.engine);
                      request.setParams(context.userId, IntOf(row, "actionType"),
                                        IntOf(row, "relationId"), IntOf(row, "level"));
                      return Exchange(request, false, &webapi::ApiRequest::isCodeOk);
                    });
}

// The five uploads, each run even when an earlier one stopped; a database error skips the
// rest. Answers true when everything was accepted (also with no user database open).
bool UploadAll(const UploadContext& context) {
  const core::UserDatabase database = context.engine.openUserDatabase();
  if (!database.isOpen()) return true;
  bool allUploaded = true;
  try {
    for (bool (*upload)(const UploadContext&, const core::UserDatabase&) :
         {&UploadResults, &UploadSharedTracks, &UploadPaperScores, &UploadPoints}) {
      if (!upload(context, database)) allUploaded = false;
    }
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "result synchronisation: %s\n", e.what());
    return false;
  }
  return allUploaded;
}

// Pages the result list and then, whatever became of it, the shared-track list; true when
// both reached their last page.
bool DownloadLists(core::RunningEngine& engine, const std::string& serverUrl) {
  const bool results = SyncPagedList<webapi::ResultListRequest>(
      engine, serverUrl,
      {&core::RunningEngine::getResultListTimeStamp, &core::RunningEngine::setResultListTimeStamp},
      PageCount::kFromFirstPage, [](webapi::ResultListRequest& request, bool /*firstPage*/) {
        return request.saveResultList();
      });
  const bool tracks = SyncPagedList<webapi::SharedTrackListRequest>(
      engine, serverUrl,
      {&core::RunningEngine::getFilmSharedTrackTimeStamp,
       &core::RunningEngine::setFilmSharedTrackTimeStamp},
      PageCount::kFromFirstPage, [](webapi::SharedTrackListRequest& request, bool /*firstPage*/) {
        return request.saveSharedTrackList();
      });
  return results && tracks;
}

}  // namespace

void SyncResultListHandler::onSyncResultList(CefRefPtr<CefClient> client,
                                             CefRefPtr<CefBrowser> browser,
                                             CefProcessId sourceProcess,
                                             CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefProcessMessage> started = CreateAnswer(message);
  started->GetArgumentList()->SetBool(0, true);
  SendAnswer(browser, started);

  // A request of any shape is worked on FILE; one without its flag as downloadFlag 0.
  const bool hasFlag = kDownloadFlag.matches(*message->GetArgumentList());
  CefRefPtr<CefProcessMessage> forward =
      hasFlag ? kDownloadFlag.copy(message) : CefProcessMessage::Create(message->GetName());
  if (PostUnlessOn(TID_FILE, this, &SyncResultListHandler::onSyncResultList, client, browser,
                   sourceProcess, forward)) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  const bool download = hasFlag && message->GetArgumentList()->GetInt(0) == 1;

  core::RunningEngine& engine = EngineOf(client);
  const UploadContext context{engine, engine.getServerUrl(), engine.getApiUrl(),
                              std::to_string(engine.getSessionKey()), engine.getCurUserId()};
  const bool allUploaded = UploadAll(context);
  const bool listsFinished = !download || DownloadLists(engine, context.serverUrl);

  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, allUploaded && listsFinished);
  SendAnswer(browser, answer);
}

}  // namespace handlers
