// The unit content map, the oral-test part and test information, the inner-template natives and
// the dubbing-file test.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "core/engine_units.h"
#include "core/files.h"
#include "core/grades.h"
#include "core/inner_template_renderers.h"
#include "core/json_text.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "db/text_constants.h"

namespace core {
namespace {

// --- Catalogue columns.

// The column's text converted to the ANSI code page; empty for NULL or a missing column.
std::string AnsiColumn(const sql::Record& row, const char* name) {
  const sql::Value* value = row.getValue(name);
  return value != nullptr ? Utf8ToAnsi(value->asString()) : std::string();
}

// The column's text as stored (UTF-8); empty for NULL or a missing column.
std::string Utf8Column(const sql::Record& row, const char* name) {
  const sql::Value* value = row.getValue(name);
  return value != nullptr ? value->asString() : std::string();
}

// The low 32 bits of the column's integer; 0 for NULL or a missing column.
int IntColumn(const sql::Record& row, const char* name) {
  const sql::Value* value = row.getValue(name);
  return value != nullptr ? static_cast<int32_t>(value->asInteger()) : 0;
}

// --- The unit content map.

// How a catalogue holds its units.
enum class UnitRows {
  kLessonList,  // column lessonList: an array of lessons, each with an array "unitList"
  kUnitList,    // column unitList: an array of units
  kOneUnit,     // one unit per row, in columns
};

struct ContentSource {
  const char* table;
  sql::TableDefinition definition;
  UnitRows rows;
  // For kOneUnit: the columns of the unit id and the unit name (a paper names them its own way).
  const char* idColumn;
  const char* nameColumn;
};

// In the order they are read: the first catalogue that names a unit gives its entry.
const ContentSource kContentSources[] = {
    {"ovt_bookcatalog", sql::kOvtBookCatalog, UnitRows::kLessonList, nullptr, nullptr},
    {"ovt_partabccatalog", sql::kOvtPartAbcCatalog, UnitRows::kOneUnit, "unitId", "unitName"},
    {"ovt_testcatalog", sql::kOvtTestCatalog, UnitRows::kUnitList, nullptr, nullptr},
    {"ovt_phoneticcatalog", sql::kOvtPhoneticCatalog, UnitRows::kLessonList, nullptr, nullptr},
    {"ovt_bookextcatalog", sql::kOvtBookExtCatalog, UnitRows::kLessonList, nullptr, nullptr},
    {"ovt_phonicscatalog", sql::kOvtPhonicsCatalog, UnitRows::kLessonList, nullptr, nullptr},
    {"ovt_filmtrackcatalog", sql::kOvtFilmTrackCatalog, UnitRows::kOneUnit, "unitId", "unitName"},
    {"ovt_evaluation", sql::kOvtEvaluation, UnitRows::kOneUnit, "paperId", "paperName"},
};

// Enters info unless the map holds its unit already.
void AddUnit(UnitInfo info, UnitContentMap& contents) {
  const UnitKey key{info.unitId, info.unitType};
  contents.emplace(key, std::move(info));
}

// Enters one element of a unitList; one that is not an object with its five members of their
// types is skipped.
void AddJsonUnit(const rapidjson::Value& unit, UnitContentMap& contents) {
  UnitInfo info;
  if (!ReadIntMember(unit, "unitId", info.unitId) ||
      !ReadIntMember(unit, "unitType", info.unitType) ||
      !ReadAnsiMember(unit, "unitName", info.unitName) ||
      !ReadAnsiMember(unit, "content", info.content) ||
      !ReadAnsiMember(unit, "zipFile", info.zipFile)) {
    return;
  }
  AddUnit(std::move(info), contents);
}

// The JSON column is parsed as stored and each string converted on its own: converted first,
// a GBK character whose second byte is "\" would escape the string's closing quote.
void AddJsonUnits(const std::string& json, UnitRows rows, UnitContentMap& contents) {
  rapidjson::Document document;
  if (!ParseStoredArray(json, document)) return;
  for (const rapidjson::Value& element : document.GetArray()) {
    if (rows == UnitRows::kUnitList) {
      AddJsonUnit(element, contents);
      continue;
    }
    const rapidjson::Value* units = ArrayMember(element, "unitList");
    if (units == nullptr) continue;
    for (const rapidjson::Value& unit : units->GetArray()) AddJsonUnit(unit, contents);
  }
}

// Adds the units of the source's rows that are not deleted. Throws sql::Exception.
void AddSourceUnits(const sql::Handle& handle, const ContentSource& source,
                    UnitContentMap& contents) {
  sql::Table table(handle, source.table, source.definition);
  if (!table.exists()) return;
  table.open("isDel <> 1");
  for (int i = 0; i < table.recordCount(); ++i) {
    const sql::Record& row = *table.getRecord(i);
    switch (source.rows) {
      case UnitRows::kLessonList:
        AddJsonUnits(Utf8Column(row, "lessonList"), source.rows, contents);
        break;
      case UnitRows::kUnitList:
        AddJsonUnits(Utf8Column(row, "unitList"), source.rows, contents);
        break;
      case UnitRows::kOneUnit: {
        UnitInfo info;
        info.unitId = IntColumn(row, source.idColumn);
        info.unitType = IntColumn(row, "unitType");
        info.unitName = AnsiColumn(row, source.nameColumn);
        info.content = AnsiColumn(row, "content");
        info.zipFile = AnsiColumn(row, "zipFile");
        AddUnit(std::move(info), contents);
        break;
      }
    }
  }
}

// --- Oral-test units and tests.

// A test's units: unit type 4 is its Part A, 5 its Part B, any other its Part C.
constexpr int kPartAUnitType = 4;
constexpr int kPartBUnitType = 5;
// The unit type under which a whole test's result is stored.
constexpr int kTestUnitType = 7;
// The oral tests are for the senior grades, 10 to 12.
constexpr int kFirstOralTestGrade = 10;

// The grade name a grade code filters the catalogues by; empty (no filter) for any code other
// than "g10", "g11" and "g12".
std::string OralTestGradeName(const std::string& code) {
  const int grade = GradeOfCode(code);
  return grade >= kFirstOralTestGrade ? GradeName(grade) : std::string();
}

// The where text that limits a catalogue to the grade name's rows that are not deleted.
std::string GradeCondition(const std::string& gradeName) {
  if (gradeName.empty()) return "isDel <> 1";
  return "gradeName == " + sql::SqlTextLiteral(AnsiToUtf8(gradeName)) + " AND isDel <> 1";
}

// One element of a test's unitList; known when it holds integer "unitId" and "unitType".
struct TestUnit {
  bool known = false;
  int unitType = 0;
  int unitId = 0;
};

// The three elements of a test's unitList; false, leaving units untouched, unless the text is
// an array of exactly three elements.
bool ReadTestUnitList(const std::string& unitList, TestUnit (&units)[3]) {
  rapidjson::Document document;
  if (!ParseStoredArray(unitList, document) || document.Size() != 3) return false;
  for (rapidjson::SizeType i = 0; i < 3; ++i) {
    TestUnit unit;
    unit.known = ReadIntMember(document[i], "unitId", unit.unitId) &&
                 ReadIntMember(document[i], "unitType", unit.unitType);
    units[i] = unit.known ? unit : TestUnit();
  }
  return true;
}

// The stored result of (objId, unitId, type): its resultUuid (ANSI) and fraction. Nothing
// without ovt_resultlist, a row or a readable table.
void ReadResult(const sql::Handle& handle, int objId, int unitId, int type, std::string& resultUuid,
                double& resultScore) {
  try {
    sql::Table results(handle, "ovt_resultlist", sql::kOvtResultList);
    if (!results.exists()) return;
    results.open("objId ==" + std::to_string(objId) + " AND unitId ==" + std::to_string(unitId) +
                 " AND type ==" + std::to_string(type));
    const sql::Record* row = results.getTopRecord();
    if (row == nullptr) return;
    resultUuid = AnsiColumn(*row, "resultUuid");
    const sql::Value* fraction = row->getValue("fraction");
    resultScore = fraction != nullptr ? fraction->asDouble() : 0.0;
    // A non-finite score has no JSON form: the writer would leave the member without a value.
    if (!std::isfinite(resultScore)) resultScore = 0.0;
  } catch (const sql::Exception&) {
  }
}

// The catalogue's neighbours of id: the row before its row (the last row when no row has id)
// and the row after it; 0 where there is none. Rows are taken in the order loaded.
struct Neighbours {
  int previous = 0;
  int next = 0;
  int previousRow = -1;  // the rows of the neighbours, -1 for none
  int nextRow = -1;
  int matchRow = -1;  // the row of id, -1 when no row has it
};
Neighbours FindNeighbours(sql::Table& catalog, const char* idColumn, int id) {
  Neighbours found;
  for (int i = 0; i < catalog.recordCount(); ++i) {
    const int rowId = IntColumn(*catalog.getRecord(i), idColumn);
    if (found.matchRow >= 0) {
      found.next = rowId;
      found.nextRow = i;
      break;
    }
    if (rowId == id) {
      found.matchRow = i;
    } else {
      found.previous = rowId;
      found.previousRow = i;
    }
  }
  return found;
}

// The ready test of a neighbouring test: one whose unitList is stored keeps its id only when
// the list names three units whose packages are all ready.
bool TestUnitsReady(const RunningEngine& engine, const std::string& unitList) {
  if (unitList.empty()) return true;
  TestUnit units[3];
  if (!ReadTestUnitList(unitList, units)) return false;
  for (const TestUnit& unit : units) {
    if (!unit.known || !engine.isUnitZipFileReady(unit.unitType, unit.unitId)) return false;
  }
  return true;
}

std::string InnerTemplatePath(const std::string& programFolder) {
  return programFolder + "/webteacher/" + sql::kPopReadingInnerTpl;
}

}  // namespace

bool RunningEngine::loadUnitTypeContentMap() {
  // Emptied first, so a failure never leaves the previous user's units behind.
  setUnitContents(UnitContentMap());
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  // Built aside and published once: readers see the old or the new map, never a part.
  UnitContentMap contents;
  bool complete = true;
  try {
    for (const ContentSource& source : kContentSources) {
      AddSourceUnits(database.getHandle(), source, contents);
    }
  } catch (const sql::Exception&) {
    complete = false;
  }
  setUnitContents(std::move(contents));
  return complete;
}

std::string RunningEngine::getPartAbcUnitInfo(int objId, int unitId, int unitType,
                                              const std::string& grade) {
  if (!IsDirectory(UnitZipRoot(programFolder_))) return std::string();
  const std::optional<PartAbcList> list =
      ReadPartAbcList(UnitPackageFolder(programFolder_, unitType, unitId));
  if (!list) return std::string();

  const std::string gradeName = OralTestGradeName(grade);
  int preUnitId = 0;
  int nextUnitId = 0;
  std::string resultUuid;
  double resultScore = 0.0;
  const UserDatabase database = openUserDatabase();
  if (database.isOpen() && objId == 0) {
    try {
      sql::Table catalog(database.getHandle(), "ovt_partabccatalog", sql::kOvtPartAbcCatalog);
      catalog.open("unitType == " + std::to_string(unitType) + " AND " + GradeCondition(gradeName));
      const Neighbours neighbours = FindNeighbours(catalog, "unitId", unitId);
      // A neighbour whose package is not ready is not stepped over: there is none.
      if (neighbours.previous > 0 && isUnitZipFileReady(unitType, neighbours.previous)) {
        preUnitId = neighbours.previous;
      }
      if (neighbours.next > 0 && isUnitZipFileReady(unitType, neighbours.next)) {
        nextUnitId = neighbours.next;
      }
    } catch (const sql::Exception&) {
      return std::string();
    }
  }
  if (database.isOpen() && objId > 0) {
    ReadResult(database.getHandle(), objId, unitId, unitType, resultUuid, resultScore);
  }

  AnsiJsonText json;
  rapidjson::Writer<rapidjson::StringBuffer>& writer = json.writer();
  writer.StartObject();
  writer.Key("preUnitId");
  writer.Int(preUnitId);
  writer.Key("nextUnitId");
  writer.Int(nextUnitId);
  writer.Key("resultUuid");
  json.string(AnsiToUtf8(resultUuid));
  writer.Key("resultScore");
  writer.Double(resultScore);
  writer.Key("xml");
  writer.StartObject();
  writer.Key("grade");
  json.string(list->grade);
  writer.Key("partName");
  json.string(list->partName);
  writer.Key("playUrl");
  json.string(AnsiToUtf8(UnitMediaPrefix(unitType, unitId)) + list->playUrl);
  writer.Key("config");
  json.string(list->config);
  writer.Key("items");
  writer.StartArray();
  for (const PartAbcItem& item : list->items) {
    writer.StartObject();
    writer.Key("sid");
    writer.Int(item.sid);
    writer.Key("ftime");
    writer.Int(item.ftime);
    writer.Key("timelong");
    writer.Int(item.timelong);
    writer.Key("itemdata");
    json.string(item.itemdata);
    writer.Key("itemWavUrl");
    writer.String("");
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
  return json.ansi();
}

std::string RunningEngine::getPartAbcTestUnitInfo(int objId, int testId, const std::string& grade) {
  const std::string gradeName = OralTestGradeName(grade);
  int preUnitId = 0;
  int nextUnitId = 0;
  std::string partName;
  TestUnit units[3];
  std::string resultUuid;
  double resultScore = 0.0;
  const UserDatabase database = openUserDatabase();
  if (database.isOpen()) {
    try {
      sql::Table catalog(database.getHandle(), "ovt_testcatalog", sql::kOvtTestCatalog);
      const sql::Record* test = nullptr;
      if (objId != 0) {
        // A task names its test: no neighbours are offered.
        catalog.open("testId == " + std::to_string(testId));
        test = catalog.getTopRecord();
      } else {
        catalog.open(GradeCondition(gradeName));
        const Neighbours neighbours = FindNeighbours(catalog, "testId", testId);
        if (neighbours.matchRow >= 0) test = catalog.getRecord(neighbours.matchRow);
        if (neighbours.previous > 0 &&
            TestUnitsReady(*this,
                           Utf8Column(*catalog.getRecord(neighbours.previousRow), "unitList"))) {
          preUnitId = neighbours.previous;
        }
        if (neighbours.next > 0 &&
            TestUnitsReady(*this, Utf8Column(*catalog.getRecord(neighbours.nextRow), "unitList"))) {
          nextUnitId = neighbours.next;
        }
      }
      if (test != nullptr) {
        partName = AnsiColumn(*test, "testName");
        ReadTestUnitList(Utf8Column(*test, "unitList"), units);
      }
    } catch (const sql::Exception&) {
      return std::string();
    }
    if (objId > 0) {
      ReadResult(database.getHandle(), objId, testId, kTestUnitType, resultUuid, resultScore);
    }
  }

  int unitIdA = 0;
  int unitIdB = 0;
  int unitIdC = 0;
  // A later unit of a part replaces an earlier one; an element that is not known names none.
  for (const TestUnit& unit : units) {
    if (!unit.known) continue;
    if (unit.unitType == kPartAUnitType) {
      unitIdA = unit.unitId;
    } else if (unit.unitType == kPartBUnitType) {
      unitIdB = unit.unitId;
    } else {
      unitIdC = unit.unitId;
    }
  }

  AnsiJsonText json;
  rapidjson::Writer<rapidjson::StringBuffer>& writer = json.writer();
  writer.StartObject();
  writer.Key("xml");
  writer.StartObject();
  writer.Key("grade");
  json.string(AnsiToUtf8(gradeName));
  writer.Key("partName");
  json.string(AnsiToUtf8(partName));
  writer.Key("preUnitId");
  writer.Int(preUnitId);
  writer.Key("nextUnitId");
  writer.Int(nextUnitId);
  writer.EndObject();
  writer.Key("resultUuid");
  json.string(AnsiToUtf8(resultUuid));
  writer.Key("resultScore");
  writer.Double(resultScore);
  writer.Key("unitId_a");
  writer.Int(unitIdA);
  writer.Key("unitId_b");
  writer.Int(unitIdB);
  writer.Key("unitId_c");
  writer.Int(unitIdC);
  writer.EndObject();
  return json.ansi();
}

void RunningEngine::setInnerTemplateRenderers(InnerTemplateRenderers renderers) {
  units_->innerTemplates = std::move(renderers);
}

std::string RunningEngine::getInnerTplFmtHtml(int unitId, int unitType) {
  const auto& render = units_->innerTemplates.renderInnerTplFmtHtml;
  const std::string templatePath = InnerTemplatePath(programFolder_);
  if (!evalEngineStarted || !render || !PathExists(templatePath)) return std::string();
  return render(templatePath, programFolder_, unitId, unitType);
}

std::string RunningEngine::getInnerTplFmtHtml_L2(int unitId, int clauseId, int unitType) {
  const auto& render = units_->innerTemplates.renderInnerTplFmtHtmlL2;
  if (!evalEngineStarted || !render) return std::string();
  return render(programFolder_, unitId, clauseId, unitType);
}

std::string RunningEngine::getActivityInnerTplFmtHtml(const std::string& fileId) {
  const auto& render = units_->innerTemplates.renderActivityInnerTplFmtHtml;
  const std::string templatePath = InnerTemplatePath(programFolder_);
  if (!evalEngineStarted || !render || !PathExists(templatePath)) return std::string();
  return render(templatePath, programFolder_, fileId);
}

std::string RunningEngine::getActivityInnerTplFmtHtml_L2(const std::string& fileId, int clauseId) {
  const auto& render = units_->innerTemplates.renderActivityInnerTplFmtHtmlL2;
  if (!evalEngineStarted || !render) return std::string();
  return render(programFolder_, fileId, clauseId);
}

bool RunningEngine::isDubbingFileReady(const std::string& mp3FileUtf8) {
  // The name is cut from the UTF-8 text: in the ANSI code page a character's second byte may be
  // "\". "." and ".." would name film_wav_dl itself or the program folder.
  const std::string name = Utf8ToAnsi(FileNameOfPath(mp3FileUtf8));
  if (name.empty() || name == "." || name == "..") return false;
  return PathExists(programFolder_ + "/" + sql::kFilmWavDir + "/" + name);
}

}  // namespace core
