/*
 * Checks both custom homework pages through the fixture's probe templates. The probes print each
 * variable as NAME=[value] lines and each QUESTION_INFO row as its own block, so a test compares
 * rendered values rather than HTML layout. SetUp writes those probes. Each test then lays out the
 * unit package under the test folder (data.xml, one question.xml per question folder, item files),
 * seeds ovt_resultlist rows or homework tasks, renders with a query and reads values back with
 * ProbeValue and ProbeRows. Chinese expected texts pass through Ansi because the pages are
 * expected in the ANSI encoding (ProbeEncoding::kAnsi).
 */
#include "pages/custom_homework_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/sql_text.h"
#include "pages/homework_page_fixture.h"

namespace pages {
// A namespace of its own: the folder's tests compile together.
namespace custom_homework_pages_test {

// The file names that CreatePageModel maps to PopCustomJobPage and PopCustomJobIfmPage.
constexpr char kPopup[] = "pop_customjob.tpl";
constexpr char kSheet[] = "pop_customjob_ifm.tpl";

// The sheet's plain variables, in the order its probe prints them. The sheet test compares the
// whole heading before QUESTION_INFO, so this order must match that expected text.
const std::vector<std::string> kSheetVariables = {"UNIT_ID",     "UNIT_TYPE",     "OBJ_ID",
                                                  "BOOK_ID",     "LESSON_ID",     "RESULT_SCORE",
                                                  "RESULT_UUID", "RESULT_FILENO", "QUESTION_IDS"};
// The variables printed inside every QUESTION_INFO row block.
const std::vector<std::string> kQuestionCells = {
    "QUESTION_ID", "QUESTION_SCORE", "QUESTION_CONTENT", "QUESTION_ATTACHMENT", "QUESTION_ANSWERS"};

// The package of unit 300 of type 9, as the sheet's query names it.
constexpr char kQuery[] = "unitId=300&unitType=9&objId=15&bookId=2&lessonId=3";
// Where the package is written under the test folder. The sheet addresses the same files for the
// page as ../unit_zip_dl/9/300/, as the expected picture and sound sources show.
constexpr char kPackage[] = "unit_zip_dl/9/300/";

// One answer element of a question.xml.
std::string Answer(const std::string& id, const std::string& title, int type,
                   const std::string& key = "", const std::string& tip = "") {
  // Title and tip go into CDATA, so markup in them such as <b>x</b> or <now> reaches the sheet
  // unparsed, and the tests see only the sheet's own escaping. The key is plain element text and
  // defaults to empty.
  return "<answer><answerId>" + id + "</answerId><answerTitle><![CDATA[" + title +
         "]]></answerTitle><answerType>" + std::to_string(type) + "</answerType><answerKey>" + key +
         "</answerKey><answerTip><![CDATA[" + tip + "]]></answerTip></answer>";
}

// One item element of a question.xml.
std::string Item(const std::string& url, int type) {
  // itemType 1 is read as a text file and 2 as a picture. Any other type adds an attachment only
  // when the reader reports a WAV sibling.
  return "<item><itemUrl>" + url + "</itemUrl><itemType>" + std::to_string(type) +
         "</itemType></item>";
}

// The opening of an answer field's input cell and the attributes every input element carries.
std::string Attributes(const std::string& answerId, const std::string& value,
                       const std::string& key, const std::string& score) {
  // The question id is fixed at 7, the only question with answers in these tests. value and key
  // are passed as the page must print them, already escaped or normalised.
  return "class=\"_uInput\" data-qid=\"7\" data-ansid=\"" + answerId + "\" data-val=\"" + value +
         "\" data-key=\"" + key + "\" data-type=\"0\" data-score=\"" + score + "\"";
}
// Every answer row starts with this cell, followed by the escaped title.
const std::string kTitleCell =
    "<tr><td class=\"ans_title\" style=\"text-align:left; padding:5px;\">";
// Opens the textarea, text input and select cells alike; a type 5 answer gets no type or input
// cell at all.
const std::string kInputCell = "<td class=\"ans_input\" style=\"text-align:left; padding:5px;\">";

// Adds the two probe templates to what HomeworkPageFixture sets up.
class CustomHomeworkPagesTest : public HomeworkPageFixture {
 protected:
  void SetUp() override {
    // Called first, so the fixture is ready before the probes are written.
    HomeworkPageFixture::SetUp();
    // Besides the five identifiers that SetUnitIdentifiers sets, the popup probe prints _CALLER_
    // and _CANEVAL_.
    writeProbe(kPopup,
               {"_CALLER_", "UNIT_ID", "UNIT_TYPE", "OBJ_ID", "BOOK_ID", "LESSON_ID", "_CANEVAL_"});
    // QUESTION_INFO is a row list, so it is probed as a loop over kQuestionCells rather than as a
    // plain variable.
    writeProbe(kSheet, kSheetVariables, {{"QUESTION_INFO", kQuestionCells}});
  }

  // data.xml of the package: questions given as (id, score, answers as (id, score)).
  void writeData(const std::string& questions) {
    // questions is raw question XML pasted as it stands inside <questions>; the caller writes ids,
    // scores and answer scores itself.
    folder_.write(std::string(kPackage) + "data.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><questions>" + questions +
                      "</questions></xml>");
  }
  // Writes question.xml into the folder that questionId names under the package, with items inside
  // <resource> and answers inside <answers>.
  void writeQuestion(const std::string& questionId, const std::string& items,
                     const std::string& answers) {
    folder_.write(std::string(kPackage) + questionId + "/question.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><resource>" + items +
                      "</resource><answers>" + answers + "</answers></xml>");
  }
  // sendDataSql is pasted into the SQL unquoted, so a caller passes either a literal from
  // sql::SqlTextLiteral or NULL for a result without recorded answers. unitId 300 and type 9 tie
  // the row to the package, and isReady is 1.
  void addStoredResult(const std::string& uuid, int objId, double fraction,
                       const std::string& sendDataSql) {
    seed(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, sendData, state, fileNo) values (" +
        sql::SqlTextLiteral(uuid) + ", " + std::to_string(objId) + ", 300, 9, 0, " +
        std::to_string(fraction) + ", '20240305100000', 0, 1, " + sendDataSql + ", 0, 0)");
  }
  std::vector<std::string> questions(const std::string& query = kQuery) {
    // The row blocks of the sheet rendered for query, which by default is kQuery.
    return ProbeRows(render(kSheet, query), "QUESTION_INFO");
  }
};

// Task 5 is submitted and task 6 is not, so only an objId that reads as 5 turns _CANEVAL_ to 0.
TEST_F(CustomHomeworkPagesTest, PopupMayEvaluateUntilTheTaskIsSubmitted) {
  addTask(5, kEndsTomorrow, true);
  addTask(6, kEndsTomorrow, false);
  // "5x" gives 0 just as "5" does, so it reads as task 5. "7" names no task; "0", "-5" and "" fail
  // objId > 0, so the task table is not read and _CANEVAL_ stays 1.
  const struct {
    const char* objId;
    const char* canEval;
  } cases[] = {{"5", "0"}, {"5x", "0"}, {"6", "1"}, {"7", "1"}, {"0", "1"}, {"-5", "1"}, {"", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objId);
    const std::string page = render(kPopup, std::string("objId=") + c.objId);
    EXPECT_EQ(ProbeValue(page, "_CANEVAL_"), c.canEval);
  }
  // The identifiers are copied as query text: lessonId=%33 reaches LESSON_ID as %33, not decoded
  // to 3.
  EXPECT_EQ(render(kPopup, "caller=main&unitId=300&unitType=9&objId=5&bookId=2&lessonId=%33"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                "_CALLER_=[main]\nUNIT_ID=[300]\nUNIT_TYPE=[9]\nOBJ_ID=[5]\nBOOK_ID=[2]\n"
                "LESSON_ID=[%33]\n_CANEVAL_=[0]\n");
  // After switching to user 0, the same objId gives 1: the submitted task 5 seeded earlier is not
  // found for that user.
  engine_.switchUser(0);
  EXPECT_EQ(ProbeValue(render(kPopup, "objId=5"), "_CANEVAL_"), "1");
}

TEST_F(CustomHomeworkPagesTest, SheetListsQuestionsWithContentAndAnswerFields) {
  // Only answers 1 and 2 of question 7 get scores here (4 and 6); answers 3 to 6 print an empty
  // data-score.
  writeData(
      "<question><questionId>7</questionId><score>10</score><answers>"
      "<answer><answerId>1</answerId><score>4</score></answer>"
      "<answer><answerId>2</answerId><score>6</score></answer></answers></question>"
      "<question><questionId>8</questionId><score>5</score></question>"
      "<question><questionId>..</questionId><score>1</score></question>");
  // The items cover each skip rule. empty.txt reads empty, missing.txt and gone.png do not exist,
  // silent.mp3 has no WAV sibling, and the ../../ items leave the question folder. Only intro.txt,
  // pic.png and sound.MP3 add output. Answer 6 has type 5, which prints only its title cell.
  writeQuestion("7",
                Item("intro.txt", 1) + Item("empty.txt", 1) + Item("missing.txt", 1) +
                    Item("pic.png", 2) + Item("gone.png", 2) + Item("sound.MP3", 3) +
                    Item("silent.mp3", 0) + Item("../../x.txt", 1) + Item("../../y.png", 2),
                Answer("1", "<b>x</b>", 0, "k0") +
                    Answer("2", "Choose", 1, "YSwgYg==", "say \"hi\" <now>") +
                    Answer("3", "Several", 2, "QaOsYg==", "it's") + Answer("4", "TF", 3, "1") +
                    Answer("5", "Tick", 4, "0") + Answer("6", "Other", 5));
  // Expected in QUESTION_CONTENT unescaped, so the <b> arrives as markup.
  folder_.write(std::string(kPackage) + "7/intro.txt", "第一段 <b>");
  folder_.write(std::string(kPackage) + "7/empty.txt", "");
  folder_.write(std::string(kPackage) + "7/pic.png", "png");
  // The WAV sibling the attachment points at in place of sound.MP3; no silent.wav is written.
  folder_.write(std::string(kPackage) + "7/sound.wav", "wav");
  folder_.write(std::string(kPackage) + "7/silent.mp3", "mp3");
  // Files the sheet must not reach: outside the question's folder, and the sheet a question
  // id of ".." would name.
  folder_.write("unit_zip_dl/9/x.txt", "outside");
  folder_.write("unit_zip_dl/9/y.png", "outside");
  // What a question id of ".." would read as its sheet; answer 9 must appear in no row.
  folder_.write("unit_zip_dl/9/question.xml",
                "<xml><answers>" + Answer("9", "Outside", 0) + "</answers></xml>");
  // Answer 1 gets a value with quote and tag characters to check data-val escaping, and answer 2
  // gets A.
  addStoredResult("uuid-1", 15, 88.5, sql::SqlTextLiteral("7@1@x@\"><script>$7@2@y@A"));

  const std::string page = render(kSheet, kQuery);
  // RESULT_FILENO counts all six answers of question 7, the type 5 one included. QUESTION_IDS
  // joins the ids in data.xml order, ".." included.
  EXPECT_EQ(page.substr(0, page.find("QUESTION_INFO{")),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                "UNIT_ID=[300]\nUNIT_TYPE=[9]\nOBJ_ID=[15]\nBOOK_ID=[2]\nLESSON_ID=[3]\n"
                "RESULT_SCORE=[88.5]\nRESULT_UUID=[uuid-1]\nRESULT_FILENO=[6]\n"
                "QUESTION_IDS=[7,8,..]\n");
  const std::vector<std::string> rows = ProbeRows(page, "QUESTION_INFO");
  // One row for each data.xml question, whatever its sheet gave.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(ProbeValue(rows[0], "QUESTION_ID"), "7");
  EXPECT_EQ(ProbeValue(rows[0], "QUESTION_SCORE"), "10");
  // The text file's bytes in the page's encoding, not escaped; the picture and the WAV sibling
  // of the MP3 item addressed for the page.
  EXPECT_EQ(ProbeValue(rows[0], "QUESTION_CONTENT"),
            "<div class=\"cnt_text\"><pre style=\"margin:0;\">" + Ansi("第一段 <b>") +
                "</pre></div><div class=\"cnt_img\"><img "
                "src=\"../unit_zip_dl/9/300/7/pic.png\"></img></div>");
  EXPECT_EQ(ProbeValue(rows[0], "QUESTION_ATTACHMENT"),
            "<img class=\"cnt_mp3\" data-mp3=\"../unit_zip_dl/9/300/7/sound.wav\" "
            "src=\"images/mp3_icon.png\"></img>");
  // Title and recorded value escaped; choice keys normalised ("a, b" and "A，b" as "A,B"),
  // the other keys as written; the tip escaped for the choice kinds only.
  EXPECT_EQ(ProbeValue(rows[0], "QUESTION_ANSWERS"),
            kTitleCell + "&lt;b&gt;x&lt;/b&gt;</td><td class=\"ans_type\">" + Ansi("填空题") +
                "</td>" + kInputCell + "<textarea " +
                Attributes("1", "&quot;&gt;&lt;script&gt;", "k0", "4") +
                " rows=\"3\" style=\"width:100%;margin: 3px 0;\"></textarea></td></tr>" +
                kTitleCell + "Choose</td><td class=\"ans_type\">" + Ansi("单选题") + "</td>" +
                kInputCell + "<input type=\"text\" " + Attributes("2", "A", "QSxC", "6") +
                " placeholder=\"say &quot;hi&quot; &lt;now&gt;\" style=\"width:100%;margin: 3px "
                "0;\"></input></td></tr>" +
                kTitleCell + "Several</td><td class=\"ans_type\">" + Ansi("多选题") + "</td>" +
                kInputCell + "<input type=\"text\" " + Attributes("3", "", "QSxC", "") +
                " placeholder=\"it&#39;s\" style=\"width:100%;margin: 3px 0;\"></input></td></tr>" +
                kTitleCell + "TF</td><td class=\"ans_type\">" + Ansi("对错题") + "</td>" +
                kInputCell + "<select " + Attributes("4", "", "1", "") +
                " style=\"width:30%;margin: 3px 0;\"><option value=\"-1\">" + Ansi("--请选择--") +
                "</option><option value=\"1\">T</option><option value=\"0\">F</option>"
                "</select></td></tr>" +
                kTitleCell + "Tick</td><td class=\"ans_type\">" + Ansi("是非题") + "</td>" +
                kInputCell + "<select " + Attributes("5", "", "0", "") +
                " style=\"width:30%;margin: 3px 0;\"><option value=\"-1\">" + Ansi("--请选择--") +
                "</option><option value=\"1\">&radic;</option><option "
                "value=\"0\">&Chi;</option></select></td></tr>" +
                kTitleCell + "Other</td></tr>");
  // Without a question.xml, and with an id that is no folder name: listed with empty cells.
  EXPECT_EQ(rows[1],
            "QUESTION_ID=[8]\nQUESTION_SCORE=[5]\nQUESTION_CONTENT=[]\n"
            "QUESTION_ATTACHMENT=[]\nQUESTION_ANSWERS=[]\n");
  // The ".." row stays empty because no folder is read for it, even though a question.xml exists
  // one level above the package.
  EXPECT_EQ(rows[2],
            "QUESTION_ID=[..]\nQUESTION_SCORE=[1]\nQUESTION_CONTENT=[]\n"
            "QUESTION_ATTACHMENT=[]\nQUESTION_ANSWERS=[]\n");
}

TEST_F(CustomHomeworkPagesTest, RecordedAnswersFillTheirFields) {
  // One question with four fill-in answers, so each case only checks data-val of answers 1 to 4.
  writeData("<question><questionId>7</questionId><score>10</score></question>");
  writeQuestion(
      "7", "",
      Answer("1", "a", 0) + Answer("2", "b", 0) + Answer("3", "c", 0) + Answer("4", "d", 0));
  // In the first case, 7@3@a@b@c has five fields and 7@4@three has three, so answers 3 and 4 stay
  // empty, and 8@1 belongs to another question. In the second, empty fields are kept, so 7@1@@v
  // still has four fields and 7@2@x@ gives an empty value.
  const struct {
    const char* name;
    const char* uuid;
    std::string sendDataSql;
    std::vector<std::string> values;  // data-val of the answers 1 to 4
  } cases[] = {
      {"later entry wins, 3 and 5 fields ignored",
       "u",
       sql::SqlTextLiteral("7@1@x@first$7@2@y@B$7@1@z@later$7@3@a@b@c$7@4@three$8@1@x@other"),
       {"later", "B", "", ""}},
      {"empty fields kept", "u", sql::SqlTextLiteral("$7@1@@v$@@@$7@2@x@"), {"v", "", "", ""}},
      // "丂" is 0x81 0x40 in the ANSI code page: its second byte is "@".
      {"a value ending in \"@\" as a byte",
       "u",
       sql::SqlTextLiteral("7@3@x@答丂"),
       {"", "", Ansi("答丂"), ""}},
      {"empty result id", "", sql::SqlTextLiteral("7@1@x@first"), {"", "", "", ""}},
      {"no recorded answers", "u", "NULL", {"", "", "", ""}},
  };
  // The empty-uuid case shows sendData ignored when resultUuid is empty, just as the NULL case
  // shows it ignored when absent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears the table first, so the sheet finds only that case's row.
    seed("delete from ovt_resultlist");
    addStoredResult(c.uuid, 15, 50, c.sendDataSql);
    const std::vector<std::string> rows = questions();
    ASSERT_EQ(rows.size(), 1u);
    // A missing cell becomes empty, so the finds below fail with a message instead of the test
    // throwing.
    const std::string answers = ProbeValue(rows[0], "QUESTION_ANSWERS").value_or("");
    for (size_t i = 0; i < c.values.size(); ++i) {
      const std::string id = std::to_string(i + 1);
      // data-ansid and data-val are adjacent in every input element, so this match finds exactly
      // this answer's value.
      EXPECT_NE(answers.find("data-ansid=\"" + id + "\" data-val=\"" + c.values[i] + "\""),
                std::string::npos)
          << "answer " << id << " in " << answers;
    }
  }
}

TEST_F(CustomHomeworkPagesTest, ResultIsLookedUpOnlyForATask) {
  writeData("<question><questionId>7</questionId><score>10</score></question>");
  // The practice row has objId 0. Queries with objId 0 or without one still find no result,
  // because the sheet looks a result up only for objId > 0.
  addStoredResult("task", 15, 70, "NULL");
  addStoredResult("practice", 0, 60, "NULL");
  const struct {
    const char* query;
    const char* score;
    const char* uuid;
  } cases[] = {
      {kQuery, "70", "task"},
      {"unitId=300&unitType=9&objId=0", "0", ""},
      {"unitId=300&unitType=9", "0", ""},
      {"unitId=300&unitType=9&objId=16", "0", ""},
      {"unitId=301&unitType=9&objId=15", "0", ""},
  };
  // objId 16 and unitId 301 differ from the stored task row, so both print score 0 and an empty
  // uuid.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string page = render(kSheet, c.query);
    EXPECT_EQ(ProbeValue(page, "RESULT_SCORE"), c.score);
    EXPECT_EQ(ProbeValue(page, "RESULT_UUID"), c.uuid);
  }
}

TEST_F(CustomHomeworkPagesTest, WithoutDataXmlTheQuestionsAreNotSet) {
  // The result is looked up before data.xml is read, so its score and uuid print in both passes.
  addStoredResult("uuid-1", 15, 88.5, "NULL");
  // No package at all, then a data.xml that is not well-formed.
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    // The second pass writes a data.xml that is not well-formed, and the sheet treats it like a
    // missing one.
    if (broken) folder_.write(std::string(kPackage) + "data.xml", "<xml><questions>");
    const std::string page = render(kSheet, kQuery);
    EXPECT_EQ(ProbeValue(page, "RESULT_SCORE"), "88.5");
    EXPECT_EQ(ProbeValue(page, "RESULT_UUID"), "uuid-1");
    // Unset rather than empty: the page returns before RESULT_FILENO and QUESTION_IDS are
    // assigned.
    EXPECT_EQ(ProbeValue(page, "RESULT_FILENO"), std::nullopt);
    EXPECT_EQ(ProbeValue(page, "QUESTION_IDS"), std::nullopt);
    EXPECT_TRUE(ProbeRows(page, "QUESTION_INFO").empty());
  }
}

}  // namespace custom_homework_pages_test
}  // namespace pages
