// "JsExt.CheckListenLib", "JsExt.CheckLexiconLib" and "JsExt.CheckGrammarLib" sent from a page:
// recorded item files gone from "unit_zip_dl" are cleared once per run, and [false] answers.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "db/record_set.h"
#include "handlers/check_grammar_lib_handler.h"
#include "handlers/check_lexicon_lib_handler.h"
#include "handlers/check_listen_lib_handler.h"
#include "tests/support/handler_fixture.h"

namespace handlers {
namespace {

// One library kind for the table-driven tests: the message a page sends, the prefix of its two
// tables, and a pointer to the engine flag the handler sets after a check.
struct CheckLibKind {
  const char* message;
  const char* prefix;  // of the two tables: "<prefix>Catalog", "<prefix>Item"
  std::atomic<bool> core::RunningEngine::*checked;
};

// Indexes 0, 1 and 2 are listen, lexicon and grammar, which the single-kind tests pick by
// position.
const CheckLibKind kCheckLibKinds[] = {
    {"JsExt.CheckListenLib", "ovt_listenLib", &core::RunningEngine::listenLibChecked},
    {"JsExt.CheckLexiconLib", "ovt_lexiconLib", &core::RunningEngine::lexiconLibChecked},
    {"JsExt.CheckGrammarLib", "ovt_grammarLib", &core::RunningEngine::grammarLibChecked},
};

class CheckLibTest : public testsupport::HandlerFixture {
 protected:
  CheckLibTest() {
    RegisterCheckListenLibHandler(delegates());
    RegisterCheckLexiconLibHandler(delegates());
    RegisterCheckGrammarLibHandler(delegates());
    // The expected marks show that an mp3 path counts as present when the same path with .wav
    // exists. a/b/c.mp3 and p.MP3 stay, while x/c.mp3 is cleared although that mp3 file exists.
    for (const char* file : {"unit_zip_dl/a/b/c.wav", "unit_zip_dl/present.txt",
                             "unit_zip_dl/p.wav", "unit_zip_dl/x/c.mp3"}) {
      programFolder_.write(file, "f");
    }
    // Item 3 names "dir", and its mark stays, so a directory counts as present.
    programFolder_.write("unit_zip_dl/dir/inside", "f");
  }

  // Runs SQL text directly on the system database, for test setup and for breaking or restoring
  // tables.
  void checkSysExec(const std::string& text) {
    sql::RecordSet(engine_.openSystemDatabase().getHandle()).query(text);
  }

  // The column x of query's rows on the system database, joined by ";".
  std::string checkSysRows(const std::string& query) {
    static const sql::Field kColumn[] = {sql::Field("x", sql::FieldType::kText),
                                         sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openSystemDatabase().getHandle(), kColumn);
    // Folds every row into one text joined by ";". NULL is spelled 'NULL' so it cannot pass for an
    // empty mark, and the expected strings contain none, so cleared marks are empty texts.
    rows.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }

  // Library 7 is downloaded, library 8 never was; their items name files present and gone.
  void fillLibraries(const CheckLibKind& kind) {
    const std::string prefix = kind.prefix;
    checkSysExec("insert into " + prefix +
                 "Catalog (libId, schemeId, libXml, libXml_old) values "
                 "(7, 1, 'x', 'x'), (8, 1, 'y', '')");
    // Expected results per row: 1 loses itemCnt_old, 2 loses both, 3 and 5 keep both, and 6 loses
    // its mp3. Row 4, whose itemCnt differs from itemCnt_old, keeps both. Row 7 belongs to library
    // 8, whose libXml_old is empty, and stays untouched.
    checkSysExec("insert into " + prefix +
                 "Item (_ID, libId, bookId, itemId, itemCnt, itemCnt_old, itemMp3, "
                 "itemMp3_old) values "
                 "(1, 7, 1, 'i1', 'gone.txt', 'gone.txt', 'a/b/c.mp3', 'a/b/c.mp3'),"
                 "(2, 7, 1, 'i2', 'gone.txt', 'gone.txt', 'gone.mp3', 'gone.mp3'),"
                 "(3, 7, 1, 'i3', 'dir', 'dir', 'p.MP3', 'p.MP3'),"
                 "(4, 7, 1, 'i4', 'new.txt', 'old.txt', 'gone.mp3', 'gone.mp3'),"
                 "(5, 7, 1, 'i5', 'present.txt', 'present.txt', '', ''),"
                 "(6, 7, 1, 'i6', 'present.txt', 'present.txt', 'x/c.mp3', 'x/c.mp3'),"
                 "(7, 8, 1, 'i7', 'gone.txt', 'gone.txt', 'gone.mp3', 'gone.mp3')");
  }

  std::string itemMarks(const CheckLibKind& kind) {
    return checkSysRows("select itemCnt_old||'|'||itemMp3_old as x from " +
                        std::string(kind.prefix) + "Item order by _ID");
  }

  // Sends name and answers whether exactly one more answer, [false] under name, arrived.
  bool sendCheck(const std::string& name) {
    // Answers pile up over the fixture's life, so only the growth since this send is checked.
    const size_t before = answers().size();
    sendFromPage(name);
    const std::vector<testsupport::HandlerAnswer> all = answers();
    // Requires a single new answer under the sent name with one false argument.
    return all.size() == before + 1 && all.back().name == name &&
           all.back().arguments->GetSize() == 1 && !all.back().arguments->GetBool(0);
  }
};

constexpr char kMarksAfterCheck[] =
    "|a/b/c.mp3;|;dir|p.MP3;old.txt|gone.mp3;present.txt|;present.txt|;gone.txt|gone.mp3";

TEST_F(CheckLibTest, ClearsTheMarksOfFilesGoneFromDisk) {
  for (const CheckLibKind& kind : kCheckLibKinds) {
    SCOPED_TRACE(kind.message);
    fillLibraries(kind);
    // A "#"-suffixed name is routed like the plain name, and the answer carries the suffixed name
    // back.
    EXPECT_TRUE(sendCheck(std::string(kind.message) + "#2"));
    EXPECT_EQ(itemMarks(kind), kMarksAfterCheck);
    // The flag is set per kind, so each loop pass still runs its own check.
    EXPECT_TRUE(engine_.*kind.checked);
  }
}

TEST_F(CheckLibTest, ChecksEachKindOncePerRun) {
  const CheckLibKind& listen = kCheckLibKinds[0];
  const CheckLibKind& grammar = kCheckLibKinds[2];
  fillLibraries(listen);
  ASSERT_TRUE(sendCheck(listen.message));
  // Gone again after the check: only a new check would clear it.
  checkSysExec("update ovt_listenLibItem set itemCnt_old = itemCnt where _ID == 1");
  // The flag set by the first message makes this send answer without checking, so row 1 keeps
  // gone.txt.
  EXPECT_TRUE(sendCheck(listen.message));
  EXPECT_EQ(itemMarks(listen),
            "gone.txt|a/b/c.mp3;|;dir|p.MP3;old.txt|gone.mp3;present.txt|;present.txt|;"
            "gone.txt|gone.mp3");

  // The listen flag does not cover grammar, whose first message still clears its marks.
  fillLibraries(grammar);
  EXPECT_TRUE(sendCheck(grammar.message));
  EXPECT_EQ(itemMarks(grammar), kMarksAfterCheck);
}

TEST_F(CheckLibTest, ADatabaseErrorLeavesTheFlagClearForTheNextMessage) {
  const CheckLibKind& lexicon = kCheckLibKinds[1];
  fillLibraries(lexicon);
  // With the item table renamed away, the check fails with a database error, yet the page still
  // gets its [false] answer.
  checkSysExec("alter table ovt_lexiconLibItem rename to saved_items");
  EXPECT_TRUE(sendCheck(lexicon.message));
  EXPECT_FALSE(engine_.lexiconLibChecked);

  // After the table is restored, the flag is still clear, so this message runs the full check.
  checkSysExec("alter table saved_items rename to ovt_lexiconLibItem");
  EXPECT_TRUE(sendCheck(lexicon.message));
  EXPECT_TRUE(engine_.lexiconLibChecked);
  EXPECT_EQ(itemMarks(lexicon), kMarksAfterCheck);
}

}  // namespace
}  // namespace handlers
