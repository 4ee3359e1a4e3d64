/*
 * Checks the shared exam-page rules against inputs built by hand. Covered are the bit-31 mark and
 * the once-exit flag names, the flag lookup on a temporary database, and the outline and its JSON
 * arrays for a three-section paper and an empty one. It also covers sum clamping, ANSI node names,
 * proposal escaping and the frame tabs. Item, Recording and ThreeSectionPaper build PaperList
 * values directly, so the expected ids, keys and scores can be read off the fixture. Only the flag
 * test touches a database, and its calls must run in the written order because later checks rely
 * on the table that the kCreate call makes.
 */
#include "pages/exams/exam_rules.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/package_readers.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "tests/support/temp_database.h"

namespace pages {
namespace {

TEST(ExamRulesTest, TestIdMarkSetsBit31) {
  const struct {
    int testId;
    int mark;
  } cases[] = {{0, INT_MIN}, {12, -2147483636}, {INT_MAX, -1}, {-5, -5}, {INT_MIN, INT_MIN}};
  for (const auto& c : cases) EXPECT_EQ(TestIdMark(c.testId), c.mark) << c.testId;
  EXPECT_EQ(OnceExitTestItem(12, 7), "testOnceExit12paperId7");
  EXPECT_EQ(OnceExitTestItem(0, -1), "testOnceExit0paperId-1");
}

TEST(ExamRulesTest, FlagLookupCreatesTheTableOnlyWhenAsked) {
  testsupport::TempDatabase database;
  // This handle is only used to ask whether the table exists, before and after each lookup.
  sql::Table flags(database.handle(), "ovt_initializeInfo", sql::kOvtInitializeInfo);

  // kLeave runs first, while the table is still absent, so it must answer nullopt and leave
  // nothing behind.
  EXPECT_EQ(HasInitializeInfoRow(database.handle(), "showAnswerTips", MissingFlagTable::kLeave),
            std::nullopt);
  EXPECT_FALSE(flags.exists());

  // kCreate on the same empty database makes the table and then finds no row, giving false rather
  // than nullopt.
  EXPECT_EQ(HasInitializeInfoRow(database.handle(), "showAnswerTips", MissingFlagTable::kCreate),
            std::optional<bool>(false));
  EXPECT_TRUE(flags.exists());

  // The row for showAnswerTips holds 'false' on purpose. The doubled quote in 'it''s' is SQL's own
  // escape and stores the name it's.
  testsupport::Exec(database.database(),
                    "insert into ovt_initializeInfo (initItem, initValue) "
                    "values ('showAnswerTips', 'false'), ('it''s', 'true');");
  // Once the table exists, both modes must answer alike.
  for (const MissingFlagTable missing : {MissingFlagTable::kLeave, MissingFlagTable::kCreate}) {
    // Only the presence of the row counts, not its value; names are compared whole.
    EXPECT_EQ(HasInitializeInfoRow(database.handle(), "showAnswerTips", missing),
              std::optional<bool>(true));
    EXPECT_EQ(HasInitializeInfoRow(database.handle(), "showAnswer", missing),
              std::optional<bool>(false));
    // A quote in a name stays inside its literal.
    EXPECT_EQ(HasInitializeInfoRow(database.handle(), "it's", missing), std::optional<bool>(true));
  }
}

// The item has no recordings; a test that needs slots sets mp3Recs afterwards.
core::PaperItem Item(const std::string& id, const std::string& name, double score, int stime,
                     int etime) {
  core::PaperItem item;
  item.itemId = id;
  item.itemName = name;
  item.itemScore = score;
  item.stime = stime;
  item.etime = etime;
  return item;
}

core::PaperRecording Recording(const std::string& id, int stime, int etime) {
  core::PaperRecording recording;
  recording.recId = id;
  recording.stime = stime;
  recording.etime = etime;
  return recording;
}

// Sections of two items (the first with two slots), none and one item.
core::PaperList ThreeSectionPaper() {
  core::PaperList list;
  list.unitName = "Paper";
  core::PaperSection first;
  first.secId = "1";
  first.secName = "Read";
  first.stime = 0;
  first.etime = 60;
  first.items.push_back(Item("1", "A", 2.5, 0, 30));
  // The second recording's etime of -1 is passed through to its slot unchanged.
  first.items[0].mp3Recs = {Recording("1", 5, 10), Recording("2", 10, -1)};
  first.items.push_back(Item("2", "B", 3, 30, 60));
  // The empty section has no times set, so its node is written with the default -1 for both.
  core::PaperSection empty;
  empty.secId = "2";
  empty.secName = "Empty";
  core::PaperSection last;
  last.secId = "3";
  last.secName = "Talk";
  last.stime = 60;
  last.etime = 90;
  // Item id 1 again, but keyed 3.1 under section 3, so it does not collide with 1.1. Its score of
  // 0 makes the Talk sum 0.0.
  last.items.push_back(Item("1", "C", 0, 60, 90));
  last.items[0].mp3Recs = {Recording("9", 61, 89)};
  list.sections = {first, empty, last};
  return list;
}

TEST(ExamRulesTest, OutlineNumbersSectionsAndItemsInDocumentOrder) {
  const PaperOutline outline = OutlineOf(ThreeSectionPaper());

  const struct {
    int id;
    int pId;
    const char* name;
  } nodes[] = {{1, 0, "Paper"}, {2, 1, "Read"}, {3, 2, "A"}, {4, 2, "B"},
               {5, 1, "Empty"}, {6, 1, "Talk"}, {7, 6, "C"}};
  // Seven nodes: the root, three sections and three items, the empty section included.
  ASSERT_EQ(outline.nodes.size(), std::size(nodes));
  for (size_t i = 0; i < outline.nodes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outline.nodes[i].id, nodes[i].id);
    EXPECT_EQ(outline.nodes[i].pId, nodes[i].pId);
    EXPECT_EQ(outline.nodes[i].name, nodes[i].name);
  }
  // 2.5 + 3 + 0 gives 5.5, exactly representable, so exact equality holds.
  EXPECT_EQ(outline.totalScore, 5.5);

  // Scores are doubles, so the writer prints 3 as 3.0 and 0 as 0.0.
  EXPECT_EQ(OutlineNodesJson(outline, NodeNames::kAsStored, ItemNodeScore::kInclude),
            "[{\"id\":1,\"pId\":0,\"name\":\"Paper\",\"open\":true,\"canPlay\":false},"
            "{\"id\":2,\"pId\":1,\"name\":\"Read\",\"open\":true,\"canPlay\":true,\"stime\":0,"
            "\"etime\":60},"
            "{\"id\":3,\"pId\":2,\"name\":\"A\",\"canPlay\":true,\"itemId\":\"1.1\",\"stime\":0,"
            "\"etime\":30,\"itemScore\":2.5},"
            "{\"id\":4,\"pId\":2,\"name\":\"B\",\"canPlay\":true,\"itemId\":\"1.2\",\"stime\":30,"
            "\"etime\":60,\"itemScore\":3.0},"
            "{\"id\":5,\"pId\":1,\"name\":\"Empty\",\"open\":true,\"canPlay\":true,\"stime\":-1,"
            "\"etime\":-1},"
            "{\"id\":6,\"pId\":1,\"name\":\"Talk\",\"open\":true,\"canPlay\":true,\"stime\":60,"
            "\"etime\":90},"
            "{\"id\":7,\"pId\":6,\"name\":\"C\",\"canPlay\":true,\"itemId\":\"3.1\",\"stime\":60,"
            "\"etime\":90,\"itemScore\":0.0}]");
  // Without the score member an item node ends with its times.
  const std::string withoutScores =
      OutlineNodesJson(outline, NodeNames::kAsStored, ItemNodeScore::kLeaveOut);
  // The whole string is searched, so no node of any kind may carry a score in this mode.
  EXPECT_EQ(withoutScores.find("itemScore"), std::string::npos);
  EXPECT_NE(withoutScores.find("{\"id\":7,\"pId\":6,\"name\":\"C\",\"canPlay\":true,"
                               "\"itemId\":\"3.1\",\"stime\":60,\"etime\":90}]"),
            std::string::npos);

  // Slot ids join section, item and recording ids: the first item of section 1 yields 1.1.1 and
  // 1.1.2, and section 3 yields 3.1.9.
  EXPECT_EQ(RecordingSlotsJson(outline),
            "[{\"recId\":\"1.1.1\",\"stime\":5,\"etime\":10,\"mp3\":\"\"},"
            "{\"recId\":\"1.1.2\",\"stime\":10,\"etime\":-1,\"mp3\":\"\"},"
            "{\"recId\":\"3.1.9\",\"stime\":61,\"etime\":89,\"mp3\":\"\"}]");
  // Read sums 2.5 + 3 = 5.5. The empty section still appears with 0.0.
  EXPECT_EQ(SectionSummariesJson(outline),
            "[{\"secId\":\"1\",\"secName\":\"Read\",\"secScore\":5.5},"
            "{\"secId\":\"2\",\"secName\":\"Empty\",\"secScore\":0.0},"
            "{\"secId\":\"3\",\"secName\":\"Talk\",\"secScore\":0.0}]");
  EXPECT_EQ(ItemScoresJson(outline),
            "[{\"itemId\":\"1.1\",\"itemScore\":2.5},{\"itemId\":\"1.2\",\"itemScore\":3.0},"
            "{\"itemId\":\"3.1\",\"itemScore\":0.0}]");
}

TEST(ExamRulesTest, AnEmptyPaperHasTheRootAloneAndEmptyArrays) {
  core::PaperList list;
  const PaperOutline outline = OutlineOf(list);
  // A default PaperList has an empty unitName, so the root's name is "".
  EXPECT_EQ(OutlineNodesJson(outline, NodeNames::kAsStored, ItemNodeScore::kInclude),
            "[{\"id\":1,\"pId\":0,\"name\":\"\",\"open\":true,\"canPlay\":false}]");
  EXPECT_EQ(RecordingSlotsJson(outline), "[]");
  EXPECT_EQ(SectionSummariesJson(outline), "[]");
  EXPECT_EQ(ItemScoresJson(outline), "[]");
  EXPECT_EQ(ProposalGroupsJson(list, ProposalEscape::kXml), "[]");
  EXPECT_EQ(RequirementText(list), "");
  EXPECT_EQ(outline.totalScore, 0.0);
}

// Scores are each finite, but their sums must stay numbers that JSON can hold.
TEST(ExamRulesTest, SumsStopAtTheLargestFiniteNumber) {
  const struct {
    double score;
    double sum;
  } cases[] = {{1e308, DBL_MAX}, {-1e308, -DBL_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    core::PaperList list;
    core::PaperSection section;
    section.secId = "1";
    section.items = {Item("1", "A", c.score, 0, 1), Item("2", "B", c.score, 1, 2)};
    list.sections = {section};
    const PaperOutline outline = OutlineOf(list);
    EXPECT_EQ(outline.totalScore, c.sum);
    ASSERT_EQ(outline.sections.size(), 1u);
    EXPECT_EQ(outline.sections[0].secScore, c.sum);
    // The clamp applies only to sums; each item keeps its own score.
    EXPECT_EQ(outline.items[1].itemScore, c.score);
  }
}

TEST(ExamRulesTest, AnsiNodeNamesAreConvertedWhileIdsStayAsStored) {
  core::PaperList list;
  list.unitName = "试卷";
  core::PaperSection section;
  section.secId = "第一";
  section.secName = "朗读";
  section.items.push_back(Item("二", "短文", 1, 0, 1));
  list.sections = {section};
  const PaperOutline outline = OutlineOf(list);

  const std::string ansi = OutlineNodesJson(outline, NodeNames::kAnsi, ItemNodeScore::kLeaveOut);
  for (const char* name : {"试卷", "朗读", "短文"}) {
    // The expected name is converted by the same Utf8ToAnsi, so the check does not depend on which
    // code page the host uses.
    EXPECT_NE(ansi.find("\"name\":\"" + core::Utf8ToAnsi(name) + "\""), std::string::npos) << name;
  }
  // Ids built from non-ASCII secId and itemId stay in UTF-8 after the conversion of the names.
  EXPECT_NE(ansi.find("\"itemId\":\"第一.二\""), std::string::npos);
  EXPECT_NE(OutlineNodesJson(outline, NodeNames::kAsStored, ItemNodeScore::kLeaveOut)
                .find("\"name\":\"短文\""),
            std::string::npos);
}

TEST(ExamRulesTest, ProposalsAreEscapedOnceAsAskedAndLevelsKeptAsStored) {
  core::PaperList list;
  // The carriage return and newline are expected to disappear and the tab to become a space,
  // giving "then stop".
  list.requirement = "Say \"it's\"\r\nthen\tstop";
  core::PaperLevel level;
  level.level = "A<\"";
  level.proposals = {"a\"b<c&'d\nx", ""};
  list.levels = {level, core::PaperLevel{}};

  EXPECT_EQ(RequirementText(list), "Say \\\"it\\'s\\\"then stop");
  // Under kXml, the level text gets only the JSON writer's escaping of its quote. The proposal's
  // quote, angle bracket, ampersand and apostrophe become entities, its newline is dropped, and
  // the empty proposal stays "".
  EXPECT_EQ(ProposalGroupsJson(list, ProposalEscape::kXml),
            "[{\"level\":\"A<\\\"\",\"proposals\":[\"a&quot;b&lt;c&amp;&apos;dx\",\"\"]},"
            "{\"level\":\"\",\"proposals\":[]}]");
  // The script escape's backslashes are escaped again by the JSON writer.
  EXPECT_EQ(ProposalGroupsJson(list, ProposalEscape::kJsString),
            "[{\"level\":\"A<\\\"\",\"proposals\":[\"a\\\\\\\"b<c&\\\\'dx\",\"\"]},"
            "{\"level\":\"\",\"proposals\":[]}]");
}

TEST(ExamRulesTest, FrameTabsShowTheTabsWithContentAndActivateTheFirst) {
  // Each tab as style/class: "" shown, "-" hidden; "A" active, "n" blnormal.
  const struct {
    std::vector<bool> hasContent;
    const char* tabs;
    size_t active;
  } cases[] = {
      {{false, true, true}, "-n A n", 1},
      {{true, false, true}, "A -n n", 0},
      {{false, false, true}, "-n -n A", 2},
      // Nothing anywhere: all shown, the first active.
      {{false, false, false}, "A n n", 0},
      {{false, false, false, false}, "A n n n", 0},
      {{true, true, true, true}, "A n n n", 0},
      {{false, false, false, true}, "-n -n -n A", 3},
  };
  for (const auto& c : cases) {
    // Each frame is turned back into the compact legend so one string compares every tab's style
    // and class at once.
    const FrameTabs frame = ArrangeFrameTabs(c.hasContent);
    std::string tabs;
    for (const FrameTab& tab : frame.tabs) {
      if (!tabs.empty()) tabs += ' ';
      if (tab.style == kHiddenTabStyle) {
        tabs += '-';
      } else {
        // Any tab that is not hidden must have an empty style, not some other value.
        EXPECT_EQ(tab.style, "");
      }
      if (tab.cssClass == kActiveTabClass) {
        tabs += 'A';
      } else {
        EXPECT_EQ(tab.cssClass, "blnormal");
        tabs += 'n';
      }
    }
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(frame.active, c.active) << c.tabs;
  }
  // The constants are pinned because the page scripts compare against these exact texts.
  EXPECT_EQ(std::string(kHiddenTabStyle), "display: none;");
  EXPECT_EQ(std::string(kActiveTabClass), "active");
}

}  // namespace
}  // namespace pages
