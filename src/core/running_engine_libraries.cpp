// Playlists (ovt_playlist, ovt_playwavlist of the current user's database) and the listening,
// lexicon and grammar item libraries of the system database, with the word-exercise package
// test.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/grades.h"
#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "core/user_database.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/value.h"

namespace core {
namespace {

// --- Playlists

// Runs op(table) on the current user's table; false when there is no user database, the table
// does not exist or a statement throws. op's own answer is not looked at: the inserts, updates
// and deletes of the playlist natives stand alone and are not checked.
template <typename Op>
bool WithUserTable(const UserDatabase& database, const char* name, sql::TableDefinition definition,
                   Op op) {
  if (!database.isOpen()) return false;
  try {
    sql::Table table(database.getHandle(), name, definition);
    if (!table.exists()) return false;
    op(table);
    return true;
  } catch (const sql::Exception&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

// The condition on one playlist. The id is a literal, so an id holding a quote matches only
// itself.
std::string PlayListCondition(const std::string& playListId) {
  return "playListId == " + sql::SqlTextLiteral(AnsiToUtf8(playListId));
}

void AddEntry(sql::Table& entries, const std::string& playListIdUtf8, int64_t unitId,
              int64_t unitType, const std::string& wavUrlUtf8) {
  sql::Record entry(entries.fields());
  entry.setString("playListId", playListIdUtf8);
  entry.setInteger("unitId", unitId);
  entry.setInteger("type", unitType);
  entry.setString("wavUrl", wavUrlUtf8);
  entries.addRecord(&entry);
}

int64_t IntegerOrZero(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value == nullptr || value->isNull() ? 0 : value->asInteger();
}

std::string TextOrEmpty(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value == nullptr || value->isNull() ? std::string() : value->asString();
}

// --- Item libraries

// The two tables of one library; the members of each triple differ only by these.
struct Library {
  const char* catalog;
  sql::TableDefinition catalogDefinition;
  const char* items;
  sql::TableDefinition itemDefinition;
};

const Library kListenLibrary{"ovt_listenLibCatalog", sql::kOvtListenLibCatalog, "ovt_listenLibItem",
                             sql::kOvtListenLibItem};
const Library kLexiconLibrary{"ovt_lexiconLibCatalog", sql::kOvtLexiconLibCatalog,
                              "ovt_lexiconLibItem", sql::kOvtLexiconLibItem};
const Library kGrammarLibrary{"ovt_grammarLibCatalog", sql::kOvtGrammarLibCatalog,
                              "ovt_grammarLibItem", sql::kOvtGrammarLibItem};

// Ids are 32-bit: a stored integer keeps its low 32 bits.
int LowInt(const sql::Record& row, const char* column) {
  return static_cast<int>(static_cast<uint32_t>(IntegerOrZero(row, column)));
}

// True when gradeCode (not empty) is one of the pieces of the catalogue row's gradRange.
bool MeantForGrade(const sql::Record& library, const std::string& gradeCode) {
  if (gradeCode.empty()) return false;
  std::vector<std::string> grades;
  SplitString(grades, TextOrEmpty(library, "gradRange"), ",", false);
  for (const std::string& grade : grades) {
    if (grade == gradeCode) return true;
  }
  return false;
}

bool IsDownloaded(const sql::Record& library) {
  return !TextOrEmpty(library, "libXml_old").empty();
}

// Increments the item's hitCount (NULL counting as 0); false when there is no such item.
// Throws sql::Exception.
bool CountHit(sql::Database& database, const Library& library, int libItemId) {
  if (!database.isOpen()) return false;
  sql::Table items(database.getHandle(), library.items, library.itemDefinition);
  items.open("_ID=" + std::to_string(libItemId));
  sql::Record* item = items.getTopRecord();
  if (item == nullptr) return false;
  item->setInteger("hitCount", IntegerOrZero(*item, "hitCount") + 1);
  items.updateRecord(item);
  return true;
}

// The items whose current content has not been downloaded, of every library and grade.
// Throws sql::Exception.
std::string ItemsToDownload(sql::Database& database, const Library& library,
                            const std::string& baseUrlUtf8) {
  if (!database.isOpen()) return "[]";
  sql::Table items(database.getHandle(), library.items, library.itemDefinition);
  if (!items.exists()) return "[]";
  // The test runs in SQLite so that only the rows to answer are loaded; texts compare byte by
  // byte there, and NULL reads as the empty text.
  items.open("ifnull(itemCnt_old, '') = '' OR ifnull(itemCnt, '') <> itemCnt_old");
  AnsiJsonText json;
  json.writer().StartArray();
  for (int i = 0; i < items.recordCount(); ++i) {
    const sql::Record& item = *items.getRecord(i);
    json.writer().StartObject();
    json.writer().Key("recId");
    json.writer().Int(LowInt(item, "_ID"));
    json.writer().Key("libId");
    json.writer().Int(LowInt(item, "libId"));
    json.writer().Key("bookId");
    json.writer().Int(LowInt(item, "bookId"));
    json.writer().Key("itemCnt");
    json.string(baseUrlUtf8 + TextOrEmpty(item, "itemCnt"));
    json.writer().EndObject();
  }
  json.writer().EndArray();
  return json.ansi();
}

// The libraries of the user's grade that have not been downloaded. Throws sql::Exception.
std::string LibrariesToDownload(sql::Database& database, const Library& library,
                                const std::string& baseUrlUtf8, const std::string& gradeCode) {
  if (!database.isOpen()) return "[]";
  sql::Table catalog(database.getHandle(), library.catalog, library.catalogDefinition);
  if (!catalog.exists()) return "[]";
  catalog.open();
  AnsiJsonText json;
  json.writer().StartArray();
  for (int i = 0; i < catalog.recordCount(); ++i) {
    const sql::Record& row = *catalog.getRecord(i);
    if (IsDownloaded(row) || !MeantForGrade(row, gradeCode)) continue;
    json.writer().StartObject();
    json.writer().Key("libId");
    json.writer().Int(LowInt(row, "libId"));
    json.writer().Key("libName");
    json.string(TextOrEmpty(row, "libName"));
    json.writer().Key("libXml");
    // Cut in UTF-8: in the ANSI code page a character's second byte may be "\".
    json.string(FileNameOfPath(TextOrEmpty(row, "libXml")));
    json.writer().Key("libZip");
    json.string(baseUrlUtf8 + TextOrEmpty(row, "libZip"));
    json.writer().EndObject();
  }
  json.writer().EndArray();
  return json.ansi();
}

// The current items of the downloaded libraries of the user's grade. Throws sql::Exception.
int UsableItems(sql::Database& database, const Library& library, const std::string& gradeCode) {
  if (gradeCode.empty() || !database.isOpen()) return 0;
  sql::Table catalog(database.getHandle(), library.catalog, library.catalogDefinition);
  catalog.open();
  std::string libIds;
  for (int i = 0; i < catalog.recordCount(); ++i) {
    const sql::Record& row = *catalog.getRecord(i);
    if (!IsDownloaded(row) || !MeantForGrade(row, gradeCode)) continue;
    if (!libIds.empty()) libIds += ",";
    libIds += std::to_string(IntegerOrZero(row, "libId"));
  }
  if (libIds.empty()) return 0;
  // Counted in SQLite: the rows themselves are not needed. The item fields only make the
  // count's column read as an integer (the first field is the integer key).
  sql::RecordSet count(database.getHandle(), library.itemDefinition);
  count.query(std::string("select count(*) from ") + library.items + " where libId in(" + libIds +
              ") AND itemCnt = itemCnt_old");
  const sql::Value* counted = count.firstValue();
  return counted != nullptr ? static_cast<int>(counted->asInteger()) : 0;
}

// The members of the four triples, given the library. Each catches every exception: the pages
// read a failure as the empty answer.

bool HitCount(RunningEngine& engine, const Library& library, int libItemId) {
  try {
    return CountHit(engine.openSystemDatabase(), library, libItemId);
  } catch (const sql::Exception&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

std::string NeedDownloadItems(RunningEngine& engine, const Library& library) {
  try {
    const std::string baseUrlUtf8 = AnsiToUtf8(engine.getResourceBaseUrl());
    return ItemsToDownload(engine.openSystemDatabase(), library, baseUrlUtf8);
  } catch (const sql::Exception&) {
    return "[]";
  } catch (const std::exception&) {
    return "[]";
  }
}

std::string NeedDownloadLibs(RunningEngine& engine, const Library& library) {
  try {
    const std::string baseUrlUtf8 = AnsiToUtf8(engine.getResourceBaseUrl());
    const std::string gradeCode = GradeCode(GradeOfName(engine.getCurUserGradeName()));
    return LibrariesToDownload(engine.openSystemDatabase(), library, baseUrlUtf8, gradeCode);
  } catch (const sql::Exception&) {
    return "[]";
  } catch (const std::exception&) {
    return "[]";
  }
}

int ItemsCountForUser(RunningEngine& engine, const Library& library) {
  try {
    const std::string gradeCode = GradeCode(GradeOfName(engine.getCurUserGradeName()));
    return UsableItems(engine.openSystemDatabase(), library, gradeCode);
  } catch (const sql::Exception&) {
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// --- Playlists

bool RunningEngine::NewPlayList(const std::string& playListId, const std::string& playListName,
                                const std::string& clonedPlayListId) {
  if (playListId.empty() || playListName.empty()) return false;
  const UserDatabase database = openUserDatabase();
  const std::string idUtf8 = AnsiToUtf8(playListId);
  return WithUserTable(database, "ovt_playlist", sql::kOvtPlayList, [&](sql::Table& lists) {
    sql::Record list(lists.fields());
    list.setString("playListId", idUtf8);
    list.setString("playListName", AnsiToUtf8(playListName));
    lists.addRecord(&list);
    if (clonedPlayListId.empty()) return;
    sql::Table entries(database.getHandle(), "ovt_playwavlist", sql::kOvtPlayWavList);
    if (!entries.exists()) return;
    entries.open(PlayListCondition(clonedPlayListId));
    // The inserts leave the loaded rows in place.
    for (int i = 0; i < entries.recordCount(); ++i) {
      const sql::Record& entry = *entries.getRecord(i);
      AddEntry(entries, idUtf8, IntegerOrZero(entry, "unitId"), IntegerOrZero(entry, "type"),
               TextOrEmpty(entry, "wavUrl"));
    }
  });
}

bool RunningEngine::AddWavToPlayList(const std::string& playListId, int unitId, int unitType,
                                     const std::string& wavUrl, int flag) {
  if (wavUrl.empty() || playListId.empty() || unitId <= 0 || unitType < 0) return false;
  // Cut in UTF-8: in the ANSI code page a character's second byte may be "\". "", "." and ".."
  // would name the unit folder or a folder above it, never an audio file in it.
  const std::string nameUtf8 = FileNameOfPath(AnsiToUtf8(wavUrl));
  if (nameUtf8.empty() || nameUtf8 == "." || nameUtf8 == "..") return false;
  const std::string file = programFolder_ + "/" + sql::kUnitZipDir + "/" +
                           std::to_string(unitType) + "/" + std::to_string(unitId) + "/" +
                           Utf8ToAnsi(nameUtf8);
  if (!PathExists(file)) return false;
  return WithUserTable(openUserDatabase(), "ovt_playwavlist", sql::kOvtPlayWavList,
                       [&](sql::Table& entries) {
                         // One entry per unit and list: the new file replaces the unit's earlier
                         // one.
                         if (flag == 0) {
                           entries.deleteRecords(PlayListCondition(playListId) +
                                                 " AND unitId == " + std::to_string(unitId) +
                                                 " AND type == " + std::to_string(unitType));
                         }
                         AddEntry(entries, AnsiToUtf8(playListId), unitId, unitType, nameUtf8);
                       });
}

bool RunningEngine::DelPlayList(const std::string& playListId) {
  if (playListId.empty()) return false;
  const bool deleted =
      WithUserTable(openUserDatabase(), "ovt_playlist", sql::kOvtPlayList,
                    [&](sql::Table& lists) { lists.deleteRecords(PlayListCondition(playListId)); });
  if (!deleted) return false;
  ClearPlayList(playListId);
  return true;
}

bool RunningEngine::DelWavFromPlayList(int keyId) {
  if (keyId <= 0) return false;
  return WithUserTable(
      openUserDatabase(), "ovt_playwavlist", sql::kOvtPlayWavList,
      [&](sql::Table& entries) { entries.deleteRecords("_ID == " + std::to_string(keyId)); });
}

bool RunningEngine::RenamePlayList(const std::string& playListId, const std::string& playListName) {
  if (playListId.empty() || playListName.empty()) return false;
  return WithUserTable(openUserDatabase(), "ovt_playlist", sql::kOvtPlayList,
                       [&](sql::Table& lists) {
                         lists.open(PlayListCondition(playListId));
                         sql::Record* list = lists.getTopRecord();
                         if (list == nullptr) return;
                         list->setString("playListName", AnsiToUtf8(playListName));
                         lists.updateRecord(list);
                       });
}

bool RunningEngine::ClearPlayList(const std::string& playListId) {
  if (playListId.empty()) return false;
  return WithUserTable(
      openUserDatabase(), "ovt_playwavlist", sql::kOvtPlayWavList,
      [&](sql::Table& entries) { entries.deleteRecords(PlayListCondition(playListId)); });
}

// --- Item libraries

bool RunningEngine::hitCountLstLibItem(int libItemId) {
  return HitCount(*this, kListenLibrary, libItemId);
}

bool RunningEngine::hitCountLexLibItem(int libItemId) {
  return HitCount(*this, kLexiconLibrary, libItemId);
}

bool RunningEngine::hitCountGramLibItem(int libItemId) {
  return HitCount(*this, kGrammarLibrary, libItemId);
}

std::string RunningEngine::getNeedDownloadLstLibsInfo() {
  return NeedDownloadLibs(*this, kListenLibrary);
}

std::string RunningEngine::getNeedDownloadLstItemsInfo() {
  return NeedDownloadItems(*this, kListenLibrary);
}

std::string RunningEngine::getNeedDownloadLexLibsInfo() {
  return NeedDownloadLibs(*this, kLexiconLibrary);
}

std::string RunningEngine::getNeedDownloadLexItemsInfo() {
  return NeedDownloadItems(*this, kLexiconLibrary);
}

std::string RunningEngine::getNeedDownloadGramLibsInfo() {
  return NeedDownloadLibs(*this, kGrammarLibrary);
}

std::string RunningEngine::getNeedDownloadGramItemsInfo() {
  return NeedDownloadItems(*this, kGrammarLibrary);
}

int RunningEngine::getLstlibItemsCountForUser() { return ItemsCountForUser(*this, kListenLibrary); }

int RunningEngine::getLexlibItemsCountForUser() {
  return ItemsCountForUser(*this, kLexiconLibrary);
}

int RunningEngine::getGramlibItemsCountForUser() {
  return ItemsCountForUser(*this, kGrammarLibrary);
}

bool RunningEngine::isWordExUnitZipFileReady(const std::string& dlZipPathUtf8) {
  // The conversion would end the text at a zero byte and test a shorter path; a path that
  // could lead out of unit_zip_dl would let a page probe any file of the machine.
  if (dlZipPathUtf8.find('\0') != std::string::npos) return false;
  return IsPackageReady(UnitZipPath(programFolder_, Utf8ToAnsi(dlZipPathUtf8)));
}

}  // namespace core
