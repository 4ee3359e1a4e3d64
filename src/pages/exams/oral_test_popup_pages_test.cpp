/*
 * Checks the two unit popups against list.xml files written into each unit's package folder and
 * catalogue rows seeded into ovt_partabccatalog. kUnitXml packs the package's edge cases into one
 * unit: two-part and three-part times, an item with two recording slots, a section without secId,
 * a score that is not a number, an empty section and a second sections element. GridUnitXml builds
 * regular units to check how nodes are numbered across sections. The first popup's tests cover the
 * catalogue name, how query texts are echoed, and a missing row, package or table. The second
 * popup's tests cover the outline JSON, recording slots, the beep flag and its reading no
 * database.
 */
#include "pages/exams/oral_test_popup_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/text.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace oral_test_popup_pages_test {

using testsupport::ProbeValues;

using Values = std::map<std::string, std::string>;

// Section 2 with item 3 (a slot, an odd name) and item 4 (no slots); a section without secId,
// without times, holding item 3; a section without items.
constexpr char kUnitXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xml>
  <unitName>口语单元</unitName>
  <preview>cover.jpg</preview>
  <answerUrl>answer/index.html</answerUrl>
  <videoUrl>media/unit.webm</videoUrl>
  <overlayUrl></overlayUrl>
  <playBeep>yes</playBeep>
  <sections>
    <section>
      <secId>2</secId><secName>朗读</secName><stime>1:02:03</stime><etime>01:30</etime>
      <items>
        <item>
          <itemId>3</itemId><itemName>嘰</itemName><itemScore>2.5</itemScore>
          <stime>0:0:10</stime><etime>0:0:40</etime>
          <mp3Recs>
            <mp3Rec><recId>1</recId><stime>0:0:20</stime><etime>0:0:40</etime></mp3Rec>
            <mp3Rec><recId>b</recId><stime>0:0:41</stime><etime>x</etime></mp3Rec>
          </mp3Recs>
        </item>
        <item><itemId>4</itemId><itemName>B</itemName><itemScore>1</itemScore></item>
      </items>
    </section>
    <section>
      <secName>S</secName>
      <items><item><itemId>3</itemId><itemName>C</itemName><itemScore>x</itemScore>
        <mp3Recs><mp3Rec><recId>1</recId></mp3Rec></mp3Recs></item></items>
    </section>
    <section><secId>9</secId><secName>E</secName></section>
  </sections>
  <sections><section><secId>99</secId></section></sections>
</xml>
)";

// sections sections of items items each, ids and names numbered from 1.
std::string GridUnitXml(int sections, int items) {
  std::string xml = "<xml><unitName>U</unitName><sections>";
  for (int s = 1; s <= sections; ++s) {
    // Section ids count from 1 in every section, as item ids do, so an item's id reads "s.i"; for
    // example "3.2" is the second item of the third section.
    xml += "<section><secId>" + std::to_string(s) + "</secId><secName>S" + std::to_string(s) +
           "</secName><items>";
    for (int i = 1; i <= items; ++i) {
      // Every item scores 1 and has no name, so TOTAL_SCORE is sections times items:
      // GridUnitXml(3, 2) gives 6.
      xml += "<item><itemId>" + std::to_string(i) + "</itemId><itemScore>1</itemScore></item>";
    }
    xml += "</items></section>";
  }
  return xml + "</sections></xml>";
}

class OralTestPopupPagesTest : public testsupport::PageFixture {
 protected:
  OralTestPopupPagesTest() {
    // Each probe names every variable its page may set, so a missing one shows as count 0 and a
    // whole map can be compared.
    writeProbe("pop_oraltest.tpl", {"_CALLER_", "UNIT_ID", "UNIT_TYPE", "UNIT_NAME",
                                    "PREVIEW_IMG_URL", "ANSWER_URL", "TOTAL_SCORE", "JSON_ZNODES"});
    writeProbe("pop_oraltest_level2.tpl",
               {"_CALLER_", "UNIT_ID", "UNIT_TYPE", "EVAL_MODE", "VIDEO_URL", "OVERLAY_URL",
                "PLAY_BEEP", "TOTAL_SCORE", "JSON_ZNODES", "JSON_MP3RECS"});
  }

  // This is the folder the pages read a package from, as the ../unit_zip_dl/4/1203/... addresses
  // in the expectations show.
  void writeUnit(int unitType, int unitId, const std::string& xml) const {
    folder_.write(
        "unit_zip_dl/" + std::to_string(unitType) + "/" + std::to_string(unitId) + "/list.xml",
        xml);
  }
  Values first(const std::string& query) const {
    return ProbeValues(render("pop_oraltest.tpl", query));
  }
  Values second(const std::string& query) const {
    return ProbeValues(render("pop_oraltest_level2.tpl", query));
  }
};

TEST_F(OralTestPopupPagesTest, FirstPopupShowsTheUnitItsPreviewAndItemScores) {
  openUserDatabase(7);
  seed(
      "insert into ovt_partabccatalog (unitId, unitName, unitType, isDel) values "
      "(1203, '第一单元', 4, 0);");
  writeUnit(4, 1203, kUnitXml);

  const Values page = first("caller=list&unitId=1203&unitType=4");
  // TOTAL_SCORE is 2.5 + 1 + 0, with the unparsable "x" counted as 0. Each itemId joins the
  // section id and the item id with a dot, and a section without secId gives ".3".
  EXPECT_EQ(page, (Values{{"_CALLER_", "list"},
                          {"UNIT_ID", "1203"},
                          {"UNIT_TYPE", "4"},
                          {"UNIT_NAME", core::Utf8ToAnsi("第一单元")},
                          {"PREVIEW_IMG_URL", "../unit_zip_dl/4/1203/cover.jpg"},
                          {"ANSWER_URL", "../unit_zip_dl/4/1203/answer/index.html"},
                          {"TOTAL_SCORE", "3.5"},
                          {"JSON_ZNODES",
                           "[{\"itemId\":\"2.3\",\"itemScore\":2.5},{\"itemId\":\"2.4\","
                           "\"itemScore\":1.0},{\"itemId\":\".3\",\"itemScore\":0.0}]"}}));
}

TEST_F(OralTestPopupPagesTest, QueryTextsAreKeptWhilePathsAndRowsUseTheirNumbers) {
  openUserDatabase(7);
  // Unit 0 is seeded so that a query without unitId, read as number 0, still finds a row.
  seed(
      "insert into ovt_partabccatalog (unitId, unitName, unitType, isDel) values "
      "(12, 'twelve', 4, 0), (0, 'zero', 4, 0);");
  // These packages read successfully but hold empty elements: an empty preview falls back to the
  // default picture, and an empty answerUrl sets no ANSWER_URL.
  writeUnit(4, 12, "<xml><preview></preview></xml>");
  writeUnit(0, 0, "<xml><answerUrl></answerUrl></xml>");

  const struct {
    const char* query;
    const char* unitId;
    const char* unitType;
    const char* unitName;
  } cases[] = {
      {"unitId=0012&unitType=04", "0012", "04", "twelve"},
      {"unitId=12abc&unitType=4", "12abc", "4", "twelve"},
      // No unitId: unit 0, type 0, both in the condition and the package's path.
      {"", "", "", "zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // The row and the package are found by number: "0012" and "12abc" both read as unit 12.
    // UNIT_ID still echoes the text as given.
    const Values page = first(c.query);
    EXPECT_EQ(page.at("_CALLER_"), "");
    EXPECT_EQ(page.at("UNIT_ID"), c.unitId);
    EXPECT_EQ(page.at("UNIT_TYPE"), c.unitType);
    EXPECT_EQ(page.at("UNIT_NAME"), c.unitName);
    // The package was read: an empty preview gives the default picture, no answer address.
    EXPECT_EQ(page.at("PREVIEW_IMG_URL"), "images/poser1.jpg");
    EXPECT_EQ(page.count("ANSWER_URL"), 0u);
    EXPECT_EQ(page.at("TOTAL_SCORE"), "0");
    EXPECT_EQ(page.at("JSON_ZNODES"), "[]");

    // EVAL_MODE keeps "07" as text; PLAY_BEEP is 0 because no playBeep element exists.
    const Values level2 = second(std::string(c.query) + "&mode=07");
    EXPECT_EQ(level2.at("UNIT_ID"), c.unitId);
    EXPECT_EQ(level2.at("EVAL_MODE"), "07");
    EXPECT_EQ(level2.at("PLAY_BEEP"), "0");
  }
}

TEST_F(OralTestPopupPagesTest, FirstPopupWithoutRowPackageOrCatalogue) {
  writeUnit(4, 1203, kUnitXml);
  // Nobody logged in: no name, the package is read all the same.
  Values page = first("unitId=1203&unitType=4");
  EXPECT_EQ(page.count("UNIT_NAME"), 0u);
  EXPECT_EQ(page.at("TOTAL_SCORE"), "3.5");

  openUserDatabase(7);
  // A deleted row and a NULL isDel both fail "isDel <> 1", so neither gives a name.
  seed(
      "insert into ovt_partabccatalog (unitId, unitName, unitType, isDel) values "
      "(1203, 'gone', 4, 1), (1204, 'null', 4, NULL);");
  EXPECT_EQ(first("unitId=1203&unitType=4").count("UNIT_NAME"), 0u);
  EXPECT_EQ(first("unitId=1204&unitType=4").count("UNIT_NAME"), 0u);

  // No package (and a list.xml that is not well-formed): only the query values and "[]".
  writeUnit(4, 1205, "<xml><sections>");
  // 1204 has no package folder and 1205 a malformed list.xml. Either way the package list is not
  // read, so no preview or score is set.
  for (const std::string unitId : {"1204", "1205"}) {
    EXPECT_EQ(
        first("unitId=" + unitId + "&unitType=4"),
        (Values{{"_CALLER_", ""}, {"UNIT_ID", unitId}, {"UNIT_TYPE", "4"}, {"JSON_ZNODES", "[]"}}));
  }

  // With the table gone, the first popup answers "", while the second one still renders from its
  // package.
  seed("drop table ovt_partabccatalog;");
  EXPECT_EQ(render("pop_oraltest.tpl", "unitId=1203&unitType=4"), "");
  // The second popup reads no database.
  EXPECT_EQ(second("unitId=1203&unitType=4").at("TOTAL_SCORE"), "3.5");
}

TEST_F(OralTestPopupPagesTest, SecondPopupShowsTheOutlineAndRecordingSlots) {
  writeUnit(4, 1203, kUnitXml);
  const std::string output =
      render("pop_oraltest_level2.tpl", "caller=c&unitId=1203&unitType=4&mode=2");
  // Nodes are numbered in document order: the unit is 1, section 2 is node 2, its items 3 and 4,
  // then the next section is node 5. Section 2's stime 1:02:03 becomes 3723 seconds (1×3600 + 2×60
  // + 3), while its two-part etime 01:30 and every missing time come out as -1.
  const Values page = ProbeValues(output);
  EXPECT_EQ(page.at("_CALLER_"), "c");
  EXPECT_EQ(page.at("EVAL_MODE"), "2");
  EXPECT_EQ(page.at("PLAY_BEEP"), "1");
  EXPECT_EQ(page.at("VIDEO_URL"), "../unit_zip_dl/4/1203/media/unit.webm");
  // An empty overlayUrl gives "" and not the package folder's address.
  EXPECT_EQ(page.at("OVERLAY_URL"), "");
  EXPECT_EQ(page.at("TOTAL_SCORE"), "3.5");
  // Names in the page's code page; ids and times as the package gives them. Only the first
  // sections element counts.
  EXPECT_EQ(page.at("JSON_ZNODES"),
            core::Utf8ToAnsi(
                "[{\"id\":1,\"pId\":0,\"name\":\"口语单元\",\"open\":true,\"canPlay\":false},"
                "{\"id\":2,\"pId\":1,\"name\":\"朗读\",\"open\":true,\"canPlay\":true,"
                "\"stime\":3723,\"etime\":-1},"
                "{\"id\":3,\"pId\":2,\"name\":\"嘰\",\"canPlay\":true,\"itemId\":\"2.3\","
                "\"stime\":10,\"etime\":40},"
                "{\"id\":4,\"pId\":2,\"name\":\"B\",\"canPlay\":true,\"itemId\":\"2.4\","
                "\"stime\":-1,\"etime\":-1},"
                "{\"id\":5,\"pId\":1,\"name\":\"S\",\"open\":true,\"canPlay\":true,"
                "\"stime\":-1,\"etime\":-1},"
                "{\"id\":6,\"pId\":5,\"name\":\"C\",\"canPlay\":true,\"itemId\":\".3\","
                "\"stime\":-1,\"etime\":-1},"
                "{\"id\":7,\"pId\":1,\"name\":\"E\",\"open\":true,\"canPlay\":true,"
                "\"stime\":-1,\"etime\":-1}]"));
  // 嘰 is 0x87 0x5C in the code page: its second byte must not come out escaped.
  EXPECT_NE(output.find("\"name\":\"\x87\x5c\","), std::string::npos);
  // Each recId joins the section id, item id and slot id, such as "2.3.1", or ".3.1" without a
  // secId. The slot's etime "x" gives -1.
  EXPECT_EQ(page.at("JSON_MP3RECS"),
            "[{\"recId\":\"2.3.1\",\"stime\":20,\"etime\":40,\"mp3\":\"\"},"
            "{\"recId\":\"2.3.b\",\"stime\":41,\"etime\":-1,\"mp3\":\"\"},"
            "{\"recId\":\".3.1\",\"stime\":-1,\"etime\":-1,\"mp3\":\"\"}]");
}

TEST_F(OralTestPopupPagesTest, SecondPopupNumbersNodesAcrossSections) {
  writeUnit(5, 7, GridUnitXml(3, 2));
  const std::string nodes = second("unitId=7&unitType=5").at("JSON_ZNODES");
  // unit 1; sections 2, 5, 8 under it; items 3, 4 under 2, 6, 7 under 5, 9, 10 under 8.
  const int parents[] = {0, 1, 2, 2, 1, 5, 5, 1, 8, 8};
  size_t at = 0;
  for (int id = 1; id <= 10; ++id) {
    const std::string node =
        "{\"id\":" + std::to_string(id) + ",\"pId\":" + std::to_string(parents[id - 1]) + ",";
    // The search starts where the last node was found, so the nodes must also appear in increasing
    // id order.
    at = nodes.find(node, at);
    ASSERT_NE(at, std::string::npos) << node;
  }
  // 1 unit + 3 sections + 6 items make 10 nodes, so no 11th may exist.
  EXPECT_EQ(nodes.find("\"id\":11"), std::string::npos);
  EXPECT_NE(nodes.find("\"itemId\":\"3.2\""), std::string::npos);
  EXPECT_EQ(second("unitId=7&unitType=5").at("TOTAL_SCORE"), "6");
}

TEST_F(OralTestPopupPagesTest, SecondPopupPlaysTheBeepOnlyForTrueFlags) {
  const struct {
    const char* element;
    const char* beep;
  } cases[] = {{"<playBeep>yes</playBeep>", "1"},
               {"<playBeep>true</playBeep>", "1"},
               {"<playBeep>Y</playBeep>", "1"},
               {"<playBeep>false</playBeep>", "0"},
               {"<playBeep>0</playBeep>", "0"},
               {"<playBeep></playBeep>", "0"},
               {"", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // Each case overwrites the same list.xml, so every render reads only that case's flag.
    writeUnit(6, 3, std::string("<xml>") + c.element + "</xml>");
    EXPECT_EQ(second("unitId=3&unitType=6").at("PLAY_BEEP"), c.beep);
  }
}

TEST_F(OralTestPopupPagesTest, SecondPopupWithoutPackageSetsOnlyQueryValuesAndEmptyArrays) {
  // Unit 12 has no package yet, so only the query's texts and the two empty arrays are set.
  EXPECT_EQ(second("caller=x&unitId=0012&unitType=4&mode=1"), (Values{{"_CALLER_", "x"},
                                                                      {"UNIT_ID", "0012"},
                                                                      {"UNIT_TYPE", "4"},
                                                                      {"EVAL_MODE", "1"},
                                                                      {"JSON_ZNODES", "[]"},
                                                                      {"JSON_MP3RECS", "[]"}}));
  // The package of unit 12 is found under the number of "0012".
  writeUnit(4, 12, "<xml><unitName>twelve</unitName></xml>");
  // A package without sections gives just the root node, named after unitName and not playable.
  EXPECT_EQ(second("unitId=0012&unitType=4").at("JSON_ZNODES"),
            "[{\"id\":1,\"pId\":0,\"name\":\"twelve\",\"open\":true,\"canPlay\":false}]");
}

}  // namespace oral_test_popup_pages_test
}  // namespace pages
