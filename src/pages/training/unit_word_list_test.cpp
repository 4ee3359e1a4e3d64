/*
 * Tests the word-list page parameters through two probe pages over a package folder that each test
 * writes. One lays out unit 1234 of type 0 in the dictation layout, or in the phonetic one under
 * phonetic=1, and reports READ, the list variables and the WORD_INFO rows. The other renders the
 * single-word view for the query's wId. The fixture writes list.xml under unit_zip_dl/0/1234 and
 * reads each probe's output back as maps, so an absent key means a parameter was never set. The
 * cases cover JSON and row order, style thresholds, unread lists and neighbour links.
 */
#include "pages/training/unit_word_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "pages/base/page_request.h"
#include "tests/support/page_fixture.h"
#include "tests/support/word_package_fixture.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace unit_word_list_test {

// A page that lays out unit 1234 (type 0) with the options its query names: "phonetic" swaps
// the style tests, adds "itemWavUrl" and the lesson name and leaves the names out.
class WordListProbePage : public PageModel {
 public:
  using PageModel::PageModel;
  // All four options switch together, so one query compares the whole phonetic layout with the
  // default dictation layout.
  std::string render(const std::string& query) override {
    PageRequest request(*this, query);
    WordListOptions options;
    if (request.queryNumber("phonetic") == 1) {
      options.styles = WordStyles::kByContentLine;
      options.itemWavUrl = true;
      options.lessonNameInTitle = true;
      options.setNames = false;
    }
    // READ records the bool result, so a failed read (0) can be told apart from a read list that
    // is empty.
    request.param("READ") = SetUnitWordList(request, 0, 1234, options);
    return request.output();
  }
};

// A page that shows the word "wId" of unit 1234 (type 0).
class WordProbePage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override {
    PageRequest request(*this, query);
    // The list is passed by pointer, null when it is not read, so SetUnitWord's no-list path is
    // reached through the same page.
    const std::optional<core::WordList> list = ReadUnitWordList(request, 0, 1234);
    SetUnitWord(request, list ? &*list : nullptr, 0, 1234, request.queryNumber("wId"));
    return request.output();
  }
};

// Variables the list probe reports; WORD_INFO is reported separately as a loop whose rows carry
// kWordCells.
const std::vector<std::string> kListVariables = {"READ", "LESSON_NO", "UNIT_NAME", "DISP_TITLE",
                                                 "LIST_XMLDATA"};
const std::vector<std::string> kWordCells = {"WORD_ID",       "WORD_CONTENT", "WORD_PHONOGRAM",
                                             "WORD_ANNOTATE", "LINE_STYLE",   "WORD_STYLE"};
const std::vector<std::string> kWordVariables = {
    "PRE_GO_HIDDEN", "PRE_GO_WORDID",  "NEXT_GO_HIDDEN", "NEXT_GO_WORDID", "WORD_ID",
    "WORD_CONTENT",  "WORD_PHONOGRAM", "WORD_ANNOTATE",  "WORD_PLAYURL",   "XML_DATA"};

using Word = testsupport::WordEntry;

class UnitWordListTest : public testsupport::PageFixture {
 protected:
  // Each probe page is built from the template writeProbe makes for it: the list template names
  // kListVariables plus a WORD_INFO loop of kWordCells, the word template only kWordVariables.
  UnitWordListTest()
      : listPage_(writeProbe("list.tpl", kListVariables, {{"WORD_INFO", kWordCells}})),
        wordPage_(writeProbe("word.tpl", kWordVariables)) {}

  // unit_zip_dl/0/1234/list.xml of lesson "L2" ("Animals"), unit "Unit 3", data "w.dat".
  void writeList(const std::vector<Word>& words) {
    // Overwrites the list on each call, so a test can re-render the same unit with new words.
    folder_.write("unit_zip_dl/0/1234/list.xml", testsupport::WordListXml(words));
  }

  std::string renderList(const std::string& query = "") { return listPage_.render(query); }
  std::vector<std::map<std::string, std::string>> wordRows(const std::string& query = "") {
    return testsupport::ProbeLoopRows(renderList(query), "WORD_INFO");
  }
  std::map<std::string, std::string> renderWord(const std::string& wId) {
    return testsupport::ProbeValues(wordPage_.render("wId=" + wId));
  }

  WordListProbePage listPage_;
  WordProbePage wordPage_;
};

// Renders the same two words in both layouts: key order in LIST_XMLDATA, rows in file order, then
// the title and name variables.
TEST_F(UnitWordListTest, ListDataTitleAndRowsInFileOrder) {
  writeList({{"1", "cat", "[kæt]", "猫", "a1.mp3"}, {"2", "dog", "[dɒg]", "狗", "a2.mp3"}});
  std::string page = renderList();
  std::map<std::string, std::string> values = testsupport::ProbeValues(page);
  EXPECT_EQ(values["READ"], "1");
  EXPECT_EQ(values["LESSON_NO"], "L2");
  EXPECT_EQ(values["UNIT_NAME"], "Unit 3");
  EXPECT_EQ(values["DISP_TITLE"], "L2 [Unit 3]");
  // Each playUrl is the UnitPackageAddress of the file's name, here the relative path
  // ../unit_zip_dl/0/1234/ followed by the name.
  EXPECT_EQ(values["LIST_XMLDATA"],
            R"({"xml":{"unitId":1234,"data":"w.dat","items":[)"
            R"({"itemId":1,"playUrl":"../unit_zip_dl/0/1234/a1.mp3","itemScore":0.0},)"
            R"({"itemId":2,"playUrl":"../unit_zip_dl/0/1234/a2.mp3","itemScore":0.0}]}})");
  // The file's texts reach the page unconverted (UTF-8).
  EXPECT_EQ(testsupport::ProbeLoopRows(page, "WORD_INFO"),
            (std::vector<std::map<std::string, std::string>>{{{"WORD_ID", "1"},
                                                              {"WORD_CONTENT", "cat"},
                                                              {"WORD_PHONOGRAM", "[kæt]"},
                                                              {"WORD_ANNOTATE", "猫"},
                                                              {"LINE_STYLE", "lh_style1"},
                                                              {"WORD_STYLE", "b_style1"}},
                                                             {{"WORD_ID", "2"},
                                                              {"WORD_CONTENT", "dog"},
                                                              {"WORD_PHONOGRAM", "[dɒg]"},
                                                              {"WORD_ANNOTATE", "狗"},
                                                              {"LINE_STYLE", "lh_style1"},
                                                              {"WORD_STYLE", "b_style1"}}}));

  // The phonetic layout: "itemWavUrl", the lesson name in the title, no names.
  values = testsupport::ProbeValues(renderList("phonetic=1"));
  // A count of 0 shows the names were never set, which an empty value would not prove.
  EXPECT_EQ(values.count("LESSON_NO"), 0u);
  EXPECT_EQ(values.count("UNIT_NAME"), 0u);
  EXPECT_EQ(values["DISP_TITLE"], "L2-Animals [Unit 3]");
  EXPECT_EQ(
      values["LIST_XMLDATA"],
      R"({"xml":{"unitId":1234,"data":"w.dat","items":[)"
      R"({"itemId":1,"playUrl":"../unit_zip_dl/0/1234/a1.mp3","itemWavUrl":"","itemScore":0.0},)"
      R"({"itemId":2,"playUrl":"../unit_zip_dl/0/1234/a2.mp3","itemWavUrl":"","itemScore":0.0}]}})");
}

// Each case runs in both layouts: the byte thresholds stay the same, only the text each cell
// measures is swapped.
TEST_F(UnitWordListTest, StylesMeasureContentAndConvertedPhonogram) {
  // 17 characters of two bytes each in the page's encoding, three in UTF-8.
  std::string wide;
  // In the page's encoding the phonogram measures 34 bytes, just under the 35-byte line limit,
  // though UTF-8 holds 51; adding "a" makes 35 and flips the dictation line to lh_style2.
  for (int i = 0; i < 17; ++i) wide += "音";
  const struct {
    std::string content;
    std::string phonogram;
    const char* shownPhonogram;  // null: the phonogram itself
    const char* lineStyle;       // of the dictation layout
    const char* wordStyle;
    const char* phoneticLine;  // of the phonetic layout
    const char* phoneticWord;
  } cases[] = {
      {"abcdefghijklm", "", nullptr, "lh_style1", "b_style1", "lh_style1", "b_style1"},
      {"abcdefghijklmn", "", nullptr, "lh_style1", "b_style2", "lh_style1", "b_style1"},
      {"x", wide, nullptr, "lh_style1", "b_style1", "lh_style1", "b_style2"},  // 34 bytes
      {"x", wide + "a", nullptr, "lh_style2", "b_style1", "lh_style1", "b_style2"},
      {"x", "abcdefghijklm", nullptr, "lh_style1", "b_style1", "lh_style1", "b_style1"},
      {"x", "abcdefghijklmn", nullptr, "lh_style1", "b_style1", "lh_style1", "b_style2"},
      // A content of 35 bytes.
      {std::string(35, 'c'), "", nullptr, "lh_style1", "b_style2", "lh_style2", "b_style1"},
      {"null", "null", "", "lh_style1", "b_style1", "lh_style1", "b_style1"},
      {"x", "无", "", "lh_style1", "b_style1", "lh_style1", "b_style1"},
      {"x", "NULL", nullptr, "lh_style1", "b_style1", "lh_style1", "b_style1"},
      {"x", " null", nullptr, "lh_style1", "b_style1", "lh_style1", "b_style1"},
  };
  // Trace of the second case: content "abcdefghijklmn" is 14 bytes, so the dictation WORD_STYLE is
  // b_style2. The phonetic layout measures the empty phonogram (0 bytes) for b_style1 and the
  // 14-byte content for lh_style1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content + " / " + c.phonogram);
    // The list is rewritten for each case, so every render sees a single item.
    writeList({{"1", c.content.c_str(), c.phonogram.c_str(), "", "a.mp3"}});
    std::vector<std::map<std::string, std::string>> rows = wordRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["WORD_CONTENT"], c.content);
    // Only the exact "null" and "无" are cleared; "NULL" and " null" are shown as written.
    EXPECT_EQ(rows[0]["WORD_PHONOGRAM"], c.shownPhonogram ? c.shownPhonogram : c.phonogram);
    EXPECT_EQ(rows[0]["LINE_STYLE"], c.lineStyle);
    EXPECT_EQ(rows[0]["WORD_STYLE"], c.wordStyle);
    rows = wordRows("phonetic=1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["LINE_STYLE"], c.phoneticLine);
    EXPECT_EQ(rows[0]["WORD_STYLE"], c.phoneticWord);
  }
}

// A list that is not read leaves nothing after the probe's heading but READ=[0], so the whole
// output is compared.
TEST_F(UnitWordListTest, AListThatIsNotReadSetsNothing) {
  const std::string unread =
      testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) + "READ=[0]\n";
  EXPECT_EQ(renderList(), unread);  // no package root at all
  folder_.write("unit_zip_dl/0/1234/other.txt", "");
  EXPECT_EQ(renderList(), unread);  // no list.xml
  folder_.write("unit_zip_dl/0/1234/list.xml", "<xml><items><item>");
  EXPECT_EQ(renderList(), unread);  // not well-formed

  // Without the root element every text reads empty, and there are no items.
  folder_.write("unit_zip_dl/0/1234/list.xml", "<list><items><item/></items></list>");
  const std::string page = renderList();
  std::map<std::string, std::string> values = testsupport::ProbeValues(page);
  EXPECT_EQ(values["READ"], "1");
  EXPECT_EQ(values["DISP_TITLE"], " []");
  // Even an empty data and item array count as a read list: READ is 1 for any well-formed file.
  EXPECT_EQ(values["LIST_XMLDATA"], R"({"xml":{"unitId":1234,"data":"","items":[]}})");
  EXPECT_EQ(testsupport::ProbeLoopRows(page, "WORD_INFO").size(), 0u);
}

// Asks for the middle word, each end and an id that is not in the list.
TEST_F(UnitWordListTest, WordViewOffersTheItemsBesideTheWord) {
  writeList({{"5", "five", "[faɪv]", "五", "a5.mp3"},
             {"6", "six", "null", "六", "a6.mp3"},
             {"7", "seven", "", "七", "a7.mp3"}});
  const struct {
    const char* wId;
    const char* preHidden;
    const char* preId;
    const char* nextHidden;
    const char* nextId;
    const char* wordId;  // null: WORD_ID unset
  } cases[] = {
      {"6", "", "5", "", "7", "6"},
      {"5", "go_hidden", "-1", "", "6", "5"},
      {"7", "", "6", "go_hidden", "-1", "7"},
      {"9", "", "7", "go_hidden", "-1", nullptr},  // unknown: the last item is previous
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wId);
    std::map<std::string, std::string> values = renderWord(c.wId);
    EXPECT_EQ(values["PRE_GO_HIDDEN"], c.preHidden);
    EXPECT_EQ(values["PRE_GO_WORDID"], c.preId);
    EXPECT_EQ(values["NEXT_GO_HIDDEN"], c.nextHidden);
    EXPECT_EQ(values["NEXT_GO_WORDID"], c.nextId);
    // For an unknown wId, none of the word's own variables may appear, which a count of 0 checks.
    if (c.wordId == nullptr) {
      for (const char* name : {"WORD_ID", "WORD_CONTENT", "WORD_PHONOGRAM", "WORD_ANNOTATE",
                               "WORD_PLAYURL", "XML_DATA"}) {
        EXPECT_EQ(values.count(name), 0u) << name;
      }
    } else {
      EXPECT_EQ(values["WORD_ID"], c.wordId);
    }
  }

  // Word 6 holds the phonogram "null", so it shows empty while word 5 keeps its phonogram.
  std::map<std::string, std::string> values = renderWord("6");
  EXPECT_EQ(values["WORD_CONTENT"], "six");
  EXPECT_EQ(values["WORD_PHONOGRAM"], "");  // "null" means none
  EXPECT_EQ(values["WORD_ANNOTATE"], "六");
  EXPECT_EQ(values["WORD_PLAYURL"], "../unit_zip_dl/0/1234/a6.mp3");
  EXPECT_EQ(values["XML_DATA"], "w.dat");
  EXPECT_EQ(renderWord("5")["WORD_PHONOGRAM"], "[faɪv]");
}

// The first item has no id, so its itemId reads 0. Since 0 passes the previous >= 0 test, it is
// offered as word 1's previous word.
TEST_F(UnitWordListTest, WordWithoutItemIdReadsZeroAndIsOffered) {
  writeList({{nullptr, "zero", "", "", "a0.mp3"}, {"1", "one", "", "", "a1.mp3"}});
  std::map<std::string, std::string> values = renderWord("1");
  EXPECT_EQ(values["PRE_GO_HIDDEN"], "");
  EXPECT_EQ(values["PRE_GO_WORDID"], "0");
  values = renderWord("");  // an absent wId reads 0: the item without an id
  EXPECT_EQ(values["WORD_ID"], "0");
  EXPECT_EQ(values["WORD_CONTENT"], "zero");
  EXPECT_EQ(values["NEXT_GO_WORDID"], "1");

  // No list: only the hidden links.
  std::remove(folder_.file("unit_zip_dl/0/1234/list.xml").c_str());
  // With the file removed, ReadUnitWordList gives no list, so SetUnitWord sets only its four
  // defaults.
  EXPECT_EQ(renderWord("1"), (std::map<std::string, std::string>{{"PRE_GO_HIDDEN", "go_hidden"},
                                                                 {"PRE_GO_WORDID", "-1"},
                                                                 {"NEXT_GO_HIDDEN", "go_hidden"},
                                                                 {"NEXT_GO_WORDID", "-1"}}));
}

}  // namespace unit_word_list_test
}  // namespace pages
