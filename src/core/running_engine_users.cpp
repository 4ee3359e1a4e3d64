// Login and current-user information, the current book selections and the synchronisation time
// stamps: the current user's rows of ovt_user and ovt_user_ext in the system database. These
// functions only read and update rows; the login creates them.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"

namespace core {
namespace {

// A table of the system database that holds one row per user id.
struct UserTable {
  const char* name;
  sql::TableDefinition definition;
};

const UserTable kUserTable{"ovt_user", sql::kOvtUser};
const UserTable kUserExtTable{"ovt_user_ext", sql::kOvtUserExt};

std::string UserCondition(int userId) { return "userId == " + std::to_string(userId); }

// The value of column in row, or nullptr when it is null or the row holds none.
const sql::Value* ValueOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value != nullptr && !value->isNull() ? value : nullptr;
}

// The text of column in row; empty when it is null.
std::string TextOf(const sql::Record& row, const char* column) {
  const sql::Value* value = ValueOf(row, column);
  return value != nullptr ? value->asString() : std::string();
}

// User and book ids are 32-bit: a stored integer keeps its low 32 bits; null reads as 0.
int32_t IdOf(const sql::Record& row, const char* column) {
  const sql::Value* value = ValueOf(row, column);
  return value != nullptr ? static_cast<int32_t>(value->asInteger()) : 0;
}

// Calls use(table, row) with the first of the user's rows of t, loaded on database. Answers
// false without calling it when the database is not open, t does not exist or holds no row of
// the user. A failing statement throws sql::Exception.
template <typename Use>
bool WithUserRow(sql::Database& database, const UserTable& t, int userId, Use use) {
  if (!database.isOpen()) return false;
  sql::Table table(database.getHandle(), t.name, t.definition);
  if (!table.exists()) return false;
  table.open(UserCondition(userId));
  sql::Record* row = table.getTopRecord();
  if (row == nullptr) return false;
  use(table, *row);
  return true;
}

// The id in column of the user's row; 0 when there is none. Throws as WithUserRow does.
int32_t ReadUserId(sql::Database& database, const UserTable& t, const char* column, int userId) {
  int32_t id = 0;
  WithUserRow(database, t, userId,
              [&](sql::Table&, const sql::Record& row) { id = IdOf(row, column); });
  return id;
}

// Stores id in column of the user's row; false when there is no row. The update writes only
// that column, so concurrent writers of other columns of the row keep their values. Throws as
// WithUserRow does.
bool WriteUserId(sql::Database& database, const UserTable& t, const char* column, int userId,
                 int32_t id) {
  return WithUserRow(database, t, userId, [&](sql::Table& table, sql::Record& row) {
    row.setInteger(column, id);
    table.updateRecord(&row);
  });
}

// Whether ovt_wordExBookCatalog lists bookId. Throws sql::Exception, also when the table is
// missing.
bool IsWordExerciseBook(sql::Database& database, int32_t bookId) {
  sql::Table catalog(database.getHandle(), "ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog);
  catalog.open("bookId == " + std::to_string(bookId));
  return catalog.recordCount() > 0;
}

// The time stamp in column of the current user's row of t, in the ANSI code page; empty when
// there is none or a statement fails.
std::string ReadTimeStamp(RunningEngine& engine, const UserTable& t, const char* column) {
  try {
    std::string stamp;
    WithUserRow(engine.openSystemDatabase(), t, engine.getCurUserId(),
                [&](sql::Table&, const sql::Record& row) { stamp = TextOf(row, column); });
    return Utf8ToAnsi(stamp);
  } catch (const sql::Exception&) {
    return std::string();
  }
}

// Stores stamp (ANSI) as UTF-8 in column of the current user's row of t; without a row, or when
// a statement fails, nothing is stored.
void WriteTimeStamp(RunningEngine& engine, const UserTable& t, const char* column,
                    const std::string& stamp) {
  try {
    WithUserRow(engine.openSystemDatabase(), t, engine.getCurUserId(),
                [&](sql::Table& table, sql::Record& row) {
                  row.setString(column, AnsiToUtf8(stamp));
                  table.updateRecord(&row);
                });
  } catch (const sql::Exception&) {
  }
}

}  // namespace

// --- Login and current-user information

std::string RunningEngine::getLoginInfo() {
  sql::Database& database = openSystemDatabase();
  if (!database.isOpen()) return std::string();
  try {
    int32_t lastUserId = 0;
    sql::Table system(database.getHandle(), "ovt_system", sql::kOvtSystem);
    if (system.exists()) {
      system.open();
      if (const sql::Record* row = system.getTopRecord())
        lastUserId = IdOf(*row, "lastLoginUserId");
    }

    struct LoginRow {
      int32_t id;
      std::string name;
      std::string pwd;
      bool rememberMe;
    };
    std::vector<LoginRow> rows;
    std::string lastUserName;
    sql::Table users(database.getHandle(), kUserTable.name, kUserTable.definition);
    if (users.exists()) {
      users.open();
      for (int i = 0; i < users.recordCount(); ++i) {
        const sql::Record& row = *users.getRecord(i);
        const sql::Value* remember = ValueOf(row, "isRememberMe");
        LoginRow login{IdOf(row, "userId"), TextOf(row, "username"), std::string(),
                       remember != nullptr && remember->asBool()};
        // A password goes to the login page only for a user who asked to be remembered, also
        // when an older row holds one without the flag.
        if (login.rememberMe) login.pwd = TextOf(row, "pwd");
        if (login.id == lastUserId) lastUserName = login.name;
        rows.push_back(std::move(login));
      }
    }

    AnsiJsonText json;
    rapidjson::Writer<rapidjson::StringBuffer>& writer = json.writer();
    writer.StartObject();
    writer.Key("userList");
    writer.StartObject();
    writer.Key("results");
    writer.StartArray();
    for (const LoginRow& row : rows) {
      writer.StartObject();
      writer.Key("id");
      json.string(std::to_string(row.id));
      writer.Key("name");
      json.string(row.name);
      writer.EndObject();
    }
    writer.EndArray();
    writer.Key("total");
    writer.Int(static_cast<int>(rows.size()));
    writer.EndObject();
    writer.Key("pwdList");
    writer.StartObject();
    writer.Key("results");
    writer.StartArray();
    for (const LoginRow& row : rows) {
      writer.StartObject();
      writer.Key("name");
      json.string(row.name);
      writer.Key("pwd");
      json.string(row.pwd);
      writer.Key("isRememberMe");
      writer.Bool(row.rememberMe);
      writer.EndObject();
    }
    writer.EndArray();
    writer.Key("total");
    writer.Int(static_cast<int>(rows.size()));
    writer.EndObject();
    writer.Key("lastLoginUserName");
    json.string(lastUserName);
    writer.EndObject();
    return json.ansi();
  } catch (const sql::Exception&) {
    return std::string();
  }
}

std::string RunningEngine::getCurUserInfo() {
  sql::Database& database = openSystemDatabase();
  if (!database.isOpen()) return std::string();
  try {
    const int userId = getCurUserId();
    AnsiJsonText json;
    rapidjson::Writer<rapidjson::StringBuffer>& writer = json.writer();
    writer.StartObject();
    sql::Table users(database.getHandle(), kUserTable.name, kUserTable.definition);
    if (users.exists()) {
      users.open(UserCondition(userId));
      if (const sql::Record* row = users.getTopRecord()) {
        writer.Key("userId");
        writer.Int(userId);
        for (const char* column : {"userNames", "picurl", "gradeName", "area", "className"}) {
          writer.Key(column);
          json.string(TextOf(*row, column));
        }
      }
    }
    writer.EndObject();
    return json.ansi();
  } catch (const sql::Exception&) {
    return std::string();
  }
}

// --- Current book selections

bool RunningEngine::setUserCurBook(int bookId) {
  try {
    sql::Database& database = openSystemDatabase();
    if (!WriteUserId(database, kUserTable, "curBookId", getCurUserId(), bookId)) return false;
    // A word-exercise book is the extension book as well.
    if (IsWordExerciseBook(database, bookId)) setUserCurBookExt(bookId);
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

int RunningEngine::getUserCurBook() {
  try {
    return ReadUserId(openSystemDatabase(), kUserTable, "curBookId", getCurUserId());
  } catch (const sql::Exception&) {
    return 0;
  }
}

bool RunningEngine::setUserCurBookExt(int bookExtId) {
  try {
    sql::Database& database = openSystemDatabase();
    const int userId = getCurUserId();
    if (!WriteUserId(database, kUserExtTable, "curBookExtId", userId, bookExtId)) return false;
    // The extension book becomes the textbook while none is chosen.
    WithUserRow(database, kUserTable, userId, [&](sql::Table& table, sql::Record& row) {
      if (IdOf(row, "curBookId") > 0) return;
      row.setInteger("curBookId", bookExtId);
      table.updateRecord(&row);
    });
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

int RunningEngine::getUserCurBookExt() {
  const int32_t textbook = getUserCurBook();
  sql::Database& database = openSystemDatabase();
  int32_t extension = 0;
  try {
    extension = ReadUserId(database, kUserExtTable, "curBookExtId", getCurUserId());
  } catch (const sql::Exception&) {
    extension = 0;
  }
  if (extension != 0) {
    // Only a book of the user's synchronised catalogue that is not deleted counts. A failure
    // to check (no user database) leaves the stored choice.
    try {
      const UserDatabase user = openUserDatabase();
      sql::Table catalog(user.getHandle(), "ovt_bookcatalog", sql::kOvtBookCatalog);
      catalog.open("bookId == " + std::to_string(extension) + " AND isDel <> 1");
      if (catalog.recordCount() == 0) extension = 0;
    } catch (const sql::Exception&) {
    }
  }
  if (extension != 0) return extension;
  if (textbook <= 0) return 0;
  // A word-exercise textbook stands in for a missing extension book.
  try {
    return IsWordExerciseBook(database, textbook) ? textbook : 0;
  } catch (const sql::Exception&) {
    return 0;
  }
}

bool RunningEngine::setUserCurBookPhonics(int bookPhonicsId) {
  try {
    return WriteUserId(openSystemDatabase(), kUserExtTable, "curBookPhonicsId", getCurUserId(),
                       bookPhonicsId);
  } catch (const sql::Exception&) {
    return false;
  }
}

int RunningEngine::getUserCurBookPhonics() {
  try {
    return ReadUserId(openSystemDatabase(), kUserExtTable, "curBookPhonicsId", getCurUserId());
  } catch (const sql::Exception&) {
    return 0;
  }
}

bool RunningEngine::setUserCurBookExercise(int bookExerciseId) {
  try {
    return WriteUserId(openSystemDatabase(), kUserExtTable, "curBookExerciseId", getCurUserId(),
                       bookExerciseId);
  } catch (const sql::Exception&) {
    return false;
  }
}

int RunningEngine::getUserCurBookExercise() {
  try {
    return ReadUserId(openSystemDatabase(), kUserExtTable, "curBookExerciseId", getCurUserId());
  } catch (const sql::Exception&) {
    return 0;
  }
}

// --- Synchronisation time stamps

std::string RunningEngine::getBookCatalogTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "bookCatalogTimeStamp");
}
void RunningEngine::setBookCatalogTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "bookCatalogTimeStamp", stamp);
}

std::string RunningEngine::getBookExerciseTimeStamp() {
  return ReadTimeStamp(*this, kUserExtTable, "bookExerciseTimeStamp");
}
void RunningEngine::setBookExerciseTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserExtTable, "bookExerciseTimeStamp", stamp);
}

std::string RunningEngine::getPartAbcCatalogTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "partAbcCatalogTimeStamp");
}
void RunningEngine::setPartAbcCatalogTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "partAbcCatalogTimeStamp", stamp);
}

std::string RunningEngine::getEvaluationTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "evaluationTimeStamp");
}
void RunningEngine::setEvaluationTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "evaluationTimeStamp", stamp);
}

std::string RunningEngine::getTestCatalogTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "testCatalogTimeStamp");
}
void RunningEngine::setTestCatalogTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "testCatalogTimeStamp", stamp);
}

std::string RunningEngine::getTestHistoryTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "testHistoryTimeStamp");
}
void RunningEngine::setTestHistoryTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "testHistoryTimeStamp", stamp);
}

std::string RunningEngine::getFilmTrackCatalogTimeStamp() {
  return ReadTimeStamp(*this, kUserExtTable, "filmTrackCatalogTimeStamp");
}
void RunningEngine::setFilmTrackCatalogTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserExtTable, "filmTrackCatalogTimeStamp", stamp);
}

std::string RunningEngine::getFilmSharedTrackTimeStamp() {
  return ReadTimeStamp(*this, kUserExtTable, "filmSharedTrackTimeStamp");
}
void RunningEngine::setFilmSharedTrackTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserExtTable, "filmSharedTrackTimeStamp", stamp);
}

std::string RunningEngine::getTaskListTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "taskListTimeStamp");
}
void RunningEngine::setTaskListTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "taskListTimeStamp", stamp);
}

std::string RunningEngine::getTaskRemarkTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "taskRemarkTimeStamp");
}
void RunningEngine::setTaskRemarkTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "taskRemarkTimeStamp", stamp);
}

std::string RunningEngine::getResultListTimeStamp() {
  return ReadTimeStamp(*this, kUserTable, "resultListTimeStamp");
}
void RunningEngine::setResultListTimeStamp(const std::string& stamp) {
  WriteTimeStamp(*this, kUserTable, "resultListTimeStamp", stamp);
}

}  // namespace core
