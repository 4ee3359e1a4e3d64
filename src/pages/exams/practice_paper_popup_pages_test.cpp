/*
 * Checks the practice-paper popups against probe templates: the test view that builds its node
 * tree and recording slots from list.xml, and the answer and report views that copy their query
 * values. A fixture writes list.xml under unit_zip_dl/<unitType>/<paperId>/ and parses the printed
 * variables into a map. The tests follow times, ids and names through to the JSON the script
 * reads, including a CP936 name whose second byte is "\". They also show that the item ids in the
 * tree begin their slots' ids on this page and on the oral-test popup, check the beep flag's
 * accepted values, and check the output without a readable package.
 */
#include "pages/exams/practice_paper_popup_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace practice_paper_popup_pages_test {

using testsupport::ProbeValues;

// Two sections of two items; the first item has three recording slots, the second a time with
// one colon. The names hold 嘰, whose second CP936 byte is "\".
constexpr char kLevel2Paper[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xml>
  <unitName>练习嘰</unitName>
  <videoUrl>media/视频.webm</videoUrl>
  <overlayUrl></overlayUrl>
  <playBeep>yes</playBeep>
  <sections>
    <section>
      <secId>S1</secId><secName>朗读嘰</secName><stime>0:0:10</stime><etime>0:1:5</etime>
      <items>
        <item>
          <itemId>I1</itemId><itemName>短文嘰</itemName><stime>0:0:10</stime><etime>0:0:40</etime>
          <mp3Recs>
            <mp3Rec><recId>R1</recId><stime>0:0:20</stime><etime>0:0:25</etime></mp3Rec>
            <mp3Rec><recId>R2</recId><stime>0:0:26</stime><etime>0:0:30</etime></mp3Rec>
            <mp3Rec><recId>R3</recId><stime>0:0:31</stime><etime>bad</etime></mp3Rec>
          </mp3Recs>
        </item>
        <item><itemId>I2</itemId><itemName>b</itemName><stime>0:0:40</stime><etime>1:05</etime></item>
      </items>
    </section>
    <section>
      <secId>S2</secId><secName>问答</secName><stime>0:1:5</stime><etime>0:2:0</etime>
      <items>
        <item><itemId>I1</itemId><itemName>c</itemName><stime>0:1:5</stime><etime>0:1:30</etime></item>
        <item><itemId>I2</itemId><itemName>d</itemName><stime>0:1:30</stime><etime>0:2:0</etime></item>
      </items>
    </section>
  </sections>
</xml>
)";

// The level-2 variables that come from list.xml.
const char* const kLevel2PackageVariables[] = {"PLAY_BEEP", "VIDEO_URL", "OVERLAY_URL"};

// Each test starts with an empty folder and no database; these popups need none.
class PracticePaperPopupPagesTest : public testsupport::PageFixture {
 protected:
  PracticePaperPopupPagesTest() {
    // The level-2 probe prints all nine variables; the answer and report probes print theirs as
    // ANSI, the default.
    writeProbe("pop_spcstest_level2.tpl",
               {"_CALLER_", "PAPER_ID", "UNIT_TYPE", "EVAL_MODE", "PLAY_BEEP", "VIDEO_URL",
                "OVERLAY_URL", "JSON_ZNODES", "JSON_MP3RECS"});
    writeProbe("pop_spcstest_answer.tpl", {"_CALLER_", "PAPER_ID", "UNIT_TYPE", "URL", "RESULT"});
    writeProbe("pop_spcstest_report.tpl",
               {"_CALLER_", "PAPER_ID", "UNIT_TYPE", "EAVL_SCORE", "TOTAL_SCORE", "SEC_SCORE"});
  }

  std::map<std::string, std::string> values(const std::string& name,
                                            const std::string& query) const {
    return ProbeValues(render(name, query));
  }
  // Writes to the same folder the page reads, so the ids here must match the query's paperId and
  // unitType.
  void writePaper(int unitType, int paperId, const std::string& xml) const {
    folder_.write(
        "unit_zip_dl/" + std::to_string(unitType) + "/" + std::to_string(paperId) + "/list.xml",
        xml);
  }
};

TEST_F(PracticePaperPopupPagesTest, Level2TreeAndSlotsComeFromThePackage) {
  writePaper(4, 31, kLevel2Paper);
  // caller is passed through undecoded, so "a%20b" stays as typed.
  const auto page = values("pop_spcstest_level2.tpl", "caller=a%20b&paperId=31&unitType=4&mode=2");
  EXPECT_EQ(page.at("_CALLER_"), "a%20b");
  EXPECT_EQ(page.at("PAPER_ID"), "31");
  EXPECT_EQ(page.at("UNIT_TYPE"), "4");
  EXPECT_EQ(page.at("EVAL_MODE"), "2");
  // "yes" in playBeep reads as true and prints 1.
  EXPECT_EQ(page.at("PLAY_BEEP"), "1");
  // The address is built from the UTF-8 path and then converted, so the expected text is converted
  // whole.
  EXPECT_EQ(page.at("VIDEO_URL"), core::Utf8ToAnsi("../unit_zip_dl/4/31/media/视频.webm"));
  // An empty overlayUrl gives an empty address, not the folder's prefix.
  EXPECT_EQ(page.at("OVERLAY_URL"), "");
  // Written from UTF-8 and converted whole: each 嘰 arrives as its two CP936 bytes, the second
  // one not escaped.
  EXPECT_EQ(
      page.at("JSON_ZNODES"),
      core::Utf8ToAnsi(
          R"([{"id":1,"pId":0,"name":"练习嘰","open":true,"canPlay":false},)"
          R"({"id":2,"pId":1,"name":"朗读嘰","open":true,"canPlay":true,"stime":10,"etime":65},)"
          R"({"id":3,"pId":2,"name":"短文嘰","canPlay":true,"itemId":"S1.I1","stime":10,"etime":40},)"
          R"({"id":4,"pId":2,"name":"b","canPlay":true,"itemId":"S1.I2","stime":40,"etime":-1},)"
          R"({"id":5,"pId":1,"name":"问答","open":true,"canPlay":true,"stime":65,"etime":120},)"
          R"({"id":6,"pId":5,"name":"c","canPlay":true,"itemId":"S2.I1","stime":65,"etime":90},)"
          R"({"id":7,"pId":5,"name":"d","canPlay":true,"itemId":"S2.I2","stime":90,"etime":120}])"));
  // A time with two colons gives seconds, so "0:0:20" is 20, while "bad" gives -1. The slot ids
  // are "section.item.rec", and the JSON is ASCII, so no conversion is needed.
  EXPECT_EQ(page.at("JSON_MP3RECS"), R"([{"recId":"S1.I1.R1","stime":20,"etime":25,"mp3":""},)"
                                     R"({"recId":"S1.I1.R2","stime":26,"etime":30,"mp3":""},)"
                                     R"({"recId":"S1.I1.R3","stime":31,"etime":-1,"mp3":""}])");
}

// The script finds an item's slots by the item node's id at their start, so both trees must
// carry the ids in the same bytes; this page and the oral-test one alike.
TEST_F(PracticePaperPopupPagesTest, Level2NodeIdsBeginTheirSlotIdsOnBothLevel2Pages) {
  // Written here because only this test renders the oral-test popup.
  writeProbe("pop_oraltest_level2.tpl", {"JSON_ZNODES", "JSON_MP3RECS"});
  writePaper(4, 31,
             "<xml><sections><section><secId>S</secId><items>"
             "<item><itemId>甲</itemId><mp3Recs><mp3Rec><recId>R</recId></mp3Rec></mp3Recs></item>"
             "<item><itemId>乙</itemId><mp3Recs><mp3Rec><recId>R</recId></mp3Rec></mp3Recs></item>"
             "</items></section></sections></xml>");
  // The values of every member name in json, in order.
  const auto members = [](const std::string& json, const std::string& name) {
    // Each value is taken up to the next quote, which works because these ids hold no quote.
    std::vector<std::string> texts;
    const std::string key = "\"" + name + "\":\"";
    // The search resumes after the key, so every occurrence is collected in order.
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
      at += key.size();
      texts.push_back(json.substr(at, json.find('"', at) - at));
    }
    return texts;
  };
  const struct {
    const char* page;
    const char* query;
  } cases[] = {{"pop_spcstest_level2.tpl", "paperId=31&unitType=4"},
               {"pop_oraltest_level2.tpl", "unitId=31&unitType=4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const auto page = values(c.page, c.query);
    // The tree's itemId values are "section.item", such as S.甲, in ANSI bytes.
    const std::vector<std::string> items = members(page.at("JSON_ZNODES"), "itemId");
    const std::vector<std::string> slots = members(page.at("JSON_MP3RECS"), "recId");
    // Both Chinese item ids must arrive converted, not as UTF-8 bytes.
    EXPECT_EQ(items,
              (std::vector<std::string>{core::Utf8ToAnsi("S.甲"), core::Utf8ToAnsi("S.乙")}));
    // Each item has one slot, so the two lists pair up by index.
    ASSERT_EQ(slots.size(), items.size());
    for (size_t i = 0; i < slots.size(); ++i) {
      // The slot id must begin with its item's id and a dot, byte for byte.
      EXPECT_EQ(slots[i].rfind(items[i] + ".", 0), 0u) << slots[i];
    }
  }
}

// "yes" and "T" count as true; "0", "no", an empty element and a missing one count as false.
TEST_F(PracticePaperPopupPagesTest, Level2BeepFlag) {
  const struct {
    const char* element;
    const char* beep;
  } cases[] = {{"<playBeep>yes</playBeep>", "1"}, {"<playBeep>T</playBeep>", "1"},
               {"<playBeep>0</playBeep>", "0"},   {"<playBeep>no</playBeep>", "0"},
               {"<playBeep></playBeep>", "0"},    {"", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // The same list.xml is overwritten each round, so only one element is ever present.
    writePaper(4, 31, std::string("<xml>") + c.element + "</xml>");
    EXPECT_EQ(values("pop_spcstest_level2.tpl", "paperId=31&unitType=4").at("PLAY_BEEP"), c.beep);
  }
}

// Runs twice, with no folder for the paper and with a malformed list.xml.
TEST_F(PracticePaperPopupPagesTest, Level2WithoutAReadablePackage) {
  const struct {
    const char* name;
    const char* listXml;  // null: no package folder
  } cases[] = {{"no package", nullptr}, {"not well-formed", "<xml><sections></xml>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.listXml != nullptr) writePaper(4, 31, c.listXml);
    // No mode: evaluation mode 0.
    const auto page = values("pop_spcstest_level2.tpl", "caller=x&paperId=31&unitType=4");
    EXPECT_EQ(page.at("_CALLER_"), "x");
    EXPECT_EQ(page.at("PAPER_ID"), "31");
    EXPECT_EQ(page.at("UNIT_TYPE"), "4");
    EXPECT_EQ(page.at("EVAL_MODE"), "0");
    for (const char* variable : kLevel2PackageVariables) {
      // Left unset, not set to empty, because the page returns before reaching them.
      EXPECT_EQ(page.count(variable), 0u) << variable;
    }
    EXPECT_EQ(page.at("JSON_ZNODES"), "[]");
    EXPECT_EQ(page.at("JSON_MP3RECS"), "[]");
  }
}

// One query serves both pages, each reading only the keys it uses.
TEST_F(PracticePaperPopupPagesTest, AnswerAndReportPassTheirQueryThrough) {
  const std::string query =
      "caller=a%20b&paperId=7x&unitType=-3&url=http://h/a.html&result=1,2"
      "&eavlScore=88.5&totalScore=100&secScore=1:20,2:30";
  const struct {
    const char* page;
    std::map<std::string, std::string> values;
  } cases[] = {
      {"pop_spcstest_answer.tpl",
       {{"_CALLER_", "a%20b"},
        {"PAPER_ID", "7"},
        {"UNIT_TYPE", "-3"},
        {"URL", "http://h/a.html"},
        {"RESULT", "1,2"}}},
      // The report keeps the ids as texts.
      {"pop_spcstest_report.tpl",
       {{"_CALLER_", "a%20b"},
        {"PAPER_ID", "7x"},
        {"UNIT_TYPE", "-3"},
        {"EAVL_SCORE", "88.5"},
        {"TOTAL_SCORE", "100"},
        {"SEC_SCORE", "1:20,2:30"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Compares the whole map, so no extra variable may appear.
    EXPECT_EQ(values(c.page, query), c.values);
  }
  // Absent values read as empty texts and 0.
  EXPECT_EQ(
      values("pop_spcstest_answer.tpl", ""),
      (std::map<std::string, std::string>{
          {"_CALLER_", ""}, {"PAPER_ID", "0"}, {"UNIT_TYPE", "0"}, {"URL", ""}, {"RESULT", ""}}));
  // The report prints an absent value as an empty text.
  EXPECT_EQ(values("pop_spcstest_report.tpl", "").at("EAVL_SCORE"), "");
}

}  // namespace practice_paper_popup_pages_test
}  // namespace pages
