// Task counts, day scores, notices, contest participation, points, exam-paper scores and the task
// upload status, over the current user's database.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "db/value.h"

namespace core {

namespace {

// The integer of the row's column, or fallback when the column is NULL or missing (a table
// created before the column was added).
int64_t IntegerOr(const sql::Record& row, const std::string& column, int64_t fallback) {
  // The null check short-circuits first, so asInteger is only called on a present, non-NULL value.
  const sql::Value* value = row.getValue(column);
  return value == nullptr || value->isNull() ? fallback : value->asInteger();
}

// The where text of a taskTime that begins with prefix. Quotes are doubled, and the LIKE
// wildcards and the escape character escaped, so the prefix matches only itself; a prefix
// without wildcards stays as it is and needs no ESCAPE clause.
std::string TaskTimeStartsWith(const std::string& prefix) {
  // Quoting happens before any LIKE escaping, so the doubled quotes keep the literal closed.
  const std::string quoted = sql::QuoteSqlText(prefix);
  // A prefix with no wildcard characters takes the short form, and any backslash in it stays
  // literal because no ESCAPE clause names an escape character.
  if (quoted.find_first_of("%_") == std::string::npos) {
    return "taskTime LIKE '" + quoted + "%'";
  }
  // Every '%', '_' and backslash gets a leading backslash, so "ab_c" becomes "taskTime LIKE
  // 'ab\_c%' ESCAPE '\'"; the trailing '%' is the only live wildcard.
  std::string escaped;
  for (char c : quoted) {
    if (c == '%' || c == '_' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return "taskTime LIKE '" + escaped + "%' ESCAPE '\\'";
}

// " ... actionType == A AND  relationId == R" (two blanks after the AND).
std::string PointsOf(int actionType, int relationId) {
  // Callers prepend their own "... AND " to this text, so it must not begin with a conjunction.
  return "actionType == " + std::to_string(actionType) + " AND " +
         " relationId == " + std::to_string(relationId);
}

// The waiting points of (actionType, relationId); throws sql::Exception.
double PendingPoints(sql::Handle handle, int actionType, int relationId) {
  sql::Table records(handle, "ovt_integrationvaluerecord", sql::kOvtIntegrationValueRecord);
  // A missing table counts as no pending points instead of throwing.
  if (!records.exists()) return 0;
  records.open(" isUploaded == 0 AND isDel == 0 AND " + PointsOf(actionType, relationId));
  double points = 0;
  // Only levels 1 and 2 are worth anything: levels 1, 2, 2 and 3 give 0.5 + 1 + 1 + 0 = 2.5; the
  // stored fraction is never summed here.
  for (int i = 0; i < records.recordCount(); ++i) {
    const int64_t level = IntegerOr(*records.getRecord(i), "level", 0);
    if (level == 1) points += 0.5;
    if (level == 2) points += 1.0;
  }
  return points;
}

// Sets the first row of where to flag and writes it back; false when there is none.
bool MarkFirstRow(sql::Table& table, const std::string& where, const std::string& flag) {
  // When several rows match, only the first is flagged.
  table.open(where);
  sql::Record* row = table.getTopRecord();
  if (row == nullptr) return false;
  row->setBool(flag, true);
  // The result is whatever updateRecord reports, so a failed write also yields false.
  return table.updateRecord(row);
}

// Inserts one ovt_evaluationScore row (answer and resultContent NULL when not given); false
// when the table is missing. Throws sql::Exception.
bool AddPaperScore(sql::Handle handle, int testId, int paperId, double paperScore, double evalScore,
                   const std::string& evalScoreDetail, const std::string& reportContent,
                   const std::string& evalTime, bool isUploaded, const std::string* answer,
                   const std::string* resultContent) {
  sql::Table scores(handle, "ovt_evaluationScore", sql::kOvtEvaluationScore);
  if (!scores.exists()) return false;
  // The row takes its column layout from the open table, so it fits the existing schema.
  sql::Record row(scores.fields());
  row.setInteger("paperId", paperId);
  row.setDouble("paperScore", paperScore);
  row.setDouble("evalScore", evalScore);
  row.setString("evalScoreDetail", evalScoreDetail);
  row.setString("reportContent", reportContent);
  row.setString("evalTime", evalTime);
  row.setBool("isUploaded", isUploaded);
  row.setBool("isDel", false);
  row.setInteger("testId", testId);
  // A new row's values start NULL.
  if (answer != nullptr) row.setString("answer", *answer);
  if (resultContent != nullptr) row.setString("resultContent", *resultContent);
  return scores.addRecord(&row);
}

}  // namespace

// --- Tasks and day scores

int RunningEngine::getTaskListNum() {
  // -1 marks "no user", which callers can tell apart from a real count of 0.
  if (getCurUserId() <= 0) return -1;
  int open = 0;
  int overdue = 0;
  // Any failure inside leaves both counts at 0, so 0 is returned for a failed read as well.
  getTaskCounts(open, overdue);
  return open;
}

int RunningEngine::getTaskHistoryListNum() {
  // Each of these two getters scans the table separately, so calling both reads it twice.
  if (getCurUserId() <= 0) return -1;
  int open = 0;
  int overdue = 0;
  getTaskCounts(open, overdue);
  return overdue;
}

bool RunningEngine::getTaskCounts(int& open, int& overdue) {
  // Outputs are zeroed first, so every early false return leaves them at 0.
  open = 0;
  overdue = 0;
  if (getCurUserId() <= 0) return false;
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table tasks(database.getHandle(), "ovt_tasklist", sql::kOvtTaskList);
    if (!tasks.exists()) return false;
    // Submitted tasks are excluded, so open plus overdue counts only unsubmitted rows.
    tasks.open("isSubmit == 0");
    // Now goes through the same 14-digit text as each etime, so both convert alike.
    int64_t now = localNow();
    ParseDateTime14(LocalDateTime14(now), now);
    int counted_open = 0;
    int counted_overdue = 0;
    for (int i = 0; i < tasks.recordCount(); ++i) {
      const sql::Value* etime = tasks.getRecord(i)->getValue("etime");
      int64_t end = 0;
      // Rows whose etime is missing or does not parse are counted in neither total.
      if (etime == nullptr || !ParseDateTime14(Utf8ToAnsi(etime->asString()), end)) continue;
      // A task ending exactly now still counts as open.
      if (end >= now) {
        ++counted_open;
      } else {
        ++counted_overdue;
      }
    }
    // Outputs are written only after the loop finishes, so an exception mid-scan leaves them at 0.
    open = counted_open;
    overdue = counted_overdue;
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

// Unlike the task counters, this does not check for a current user; it relies on openUserDatabase.
bool RunningEngine::getDayScore(int& count, double& average, const std::string& date) {
  count = 0;
  average = 0;
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
    if (!results.exists()) return false;
    // Only rows with objId 0 and a positive fraction whose taskTime begins with date are scored;
    // date is matched as plain text, with no wildcards.
    results.open("objId == 0 AND fraction > 0 AND " + TaskTimeStartsWith(date));
    double sum = 0;
    for (int i = 0; i < results.recordCount(); ++i) {
      const sql::Value* fraction = results.getRecord(i)->getValue("fraction");
      if (fraction != nullptr) sum += fraction->asDouble();
    }
    count = results.recordCount();
    // Fractions 80, 90 and 70 give count 3 and average 80; no matching rows gives 0 and still
    // returns true.
    average = count > 0 ? sum / count : 0;
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

std::string RunningEngine::getTaskRemark(int taskId) {
  const UserDatabase database = openUserDatabase();
  // Every failure returns "", which callers cannot tell apart from an empty remark.
  if (!database.isOpen()) return "";
  try {
    sql::Table remarks(database.getHandle(), "ovt_taskremark", sql::kOvtTaskRemark);
    if (!remarks.exists()) return "";
    remarks.open("taskId == " + std::to_string(taskId));
    const sql::Record* first = remarks.getTopRecord();
    const sql::Value* content = first != nullptr ? first->getValue("content") : nullptr;
    // The first matching remark is returned after conversion from UTF-8.
    return content != nullptr ? Utf8ToAnsi(content->asString()) : "";
  } catch (const sql::Exception&) {
    return "";
  }
}

// --- Notices and contests

int RunningEngine::unreadNotice() {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return 0;
  try {
    sql::Table notices(database.getHandle(), "ovt_noticelist", sql::kOvtNoticeList);
    // The table is opened without an exists() check, and any sql::Exception maps to 0 unread.
    notices.open(" isRead == 0 AND isDel == 0 ");
    return notices.recordCount();
  } catch (const sql::Exception&) {
    return 0;
  }
}

bool RunningEngine::setReadNotice(int noticeId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table notices(database.getHandle(), "ovt_noticelist", sql::kOvtNoticeList);
    // This marks the first notice whose msgId equals noticeId.
    return MarkFirstRow(notices, " msgId == " + std::to_string(noticeId), "isRead");
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::setUserJoined(int stageId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table contests(database.getHandle(), "ovt_activitylist", sql::kOvtActivityList);
    // In 64 bits: the absolute value of the smallest int does not fit an int.
    const int64_t stage = stageId < 0 ? -int64_t{stageId} : int64_t{stageId};
    return MarkFirstRow(contests, " stageId == " + std::to_string(stage), "isJoined");
  } catch (const sql::Exception&) {
    return false;
  }
}

// --- Points

bool RunningEngine::saveIntegrationValue(int actionType, int relationId, int level,
                                         double fraction) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table records(database.getHandle(), "ovt_integrationvaluerecord",
                       sql::kOvtIntegrationValueRecord);
    if (!records.exists()) return false;
    // The award is stored unsent and undeleted, so it counts as pending in PendingPoints by its
    // level until another step changes those flags.
    sql::Record award(records.fields());
    award.setInteger("actionType", actionType);
    award.setInteger("relationId", relationId);
    award.setInteger("level", level);
    award.setDouble("fraction", fraction);
    award.setBool("isUploaded", false);
    award.setBool("isDel", false);
    return records.addRecord(&award);
  } catch (const sql::Exception&) {
    return false;
  }
}

double RunningEngine::getPendingIntegrationLevel(int actionType, int relationId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return 0;
  try {
    return PendingPoints(database.getHandle(), actionType, relationId);
  } catch (const sql::Exception&) {
    return 0;
  }
}

double RunningEngine::getIntegrationValue(int actionType, int relationId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return 0;
  try {
    double total = 0;
    sql::Table values(database.getHandle(), "ovt_integrationvalue", sql::kOvtIntegrationValue);
    if (values.exists()) {
      // Only the first non-deleted matching row's actionValue is used.
      values.open(" isDel == 0 AND " + PointsOf(actionType, relationId));
      const sql::Record* first = values.getTopRecord();
      const sql::Value* value = first != nullptr ? first->getValue("actionValue") : nullptr;
      if (value != nullptr) total = value->asDouble();
    }
    // The stored value plus pending awards: actionValue 10 with pending levels 1 and 2 gives 11.5.
    return total + PendingPoints(database.getHandle(), actionType, relationId);
  } catch (const sql::Exception&) {
    return 0;
  }
}

// --- Exam-paper scores

bool RunningEngine::sendEvaluationScore(int paperId, double paperScore, double evalScore,
                                        const std::string& evalScoreDetailUtf8,
                                        const std::string& reportContentUtf8) {
  // The timestamp is taken before the database is opened, so it is the call time.
  const std::string evalTime = LocalDateTime14(localNow());
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    int testId = 0;
    // A negative paperId carries a test id in its low 31 bits: bits 0x80000005 give testId 5.
    if (paperId < 0) {
      testId = static_cast<int>(static_cast<uint32_t>(paperId) & 0x7FFFFFFFu);
      sql::Table papers(database.getHandle(), "ovt_evaluation", sql::kOvtEvaluation);
      // The paper id is looked up from the test; if no row or column exists, paperId keeps its
      // negative value.
      papers.open(" testId == " + std::to_string(testId));
      const sql::Record* paper = papers.getTopRecord();
      const sql::Value* id = paper != nullptr ? paper->getValue("paperId") : nullptr;
      if (id != nullptr) paperId = static_cast<int>(id->asInteger());
    }
    // A test's result is sent with the test, never by the result synchronisation.
    return AddPaperScore(database.getHandle(), testId, paperId, paperScore, evalScore,
                         evalScoreDetailUtf8, reportContentUtf8, evalTime, testId != 0, nullptr,
                         nullptr);
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::sendEvaluationScoreEx(int testId, int paperId, double paperScore,
                                          double evalScore, const std::string& evalScoreDetailUtf8,
                                          const std::string& reportContentUtf8,
                                          const std::string& resultContentUtf8,
                                          const std::string& answerUtf8) {
  const std::string evalTime = LocalDateTime14(localNow());
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    // This variant always stores isUploaded false, and answer and resultContent are always
    // written, empty strings included, never left NULL.
    return AddPaperScore(database.getHandle(), testId, paperId, paperScore, evalScore,
                         evalScoreDetailUtf8, reportContentUtf8, evalTime, false, &answerUtf8,
                         &resultContentUtf8);
  } catch (const sql::Exception&) {
    return false;
  }
}

// --- Upload status

std::string RunningEngine::getTaskUploadStatus(int taskId) {
  const UserDatabase database = openUserDatabase();
  // Every failure returns an empty JSON array, the same text as when no rows match.
  if (!database.isOpen()) return "[]";
  try {
    sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
    if (!results.exists()) return "[]";
    // Rows are read for one task id, with no isDel filter.
    results.open(" objId == " + std::to_string(taskId));
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    for (int i = 0; i < results.recordCount(); ++i) {
      const sql::Record& row = *results.getRecord(i);
      writer.StartObject();
      writer.Key("id");
      // The row id passes through uint32_t, so only its low 32 bits are emitted.
      writer.Int(static_cast<int>(static_cast<uint32_t>(IntegerOr(row, "_ID", 0))));
      // Rows written before the flags existed hold NULL: their score counts as sent.
      writer.Key("isUploaded");
      writer.Int(static_cast<int>(IntegerOr(row, "isUploaded", 1)));
      writer.Key("isUploadedWav");
      // A missing or NULL wav flag means not sent, unlike isUploaded just above.
      writer.Int(static_cast<int>(IntegerOr(row, "isUploadedWav", 0)));
      writer.EndObject();
    }
    writer.EndArray();
    // An output looks like [{"id":3,"isUploaded":0,"isUploadedWav":1}]; GetSize supplies the
    // length.
    return std::string(buffer.GetString(), buffer.GetSize());
  } catch (const sql::Exception&) {
    return "[]";
  }
}

}  // namespace core
