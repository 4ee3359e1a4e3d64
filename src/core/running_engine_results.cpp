// Result rows of ovt_resultlist, the recordings that wait for upload in "task_wav_up", and the
// task submission that readies a task's results for the result synchronisation.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/files.h"
#include "core/mp3_encoder.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "platform/uuid.h"

namespace core {

namespace {

// The columns a saver writes, all but resultUuid.
struct ResultColumns {
  int objId = 0;
  int unitId = 0;
  int unitType = 0;
  int actionType = 0;
  double score = 0;
  int state = 0;
  int fileNo = 0;
  std::string taskTime;
  bool isLocalOnly = true;
  bool isReady = false;
  const std::string* sendData = nullptr;  // null: the column is not written
  int isUploadedWav = 0;
};

void SetResultColumns(const ResultColumns& columns, sql::Record& row) {
  row.setInteger("objId", columns.objId);
  row.setInteger("unitId", columns.unitId);
  row.setInteger("type", columns.unitType);
  row.setInteger("actionType", columns.actionType);
  row.setString("taskTime", columns.taskTime);
  row.setDouble("fraction", columns.score);
  row.setBool("isLocalOnly", columns.isLocalOnly);
  row.setBool("isReady", columns.isReady);
  if (columns.sendData != nullptr) row.setString("sendData", *columns.sendData);
  row.setInteger("state", columns.state);
  row.setInteger("fileNo", columns.fileNo);
  row.setInteger("isUploaded", 0);
  row.setInteger("isUploadedWav", columns.isUploadedWav);
}

// Inserts the row of resultUuid, or updates the one already saved under it; a fresh UUID when
// resultUuid is empty. Answers the row's UUID, "" when the table is missing. Throws
// sql::Exception.
std::string SaveResultRow(const UserDatabase& database, const std::string& resultUuid,
                          const ResultColumns& columns) {
  sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
  if (!results.exists()) return "";
  if (!resultUuid.empty()) {
    results.open("resultUuid == " + sql::SqlTextLiteral(resultUuid));
    if (sql::Record* saved = results.getTopRecord()) {
      SetResultColumns(columns, *saved);
      results.updateRecord(saved);
      return resultUuid;
    }
  }
  const std::string uuid = resultUuid.empty() ? platform::NewUuidText() : resultUuid;
  sql::Record row(results.fields());
  row.setString("resultUuid", uuid);
  SetResultColumns(columns, row);
  results.addRecord(&row);
  return uuid;
}

// Sets isReady on every row of ovt_resultlist that where selects; nothing when the table is
// missing. Throws sql::Exception.
void ReadyResults(sql::Handle handle, const std::string& where) {
  sql::Table results(handle, "ovt_resultlist", sql::kOvtResultList);
  if (!results.exists()) return;
  results.open(where);
  for (int i = 0; i < results.recordCount(); ++i) {
    sql::Record* row = results.getRecord(i);
    row->setBool("isReady", true);
    results.updateRecord(row);
  }
}

}  // namespace

std::string RunningEngine::saveEvalScore(const std::string& resultUuidUtf8, int objId, int unitId,
                                         int unitType, int actionType, double score, int state,
                                         int fileNo) {
  ResultColumns columns{objId,    unitId,
                        unitType, actionType,
                        score,    state < 0 ? 0 : state,
                        fileNo,   LocalDateTime14(localNow())};
  // A contest stage's result with a negative state is kept back from the synchronisation.
  columns.isReady = objId == 0 || (objId < 0 && state >= 0);
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return "";
  try {
    return SaveResultRow(database, resultUuidUtf8, columns);
  } catch (const sql::Exception&) {
    return "";
  }
}

std::string RunningEngine::saveEvalScoreEx(const std::string& resultUuidUtf8, int objId, int unitId,
                                           int unitType, int actionType, double score, int state,
                                           int fileNo, const std::string& sendDataUtf8) {
  ResultColumns columns{objId, unitId, unitType, actionType,
                        score, state,  fileNo,   LocalDateTime14(localNow())};
  columns.isReady = objId <= 0;
  columns.sendData = &sendDataUtf8;
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return "";
  try {
    return SaveResultRow(database, resultUuidUtf8, columns);
  } catch (const sql::Exception&) {
    return "";
  }
}

std::string RunningEngine::saveQytkScore(const std::string& /*resultUuidUtf8*/, int objId,
                                         int unitId, int unitType, int actionType, double score,
                                         int state, int fileNo, const std::string& sendDataUtf8) {
  ResultColumns columns{objId,    unitId,
                        unitType, actionType,
                        score,    state < 0 ? 0 : state,
                        fileNo,   LocalDateTime14(localNow())};
  // Not sent by the result synchronisation; the upload queue takes it at once.
  columns.isLocalOnly = false;
  columns.isReady = true;
  columns.sendData = &sendDataUtf8;
  columns.isUploadedWav = sendDataUtf8.empty() ? 0 : 1;
  const std::string uuid = platform::NewUuidText();
  // The recordings are named for the user whose row names them (-1 without a database, when
  // no row will). The upload queue rebuilds the file names from the ANSI form of sendData.
  const UserDatabase database = openUserDatabase();
  prepareUploadRecordings(uuid, database.userId(), Utf8ToAnsi(sendDataUtf8));
  if (!database.isOpen()) return "";
  try {
    sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
    sql::Record row(results.fields());
    row.setString("resultUuid", uuid);
    SetResultColumns(columns, row);
    results.addRecord(&row);
    return uuid;
  } catch (const sql::Exception&) {
    return "";
  }
}

bool RunningEngine::prepareUploadRecordings(const std::string& resultUuid, int userId,
                                            const std::string& sendData) {
  const std::string folder = PrepareUploadFolder(programFolder_, resultUuid);
  if (folder.empty()) return false;
  const std::string namePrefix = resultUuid + "@" + std::to_string(userId) + "@";
  const std::string temp = programFolder_ + "/" + sql::kTempDir + "/";
  const std::string blank = programFolder_ + "/" + sql::kBlankMp3;
  std::vector<std::string> items;
  SplitString(items, sendData, ";", false);
  std::vector<std::string> fields;
  for (const std::string& item : items) {
    SplitAnsiString(fields, item, "@", true);
    // The item is part of a file name in the upload folder and its second field a name in
    // "temp": a separator would lead out of either. Looked for in the UTF-8 form, where no
    // second byte of a double-byte character reads as a backslash.
    if (fields.size() != 5 || AnsiToUtf8(item).find_first_of("/\\") != std::string::npos) {
      continue;
    }
    const std::string source = temp + fields[1] + ".wav";
    const std::string target = folder + "/" + namePrefix + item + ".mp3";
    if (PathExists(source)) {
      Mp3Encoder().encodeFile(source, target, Mp3EncodeSettings::forRecordings());
    } else if (PathExists(blank)) {
      std::error_code ec;
      std::filesystem::copy_file(blank, target, std::filesystem::copy_options::skip_existing, ec);
    }
  }
  return true;
}

bool RunningEngine::saveTaskWav(const std::string& resultUuidUtf8, int check,
                                const std::string& sendData) {
  // The UUID names a folder: any other text could reach outside "task_wav_up".
  if (check == 0 || !IsUuidText(resultUuidUtf8)) return false;
  const UserDatabase database = openUserDatabase();
  prepareUploadRecordings(resultUuidUtf8, database.userId(), sendData);
  if (!database.isOpen()) return false;
  try {
    sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
    if (!results.exists()) return false;
    results.open("resultUuid == " + sql::SqlTextLiteral(resultUuidUtf8));
    sql::Record* row = results.getTopRecord();
    if (row == nullptr) return false;
    row->setString("sendData", AnsiToUtf8(sendData));
    row->setInteger("isUploadedWav", sendData.empty() ? 0 : 1);
    results.updateRecord(row);
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::submitTask(int taskId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table tasks(database.getHandle(), "ovt_tasklist", sql::kOvtTaskList);
    if (!tasks.exists()) return false;
    tasks.open("taskId == " + std::to_string(taskId));
    sql::Record* task = tasks.getTopRecord();
    if (task == nullptr) return false;
    ReadyResults(database.getHandle(), "objId == " + std::to_string(taskId));
    task->setBool("isSubmit", true);
    tasks.updateRecord(task);
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::submitActivityTask(int stageId, int resGroupId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    // In 64 bits: the smallest int has no negation in an int.
    ReadyResults(database.getHandle(), "objId == " + std::to_string(-int64_t{stageId}) +
                                           " AND type == " + std::to_string(resGroupId));
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

}  // namespace core
