// The unit content map, the oral-test unit and test JSON, the inner-template natives and the
// dubbing-file test, on a temporary program folder with a real user database.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_units.h"
#include "core/inner_template_renderers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

// Texts of the tests in UTF-8 as the database holds them, and their CP936 bytes.
constexpr char kBookUtf8[] = "书";  // CA E9
// The expected side of the conversion: getUnitInfo and the JSON answers hand back names converted
// from the UTF-8 the database holds to these CP936 bytes, so the tests compare against them.
constexpr char kBookAnsi[] = "\xCA\xE9";
// Chosen so the converted text ends in a backslash byte; the JSON and dubbing-file tests use it to
// show that this byte stays part of the character.
constexpr char kJiUtf8[] = "嘰";  // 87 5C: its second byte is "\"
constexpr char kJiAnsi[] = "\x87\x5C";
constexpr char kSeniorOneUtf8[] = "高一";  // B8 DF D2 BB
constexpr char kSeniorOneAnsi[] = "\xB8\xDF\xD2\xBB";
// No CP936 constant is kept for this grade; TaskTestTakesItsNameUnitsAndResult converts it with
// core::Utf8ToAnsi.
constexpr char kSeniorTwoUtf8[] = "高二";

// A unitList element with the five members.
std::string UnitJson(int unitId, int unitType, const std::string& name,
                     const std::string& content = "c", const std::string& zipFile = "z.zip") {
  // Nothing is escaped, so callers pass names without quotes or backslashes. For example,
  // UnitJson(22, 1, "good") gives
  // {"unitId":22,"unitType":1,"unitName":"good","content":"c","zipFile":"z.zip"}. The default
  // content "c" is why many expectations end in "|c".
  return "{\"unitId\":" + std::to_string(unitId) + ",\"unitType\":" + std::to_string(unitType) +
         ",\"unitName\":\"" + name + "\",\"content\":\"" + content + "\",\"zipFile\":\"" + zipFile +
         "\"}";
}

// A lessonList of one lesson holding the units.
std::string LessonJson(const std::string& units) { return "[{\"unitList\":[" + units + "]}]"; }

// A test's unitList of (unit type, unit id) pairs.
std::string TestUnitsJson(const std::vector<std::pair<int, int>>& units) {
  // The comma goes in only once the text holds more than "[". So {{4, 1}, {5, 2}} gives
  // [{"unitType":4,"unitId":1},{"unitType":5,"unitId":2}], and an empty vector gives "[]".
  std::string json = "[";
  for (const auto& unit : units) {
    if (json.size() > 1) json += ",";
    json += "{\"unitType\":" + std::to_string(unit.first) +
            ",\"unitId\":" + std::to_string(unit.second) + "}";
  }
  return json + "]";
}

// Makes an SQL string literal by doubling each single quote: it's becomes 'it''s'.
std::string SqlQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// An engine whose program folder is a temporary folder, with user 7 logged in.
class UnitNativesTest : public ::testing::Test {
 protected:
  // configure points the engine at the temporary folder, and switching to user 7 gives exec a user
  // database to write into. Tests that later switch to -1 leave the engine with none.
  UnitNativesTest() {
    engine_.configure(dir_.path(), "", "", "");
    engine_.switchUser(7);
  }

  // Every statement, including DROP and CREATE, runs through a RecordSet on the current user's
  // database handle, and any rows it returns are discarded.
  void exec(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // isDel: "0", "1" or "NULL".
  void addBook(const char* table, const std::string& lessonList, const char* isDel = "0") {
    // Every book gets bookId 1 and name 'b', so rows differ only by lessonList and isDel. isDel is
    // pasted in unquoted, which is how "NULL" becomes an SQL NULL.
    exec(std::string("INSERT INTO ") + table +
         " (bookId, bookName, lessonList, isDel) VALUES (1, 'b', " + SqlQuoted(lessonList) + ", " +
         isDel + ")");
  }
  void addUnitRow(const char* table, int unitId, int unitType, const std::string& name,
                  const std::string& gradeName = "", const char* isDel = "0") {
    // Content is always "content <unitId>" and zipFile 'z', which gives expectations such as "part
    // abc|content 3".
    exec(std::string("INSERT INTO ") + table +
         " (unitId, unitName, unitType, content, gradeName, zipFile, isDel) VALUES (" +
         std::to_string(unitId) + ", " + SqlQuoted(name) + ", " + std::to_string(unitType) +
         ", 'content " + std::to_string(unitId) + "', " + SqlQuoted(gradeName) + ", 'z', " + isDel +
         ")");
  }
  // unitList "NULL" stores NULL.
  void addTest(int testId, const std::string& testName, const std::string& gradeName,
               const std::string& unitList, const char* isDel = "0") {
    // Only the exact text "NULL" goes in bare; anything else, even "", is quoted, so an empty
    // string and NULL are separate cases.
    exec("INSERT INTO ovt_testcatalog (testId, testName, gradeName, unitList, isDel) VALUES (" +
         std::to_string(testId) + ", " + SqlQuoted(testName) + ", " + SqlQuoted(gradeName) + ", " +
         (unitList == "NULL" ? unitList : SqlQuoted(unitList)) + ", " + isDel + ")");
  }
  // std::to_string writes the fraction with six decimals, so 85.5 is stored as 85.500000. The
  // tests read objId as the task and type as the unit type, or 7 for a whole test's result. The
  // remaining columns are fixed values.
  void addResult(int objId, int unitId, int type, const std::string& uuid, double fraction) {
    exec(
        "INSERT INTO ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) VALUES (" +
        SqlQuoted(uuid) + ", " + std::to_string(objId) + ", " + std::to_string(unitId) + ", " +
        std::to_string(type) + ", 0, " + std::to_string(fraction) +
        ", '20240101000000', 1, 1, 0, 0)");
  }

  // Overwrites the package entry for the (type, id) key inside changeUnitPackages. Only the ready
  // flag varies between calls, and it decides whether a row counts as a neighbour.
  void setReady(int unitType, int unitId, bool ready) {
    engine_.changeUnitPackages([&](UnitPackageMap& packages) {
      packages[UnitKey{unitType, unitId}] = UzfDownloadEntry{unitType, unitId, "", ready, 100};
    });
  }

  // Writes unit_zip_dl/<type>/<id>/list.xml.
  void writeList(int unitType, int unitId, const std::string& xml) {
    // The list lies under the program folder at unit_zip_dl/<type>/<id>/, the same folder the
    // answers' playUrl points into.
    dir_.write(
        "unit_zip_dl/" + std::to_string(unitType) + "/" + std::to_string(unitId) + "/list.xml",
        xml);
  }

  // The unit's name and content in the map, or "(absent)".
  std::string unitText(int unitId, int unitType) {
    // Joining with "|" lets each case compare name and content in a single string.
    std::string name;
    std::string content;
    // A false return from getUnitInfo is read as the key being missing from the map.
    if (!engine_.getUnitInfo(unitId, unitType, name, content)) return "(absent)";
    return name + "|" + content;
  }

  // dir_ is declared first, so it exists before the constructor body passes its path to engine_,
  // and engine_ is destroyed before the folder is.
  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// --- Unit content map

TEST_F(UnitNativesTest, ContentMapTakesEveryCatalogueAndTheFirstThatNamesAUnit) {
  // Units 1 and 2 of type 2 appear both in the textbook and, for unit 1, in the part abc
  // catalogue. The expected textbook content shows that the first catalogue naming a key keeps it.
  addBook("ovt_bookcatalog",
          LessonJson(UnitJson(1, 2, kBookUtf8, "book content") + "," + UnitJson(2, 2, kJiUtf8)));
  // Rows with isDel 1 or NULL are left out of the map, as cases 50 and 51 expect.
  addBook("ovt_bookcatalog", LessonJson(UnitJson(50, 2, "deleted")), "1");
  addBook("ovt_bookcatalog", LessonJson(UnitJson(51, 2, "null isDel")), "NULL");
  addUnitRow("ovt_partabccatalog", 1, 2, "part abc copy");
  addUnitRow("ovt_partabccatalog", 3, 4, "part abc");
  // Tests 30 and 31 have an empty and a blank unitList and add nothing, while test 32's complete
  // element is taken like a textbook unit.
  addTest(30, "t", "", "[]");
  addTest(31, "t", "", "");
  addTest(32, "t", "", "[" + UnitJson(10, 4, "test unit") + "]");
  addBook("ovt_phoneticcatalog", LessonJson(UnitJson(11, 9, "phonetic")));
  addBook("ovt_bookextcatalog", LessonJson(UnitJson(12, 9, "book ext")));
  addBook("ovt_phonicscatalog", LessonJson(UnitJson(13, 9, "phonics")));
  addUnitRow("ovt_filmtrackcatalog", 14, 13, "film");
  // The evaluation row is keyed by paperId and its own unitType, and its paperName is converted
  // like the other names, giving case 900.
  exec(
      "INSERT INTO ovt_evaluation (paperId, unitType, paperName, content, zipFile, isDel) "
      "VALUES (900, 8, '" +
      std::string(kBookUtf8) + " paper', 'paper content', 'p.zip', 0)");

  struct Case {
    int unitId;
    int unitType;
    std::string text;
  };
  const Case cases[] = {
      {1, 2, std::string(kBookAnsi) + "|book content"},  // the textbook's, not part abc's
      {2, 2, std::string(kJiAnsi) + "|c"},
      {50, 2, "(absent)"},
      {51, 2, "(absent)"},
      {3, 4, "part abc|content 3"},
      {10, 4, "test unit|c"},
      {11, 9, "phonetic|c"},
      {12, 9, "book ext|c"},
      {13, 9, "phonics|c"},
      {14, 13, "film|content 14"},
      {900, 8, std::string(kBookAnsi) + " paper|paper content"},
      {2, 1, "(absent)"},  // the key is the pair
  };
  // The second round reloads over an already filled map and must give the same answers and the
  // same true result.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(engine_.loadUnitTypeContentMap());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.unitId) + "/" + std::to_string(c.unitType));
      EXPECT_EQ(unitText(c.unitId, c.unitType), c.text);
    }
  }
}

// One book mixes every kind of bad lesson and unit with one good unit, 22. Only the good unit may
// reach the map, so each bad element is skipped on its own without dropping its siblings.
TEST_F(UnitNativesTest, MalformedUnitsAndLessonsAreSkippedOneByOne) {
  const std::string good = UnitJson(22, 1, "good");
  addBook("ovt_bookcatalog",
          "[5, \"lesson\", {\"unitList\": 3}, {\"units\": []}, {\"unitList\": [" +
              std::string("{\"unitId\":\"20\",\"unitType\":1,\"unitName\":\"n\",\"content\":"
                          "\"c\",\"zipFile\":\"z\"},") +
              "{\"unitId\":21,\"unitType\":1,\"content\":\"c\",\"zipFile\":\"z\"}," +
              "{\"unitId\":23,\"unitType\":1.5,\"unitName\":\"n\",\"content\":\"c\","
              "\"zipFile\":\"z\"}," +
              "{\"unitId\":3000000000,\"unitType\":1,\"unitName\":\"n\",\"content\":\"c\","
              "\"zipFile\":\"z\"}," +
              "{\"unitId\":24,\"unitType\":1,\"unitName\":7,\"content\":\"c\",\"zipFile\":\"z\"}," +
              "7, null, " + good + "]}]");
  // A truncated document and a top-level object each lose their whole row. The well-formed book
  // after them, 27, is still read.
  addBook("ovt_bookcatalog", "[{\"unitList\": [" + UnitJson(25, 1, "broken"));
  addBook("ovt_bookcatalog", "{\"unitList\": [" + UnitJson(26, 1, "object") + "]}");
  addBook("ovt_bookcatalog", LessonJson(UnitJson(27, 1, "after")));
  addTest(40, "t", "", "[" + UnitJson(28, 1, "cut"));
  // The string element before unit 29 is skipped and the unit after it is kept.
  addTest(41, "t", "", "[\"unit\", " + UnitJson(29, 1, "test") + "]");

  EXPECT_TRUE(engine_.loadUnitTypeContentMap());
  EXPECT_EQ(unitText(22, 1), "good|c");
  EXPECT_EQ(unitText(27, 1), "after|c");
  EXPECT_EQ(unitText(29, 1), "test|c");
  // 3000000000 - 4294967296 is -1294967296, the value unit id 3000000000 would take if cut to 32
  // bits. Finding it absent shows the oversized id is dropped rather than wrapped.
  for (int absent : {20, 21, 23, 24, 25, 26, 28, static_cast<int>(3000000000 - 4294967296)}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(unitText(absent, 1), "(absent)");
  }
  // Id 0 is absent too, so a unit whose id could not be read is not stored under zero.
  EXPECT_EQ(unitText(0, 1), "(absent)");
}

// The book and part abc units survive the failure and the call returns false. The phonetic unit is
// missing, so loading stops at the failing catalogue instead of going on past it.
TEST_F(UnitNativesTest, DatabaseErrorKeepsTheUnitsReadBeforeIt) {
  addBook("ovt_bookcatalog", LessonJson(UnitJson(1, 1, "book")));
  addUnitRow("ovt_partabccatalog", 2, 4, "part");
  addBook("ovt_phoneticcatalog", LessonJson(UnitJson(3, 1, "phonetic")));
  // The third catalogue cannot be read with its condition.
  exec("DROP TABLE ovt_testcatalog");
  // The new table has only _ID and testId, so any query naming the other test columns fails.
  exec("CREATE TABLE ovt_testcatalog (_ID INTEGER PRIMARY KEY, testId INT)");

  EXPECT_FALSE(engine_.loadUnitTypeContentMap());
  EXPECT_EQ(unitText(1, 1), "book|c");
  EXPECT_EQ(unitText(2, 4), "part|content 2");
  EXPECT_EQ(unitText(3, 1), "(absent)");
}

// With no user the load returns false and also empties the map, so a unit loaded under user 7 is
// gone.
TEST_F(UnitNativesTest, WithoutAUserTheMapIsEmptied) {
  addUnitRow("ovt_partabccatalog", 2, 4, "part");
  ASSERT_TRUE(engine_.loadUnitTypeContentMap());
  ASSERT_EQ(unitText(2, 4), "part|content 2");
  engine_.switchUser(-1);
  EXPECT_FALSE(engine_.loadUnitTypeContentMap());
  EXPECT_EQ(unitText(2, 4), "(absent)");
}

// --- Oral-test unit

constexpr char kListXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<xml><grade>高一</grade><partName>Part A 嘰</partName><playUrl>a.mp3</playUrl>"
    "<config>c=1</config><items>"
    "<item><sid>1</sid><ftime>00:01:05</ftime><timelong>7</timelong><itemdata>书 \"x\"</itemdata>"
    "</item><item><sid>2</sid><ftime>1:05</ftime></item></items></xml>";

// The expected answer fixes the key order, converts the texts to CP936, and prefixes playUrl with
// ../unit_zip_dl/3/12/. It turns "00:01:05" into 65 seconds and escapes the quotes in itemdata.
// The second item's missing fields become 0 and "", and its "1:05" also gives 0.
TEST_F(UnitNativesTest, UnitJsonCarriesListXmlInItsOrder) {
  writeList(3, 12, kListXml);
  const std::string expected =
      std::string(
          "{\"preUnitId\":0,\"nextUnitId\":0,\"resultUuid\":\"\",\"resultScore\":0.0,"
          "\"xml\":{\"grade\":\"") +
      kSeniorOneAnsi +
      // "嘰" is 87 5C: its second byte stays a byte of the character, not an escape.
      "\",\"partName\":\"Part A \x87\x5C\",\"playUrl\":\"../unit_zip_dl/3/12/a.mp3\","
      "\"config\":\"c=1\","
      "\"items\":[{\"sid\":1,\"ftime\":65,\"timelong\":7,\"itemdata\":\"" +
      kBookAnsi +
      " \\\"x\\\"\",\"itemWavUrl\":\"\"},{\"sid\":2,\"ftime\":0,\"timelong\":0,\"itemdata\":\"\","
      "\"itemWavUrl\":\"\"}]}}";
  // objId 0 asks for no task result, and grade "" filters nothing.
  EXPECT_EQ(engine_.getPartAbcUnitInfo(0, 12, 3, ""), expected);
  // Without a user database the package alone answers.
  engine_.switchUser(-1);
  // With no user database there are no neighbours and no result, so even with a grade code the
  // answer equals the one above.
  EXPECT_EQ(engine_.getPartAbcUnitInfo(0, 12, 3, "g10"), expected);
}

// Only an ftime of exactly eight characters is read, as hours, minutes and seconds at fixed
// places. The separators are not checked, so "10-20-30" gives 10*3600 + 20*60 + 30 = 37230. Seven
// or nine characters give 0.
TEST_F(UnitNativesTest, FtimeIsReadFromEightCharactersOnly) {
  struct Case {
    const char* element;  // the item's ftime element, or nothing
    int seconds;
  };
  const Case cases[] = {
      {"<ftime>00:01:05</ftime>", 65},
      {"<ftime>1:05</ftime>", 0},
      {"<ftime>01:00:00</ftime>", 3600},
      {"<ftime>10-20-30</ftime>", 37230},
      {"<ftime>0:01:05</ftime>", 0},
      {"<ftime>00:01:05 </ftime>", 0},
      {"<ftime></ftime>", 0},
      {"", 0},
  };
  std::string xml = "<xml><items>";
  // Each case adds one item in order, so item i of the answer belongs to case i.
  for (const Case& c : cases) xml += std::string("<item><sid>1</sid>") + c.element + "</item>";
  writeList(3, 12, xml + "</items></xml>");

  rapidjson::Document answer;
  answer.Parse(engine_.getPartAbcUnitInfo(0, 12, 3, "").c_str());
  ASSERT_TRUE(answer.IsObject());
  const rapidjson::Value& items = answer["xml"]["items"];
  ASSERT_EQ(items.Size(), std::size(cases));
  for (rapidjson::SizeType i = 0; i < items.Size(); ++i) {
    SCOPED_TRACE(cases[i].element);
    EXPECT_EQ(items[i]["ftime"].GetInt(), cases[i].seconds);
  }
}

// Even with a catalogue row and a result for task 5, an unreadable or missing list.xml of this
// unit makes both calls answer "".
TEST_F(UnitNativesTest, WithoutAWellFormedListTheAnswerIsEmpty) {
  // Whatever the database holds.
  addUnitRow("ovt_partabccatalog", 12, 3, "unit");
  addResult(5, 12, 3, "r-12", 90);
  struct Case {
    const char* name;
    const char* file;  // written below the program folder, nullptr for nothing
    const char* bytes;
  };
  const Case cases[] = {
      {"no unit_zip_dl", nullptr, nullptr},
      {"no list.xml", "unit_zip_dl/3/12/other.xml", "<xml/>"},
      {"list of another unit", "unit_zip_dl/3/13/list.xml", "<xml/>"},
      {"malformed", "unit_zip_dl/3/12/list.xml", "<xml><grade>g</grade>"},
      {"empty", "unit_zip_dl/3/12/list.xml", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole unit_zip_dl folder is removed before each case, so a file written for an earlier
    // case cannot answer a later one.
    std::filesystem::remove_all(dir_.file("unit_zip_dl"));
    if (c.file != nullptr) dir_.write(c.file, c.bytes);
    EXPECT_EQ(engine_.getPartAbcUnitInfo(0, 12, 3, ""), "");
    EXPECT_EQ(engine_.getPartAbcUnitInfo(5, 12, 3, ""), "");
  }
}

// The neighbours of a unit are the rows just before and after it among the non-deleted type 3 rows
// in database order. Each is reported only if ready and is never skipped over.
TEST_F(UnitNativesTest, UnitNeighboursAreTheCataloguesReadyRows) {
  // Database order 7, 9, 12, 15 of type 3; another type and a deleted row lie between.
  addUnitRow("ovt_partabccatalog", 7, 3, "u");
  addUnitRow("ovt_partabccatalog", 8, 4, "u");
  addUnitRow("ovt_partabccatalog", 9, 3, "u");
  addUnitRow("ovt_partabccatalog", 10, 3, "u", "", "1");
  addUnitRow("ovt_partabccatalog", 12, 3, "u");
  addUnitRow("ovt_partabccatalog", 15, 3, "u");
  for (int unitId : {7, 9, 12, 15, 20}) writeList(3, unitId, "<xml/>");
  // Unit 8 of type 4 and the deleted unit 10 are marked ready so the cases show that they are
  // still passed over as another type and a deleted row.
  setReady(4, 8, true);
  setReady(3, 10, true);

  struct Case {
    int unitId;
    std::set<int> ready;
    int pre;
    int next;
  };
  const Case cases[] = {
      {9, {7, 12}, 7, 12},
      {9, {7, 15}, 7, 0},  // 12 is not ready: not stepped over to 15
      {9, {12}, 0, 12},
      {7, {9, 12, 15}, 0, 9},
      {15, {7, 9, 12}, 12, 0},
      {20, {7, 9, 12, 15}, 15, 0},  // not in the catalogue: the last row before nothing
      {20, {7, 9, 12}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitId);
    // Each case sets all four units, so readiness left from an earlier case cannot leak into the
    // next.
    for (int unitId : {7, 9, 12, 15}) setReady(3, unitId, c.ready.count(unitId) > 0);
    rapidjson::Document answer;
    answer.Parse(engine_.getPartAbcUnitInfo(0, c.unitId, 3, "").c_str());
    ASSERT_TRUE(answer.IsObject());
    EXPECT_EQ(answer["preUnitId"].GetInt(), c.pre);
    EXPECT_EQ(answer["nextUnitId"].GetInt(), c.next);
  }
}

// Rows 31 and 33 are of the first senior grade and 32 of the second; 31 and 32 are ready. With
// g10, unit 33's earlier row in its grade is 31. With g11, unit 33 is not in the filtered list, so
// the last row, 32, is taken. The other codes do not filter, and 32 is just before 33.
TEST_F(UnitNativesTest, OnlyTheThreeSeniorCodesFilterByGrade) {
  addUnitRow("ovt_partabccatalog", 31, 5, "u", kSeniorOneUtf8);
  addUnitRow("ovt_partabccatalog", 32, 5, "u", kSeniorTwoUtf8);
  addUnitRow("ovt_partabccatalog", 33, 5, "u", kSeniorOneUtf8);
  writeList(5, 33, "<xml/>");
  for (int unitId : {31, 32}) setReady(5, unitId, true);
  struct Case {
    const char* grade;
    int pre;
  };
  const Case cases[] = {
      {"g10", 31}, {"g11", 32},  // 33 is no unit of 高二: the last row of the grade
      {"G10", 32}, {"g1", 32},  {"g100", 32}, {"g01", 32}, {"", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grade);
    rapidjson::Document answer;
    answer.Parse(engine_.getPartAbcUnitInfo(0, 33, 5, c.grade).c_str());
    ASSERT_TRUE(answer.IsObject());
    EXPECT_EQ(answer["preUnitId"].GetInt(), c.pre);
  }
}

// With a task id the answer takes the result of that task, unit and type, and both neighbours stay
// 0 even though 7 and 12 are ready. The results of task 4 and of type 4 are ignored. Task 6 has
// none and gets "" and 0.0. Only objId 0 gives the neighbours.
TEST_F(UnitNativesTest, TaskUnitTakesItsResultAndNoNeighbours) {
  addUnitRow("ovt_partabccatalog", 7, 3, "u");
  addUnitRow("ovt_partabccatalog", 9, 3, "u");
  addUnitRow("ovt_partabccatalog", 12, 3, "u");
  for (int unitId : {7, 12}) setReady(3, unitId, true);
  writeList(3, 9, "<xml/>");
  addResult(4, 9, 3, "other task", 10);
  addResult(5, 9, 4, "other type", 20);
  addResult(5, 9, 3, "r-9", 85.5);

  const std::string tail =
      ",\"xml\":{\"grade\":\"\",\"partName\":\"\",\"playUrl\":\"../unit_zip_dl/3/9/\","
      "\"config\":\"\",\"items\":[]}}";
  EXPECT_EQ(engine_.getPartAbcUnitInfo(5, 9, 3, ""),
            "{\"preUnitId\":0,\"nextUnitId\":0,\"resultUuid\":\"r-9\",\"resultScore\":85.5" + tail);
  EXPECT_EQ(engine_.getPartAbcUnitInfo(6, 9, 3, ""),
            "{\"preUnitId\":0,\"nextUnitId\":0,\"resultUuid\":\"\",\"resultScore\":0.0" + tail);
  EXPECT_EQ(engine_.getPartAbcUnitInfo(0, 9, 3, ""),
            "{\"preUnitId\":7,\"nextUnitId\":12,\"resultUuid\":\"\",\"resultScore\":0.0" + tail);
}

// SQLite keeps an infinity written as 9e999; JSON has no form for it.
TEST_F(UnitNativesTest, AStoredInfiniteScoreIsWrittenAsZero) {
  writeList(3, 9, "<xml/>");
  // Both signs of infinity must come out as 0.0, in the unit answer and in the test answer.
  for (const char* fraction : {"9e999", "-9e999"}) {
    SCOPED_TRACE(fraction);
    exec("DELETE FROM ovt_resultlist");
    // The type 7 row is the result of test 32, which has no catalogue row here, yet the test
    // answer still carries its uuid.
    for (const auto& [unitId, type] : {std::pair{9, 3}, std::pair{32, 7}}) {
      exec(
          "INSERT INTO ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
          "taskTime, isLocalOnly, isReady, state, fileNo) VALUES ('r', 5, " +
          std::to_string(unitId) + ", " + std::to_string(type) + ", 0, " + fraction +
          ", '20240101000000', 1, 1, 0, 0)");
    }
    EXPECT_EQ(engine_.getPartAbcUnitInfo(5, 9, 3, ""),
              "{\"preUnitId\":0,\"nextUnitId\":0,\"resultUuid\":\"r\",\"resultScore\":0.0,"
              "\"xml\":{\"grade\":\"\",\"partName\":\"\",\"playUrl\":\"../unit_zip_dl/3/9/\","
              "\"config\":\"\",\"items\":[]}}");
    // The missing test gives empty texts and zero unit ids, but the result lookup still runs.
    EXPECT_EQ(engine_.getPartAbcTestUnitInfo(5, 32, ""),
              "{\"xml\":{\"grade\":\"\",\"partName\":\"\",\"preUnitId\":0,\"nextUnitId\":0},"
              "\"resultUuid\":\"r\",\"resultScore\":0.0,\"unitId_a\":0,\"unitId_b\":0,"
              "\"unitId_c\":0}");
  }
}

// With the result table unreadable, the answer keeps its other fields and has an empty result. An
// unreadable catalogue, by contrast, turns the whole answer into "" for both calls.
TEST_F(UnitNativesTest, UnreadableCatalogueAnswersEmptyAndUnreadableResultsNothing) {
  writeList(3, 9, "<xml/>");
  exec("DROP TABLE ovt_resultlist");
  // The new table holds only _ID, so the result query cannot name its columns.
  exec("CREATE TABLE ovt_resultlist (_ID INTEGER PRIMARY KEY)");
  EXPECT_EQ(engine_.getPartAbcUnitInfo(5, 9, 3, ""),
            "{\"preUnitId\":0,\"nextUnitId\":0,\"resultUuid\":\"\",\"resultScore\":0.0,"
            "\"xml\":{\"grade\":\"\",\"partName\":\"\",\"playUrl\":\"../unit_zip_dl/3/9/\","
            "\"config\":\"\",\"items\":[]}}");
  exec("DROP TABLE ovt_partabccatalog");
  EXPECT_EQ(engine_.getPartAbcUnitInfo(0, 9, 3, ""), "");
  exec("DROP TABLE ovt_testcatalog");
  EXPECT_EQ(engine_.getPartAbcTestUnitInfo(0, 32, ""), "");
  EXPECT_EQ(engine_.getPartAbcTestUnitInfo(5, 32, ""), "");
}

// --- Oral test

class OralTestInfoTest : public UnitNativesTest {
 protected:
  // Tests 31, 32, 33 of 高一 and 34 of 高二, each of three units (4, 5, 6) numbered from its id.
  void addTests() {
    // Each test's units are numbered testId*10 + part with types 4, 5 and 6, so test 32 holds
    // units 321, 322 and 323. The name ends in a non-ASCII character to check its conversion.
    for (int testId : {31, 32, 33, 34}) {
      addTest(testId, "test " + std::to_string(testId) + " " + kBookUtf8,
              testId == 34 ? kSeniorTwoUtf8 : kSeniorOneUtf8,
              TestUnitsJson({{4, testId * 10 + 1}, {5, testId * 10 + 2}, {6, testId * 10 + 3}}));
    }
  }
  void setTestReady(int testId, bool ready) {
    // Part 1 to 3 map to types 4 to 6; for test 31 the units are (4, 311), (5, 312) and (6, 313).
    for (int part = 1; part <= 3; ++part) setReady(3 + part, testId * 10 + part, ready);
  }
};

// A neighbouring test is reported only when all three of its units are ready. g10 limits the tests
// to the first senior grade, so 34 never takes part in the first loop.
TEST_F(OralTestInfoTest, NeighbourTestsNeedAllThreeUnitsReady) {
  addTests();
  struct Case {
    const char* name;
    int notReady;  // a unit of the neighbours that is not ready, 0 for none
    int pre;
    int next;
  };
  const Case cases[] = {
      {"all ready", 0, 31, 33},
      {"Part C of 31", 313, 0, 33},
      {"Part A of 33", 331, 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setTestReady(31, true);
    setTestReady(33, true);
    // notReady % 10 gives the part back, so 313 clears type 6, unit 313. Readiness is set to true
    // again at the top of each case.
    if (c.notReady != 0) setReady(3 + c.notReady % 10, c.notReady, false);
    EXPECT_EQ(engine_.getPartAbcTestUnitInfo(0, 32, "g10"),
              std::string("{\"xml\":{\"grade\":\"") + kSeniorOneAnsi +
                  "\",\"partName\":\"test 32 " + kBookAnsi + "\",\"preUnitId\":" +
                  std::to_string(c.pre) + ",\"nextUnitId\":" + std::to_string(c.next) +
                  "},\"resultUuid\":\"\",\"resultScore\":0.0,\"unitId_a\":321,\"unitId_b\":322,"
                  "\"unitId_c\":323}");
  }
  // "g1" filters no grade: 34 of 高二 follows 33, a neighbour once its units are ready.
  setTestReady(32, true);
  for (bool ready : {false, true}) {
    SCOPED_TRACE(ready);
    setTestReady(34, ready);
    rapidjson::Document answer;
    // "g1" is no grade code, so the answer's grade is empty and test 34 of the other grade may
    // follow 33.
    answer.Parse(engine_.getPartAbcTestUnitInfo(0, 33, "g1").c_str());
    ASSERT_TRUE(answer.IsObject());
    EXPECT_EQ(answer["xml"]["grade"].GetString(), std::string());
    EXPECT_EQ(answer["xml"]["preUnitId"].GetInt(), 32);
    EXPECT_EQ(answer["xml"]["nextUnitId"].GetInt(), ready ? 34 : 0);
  }
}

// A neighbour whose unitList is empty text or NULL keeps its id with nothing to check. A list of
// two units, "[]", a broken list or one with an element that cannot be read all give 0.
TEST_F(OralTestInfoTest, NeighbourWithoutUnitListKeepsItsIdAndOneOfTwoUnitsDoesNot) {
  struct Case {
    const char* name;
    std::string previousList;
    std::string nextList;
    int pre;
    int next;
  };
  const std::string two = TestUnitsJson({{4, 1}, {5, 2}});
  const std::string unknown =
      "[{\"unitType\":4,\"unitId\":\"1\"},{\"unitType\":5,\"unitId\":2},"
      "{\"unitType\":6,\"unitId\":3}]";
  const Case cases[] = {
      {"empty and two", "", two, 31, 0},
      {"NULL and broken", "NULL", "[", 31, 0},
      {"unknown element", unknown, "[]", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM ovt_testcatalog");
    addTest(31, "t", kSeniorOneUtf8, c.previousList);
    addTest(32, "t", kSeniorOneUtf8, TestUnitsJson({{4, 1}, {5, 2}, {6, 3}}));
    addTest(33, "t", kSeniorOneUtf8, c.nextList);
    // These are the units of test 32 and also the two units of 33's list in the first case, all
    // ready. So the 0 for 33 there comes from the count, not from readiness.
    for (int unitType : {4, 5, 6}) setReady(unitType, unitType - 3, true);
    rapidjson::Document answer;
    answer.Parse(engine_.getPartAbcTestUnitInfo(0, 32, "").c_str());
    ASSERT_TRUE(answer.IsObject());
    EXPECT_EQ(answer["xml"]["preUnitId"].GetInt(), c.pre);
    EXPECT_EQ(answer["xml"]["nextUnitId"].GetInt(), c.next);
  }
}

// The result of type 7 is the one taken; the unit result of type 4 under the same ids is not. With
// a task both neighbours are 0. The grade text follows the code g11 rather than the test's own
// grade.
TEST_F(OralTestInfoTest, TaskTestTakesItsNameUnitsAndResult) {
  addTests();
  setTestReady(31, true);
  setTestReady(33, true);
  addResult(5, 32, 4, "unit result", 10);
  addResult(5, 32, 7, "test result", 88.5);
  EXPECT_EQ(engine_.getPartAbcTestUnitInfo(5, 32, "g11"),
            std::string("{\"xml\":{\"grade\":\"") + core::Utf8ToAnsi(kSeniorTwoUtf8) +
                "\",\"partName\":\"test 32 " + kBookAnsi +
                "\",\"preUnitId\":0,\"nextUnitId\":0},\"resultUuid\":\"test result\","
                "\"resultScore\":88.5,\"unitId_a\":321,\"unitId_b\":322,\"unitId_c\":323}");
}

// Type 4 fills unitId_a, type 5 fills unitId_b and any other type fills unitId_c, and a later
// element overwrites an earlier one of the same part. Elements without an integer unitId are
// ignored. Only a list of exactly three elements is used: two, four, invalid JSON and NULL give
// zeros.
TEST_F(OralTestInfoTest, UnitListElementsGiveThePartsTheyName) {
  struct Case {
    const char* name;
    std::string unitList;
    int a;
    int b;
    int c;
  };
  const Case cases[] = {
      {"in order", TestUnitsJson({{4, 1}, {5, 2}, {6, 3}}), 1, 2, 3},
      {"any other type is Part C", TestUnitsJson({{9, 3}, {5, 2}, {4, 1}}), 1, 2, 3},
      {"a later one of a part wins", TestUnitsJson({{4, 1}, {4, 5}, {6, 3}}), 5, 0, 3},
      {"an unknown element is ignored",
       "[{\"unitType\":6,\"unitId\":3},{\"unitType\":4},{\"unitType\":5,\"unitId\":2.5}]", 0, 0, 3},
      {"two elements", TestUnitsJson({{4, 1}, {5, 2}}), 0, 0, 0},
      {"four elements", TestUnitsJson({{4, 1}, {5, 2}, {6, 3}, {6, 4}}), 0, 0, 0},
      {"not JSON", "[{", 0, 0, 0},
      {"NULL", "NULL", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM ovt_testcatalog");
    addTest(40, "t", "", c.unitList);
    rapidjson::Document answer;
    answer.Parse(engine_.getPartAbcTestUnitInfo(5, 40, "").c_str());
    ASSERT_TRUE(answer.IsObject());
    EXPECT_EQ(answer["unitId_a"].GetInt(), c.a);
    EXPECT_EQ(answer["unitId_b"].GetInt(), c.b);
    EXPECT_EQ(answer["unitId_c"].GetInt(), c.c);
  }
}

// Without a user database the grade text still comes from the code g10, while name, neighbours,
// result and unit ids stay empty or zero for any objId.
TEST_F(OralTestInfoTest, WithoutAUserDatabaseTheJsonHoldsZeros) {
  addTests();
  addResult(5, 32, 7, "test result", 88.5);
  engine_.switchUser(-1);
  for (int objId : {0, 5}) {
    SCOPED_TRACE(objId);
    EXPECT_EQ(engine_.getPartAbcTestUnitInfo(objId, 32, "g10"),
              std::string("{\"xml\":{\"grade\":\"") + kSeniorOneAnsi +
                  "\",\"partName\":\"\",\"preUnitId\":0,\"nextUnitId\":0},\"resultUuid\":\"\","
                  "\"resultScore\":0.0,\"unitId_a\":0,\"unitId_b\":0,\"unitId_c\":0}");
  }
}

// --- Inner templates and dubbing files

TEST_F(UnitNativesTest, InnerTemplatesNeedTheSpeechEngineTheTemplateAndARenderer) {
  // Each renderer echoes its arguments, so the expected strings show what the engine passes: the
  // template file's full path, the program folder, and the ids.
  const std::string folder = dir_.path();
  const std::string templatePath = folder + "/webteacher/pop_reading_ifm_inner.fmt";
  InnerTemplateRenderers renderers;
  renderers.renderInnerTplFmtHtml = [](const std::string& tpl, const std::string& p, int unitId,
                                       int unitType) {
    return "unit " + tpl + " " + p + " " + std::to_string(unitId) + " " + std::to_string(unitType);
  };
  renderers.renderInnerTplFmtHtmlL2 = [](const std::string& p, int unitId, int clauseId,
                                         int unitType) {
    return "clause " + p + " " + std::to_string(unitId) + " " + std::to_string(clauseId) + " " +
           std::to_string(unitType);
  };
  renderers.renderActivityInnerTplFmtHtml = [](const std::string& tpl, const std::string& p,
                                               const std::string& fileId) {
    return "activity " + tpl + " " + p + " " + fileId;
  };
  renderers.renderActivityInnerTplFmtHtmlL2 = [](const std::string& p, const std::string& fileId,
                                                 int clauseId) {
    return "activity clause " + p + " " + fileId + " " + std::to_string(clauseId);
  };
  const std::string unit = "unit " + templatePath + " " + folder + " 12 1";
  const std::string clause = "clause " + folder + " 12 3 1";
  const std::string activity = "activity " + templatePath + " " + folder + " f-1";
  const std::string activityClause = "activity clause " + folder + " f-1 3";

  struct Case {
    const char* name;
    bool started;
    bool templateFile;
    bool set;
    std::vector<std::string> answers;
  };
  // Unset renderers or an engine whose speech engine has not started give "" for all four calls.
  // Without the template file, only the two calls that take a template path answer "", and the L2
  // calls still render.
  const Case cases[] = {
      {"unset", true, true, false, {"", "", "", ""}},
      {"before the speech engine", false, true, true, {"", "", "", ""}},
      {"without the template", true, false, true, {"", clause, "", activityClause}},
      {"ready", true, true, true, {unit, clause, activity, activityClause}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine per case over the same folder starts with no renderers, so an earlier case's
    // setting cannot carry over; no user is switched in.
    RunningEngine engine;
    engine.configure(folder, "", "", "");
    engine.evalEngineStarted = c.started;
    if (c.set) engine.setInnerTemplateRenderers(renderers);
    // Removes the template a previous case wrote; a failure while it is absent is ignored.
    std::remove(templatePath.c_str());
    if (c.templateFile) dir_.write("webteacher/pop_reading_ifm_inner.fmt", "tpl");
    EXPECT_EQ(engine.getInnerTplFmtHtml(12, 1), c.answers[0]);
    EXPECT_EQ(engine.getInnerTplFmtHtml_L2(12, 3, 1), c.answers[1]);
    EXPECT_EQ(engine.getActivityInnerTplFmtHtml("f-1"), c.answers[2]);
    EXPECT_EQ(engine.getActivityInnerTplFmtHtml_L2("f-1", 3), c.answers[3]);
  }
}

// Only the last part of the address, after a slash or a backslash, is looked up in film_wav_dl. A
// UTF-8 name is matched against the CP936 file name, and the name whose converted text ends in a
// backslash byte is still found as a whole.
TEST_F(UnitNativesTest, DubbingFileIsLookedUpByItsNameInFilmWavDl) {
  dir_.write("film_wav_dl/a.mp3", "mp3");
  dir_.write(std::string("film_wav_dl/") + kBookAnsi + ".mp3", "mp3");
  dir_.write(std::string("film_wav_dl/") + kJiAnsi + ".mp3", "mp3");
  dir_.write("dir/b.mp3", "mp3");
  struct Case {
    std::string address;
    bool ready;
  };
  // dir/b.mp3 exists below the program folder but not in film_wav_dl, so it is not ready. An empty
  // name, "." and ".." name folders, not files, and are refused.
  const Case cases[] = {
      {"any/dir/a.mp3", true},
      {"a.mp3", true},
      {"c:\\other\\a.mp3", true},
      {"../film_wav_dl/" + std::string(kBookUtf8) + ".mp3", true},
      {"x/" + std::string(kJiUtf8) + ".mp3", true},
      {"dir/b.mp3", false},
      {"x/", false},
      {"", false},
      {"x/.", false},   // film_wav_dl itself
      {"x/..", false},  // the program folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(engine_.isDubbingFileReady(c.address), c.ready);
  }
}

}  // namespace
}  // namespace core
