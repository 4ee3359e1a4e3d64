#include "pages/training/clause_formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/exercise_file_writer.h"
#include "tests/support/job_gate.h"
#include "tests/support/reading_package_fixture.h"
#include "tests/support/temp_dir.h"

namespace pages {
namespace {

using testsupport::FormattedPrefix;
using testsupport::FormattedWord;

core::ReadingList ListWithData(const std::string& data) {
  core::ReadingList list;
  list.data = data;
  return list;
}

TEST(ReadingExercisePathTest, TheDataFileInsideThePackageFolder) {
  EXPECT_EQ(ReadingExercisePath("/p/u", ListWithData("ex.dat")), "/p/u/ex.dat");
  EXPECT_EQ(ReadingExercisePath("/p/u", ListWithData("sub\\ex.dat")), "/p/u/sub/ex.dat");
  EXPECT_EQ(ReadingExercisePath("/p/u", ListWithData("练习.dat")),
            "/p/u/" + core::Utf8ToAnsi("练习.dat"));
  EXPECT_EQ(ReadingExercisePath("/p/u", ListWithData("../ex.dat")), "");
  EXPECT_EQ(ReadingExercisePath("/p/u", ListWithData("/etc/passwd")), "");
  EXPECT_EQ(ReadingExercisePath("/p/u", ListWithData("")), "");
  EXPECT_EQ(ReadingExercisePath("", ListWithData("ex.dat")), "");
}

class ClauseFormatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    speech::ExerciseFileWriter writer;
    for (const char* text : {"HELLO", "NI HAO TOM", "TOM"}) {
      speech::ExerciseItem item;
      item.text = text;
      writer.addItem(item);
    }
    ASSERT_TRUE(writer.write(exercise_, speech::ExerciseLayout::kPlain));
  }

  static core::ReadingItem Item(int itemId, const std::string& content,
                                const std::string& tplCnt = "", const std::string& tplDat = "") {
    core::ReadingItem item;
    item.itemId = itemId;
    item.content = content;
    item.hasPatterns = !tplCnt.empty();
    item.tplCnt = tplCnt;
    item.tplDat = tplDat;
    return item;
  }

  testsupport::TempDir dir_;
  const std::string exercise_ = dir_.file("ex.dat");
};

// The item's UTF-8 texts are converted before they are aligned with the ANSI item text.
TEST_F(ClauseFormatterTest, FormatsTheItemAgainstItsExerciseItem) {
  const std::string hello = core::Utf8ToAnsi("你好");
  EXPECT_EQ(FormatReadingClause(exercise_, Item(0, "Hello")), FormattedWord(1, "Hello"));
  EXPECT_EQ(FormatReadingClause(exercise_, Item(2, "你好 Tom")),
            FormattedPrefix(hello) + FormattedWord(1, "Tom"));
  EXPECT_EQ(FormatReadingClause(exercise_, Item(1, "你好 Tom", "(你好)", "(NI HAO)")),
            FormattedWord(2, hello) + " " + FormattedWord(1, "Tom"));
  EXPECT_EQ(speech::EvalItemText(0), "");  // the session's end cleared the items
}

TEST_F(ClauseFormatterTest, WithoutAnItemTextTheClauseIsNotFormatted) {
  struct Case {
    const char* name;
    std::string exercise;
    int itemId;
  };
  const std::vector<Case> cases = {
      {"no exercise path", "", 0},
      {"a missing exercise file", dir_.file("none.dat"), 0},
      {"an item the exercise lacks", exercise_, 3},
      {"a negative item", exercise_, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatReadingClause(c.exercise, Item(c.itemId, "Hello")), "") << c.name;
    EXPECT_EQ(ReadingClauseHtml(c.exercise, Item(c.itemId, "你好 Hello")),
              core::Utf8ToAnsi("你好 Hello"))
        << c.name;
  }
  // An item text the content does not hold.
  EXPECT_EQ(ReadingClauseHtml(exercise_, Item(0, "Bye")), "Bye");
  EXPECT_EQ(ReadingClauseHtml(exercise_, Item(0, "Hello!")), FormattedWord(1, "Hello") + "!");
}

// Two threads format clauses of two units whose exercises differ at the same item: each must
// always read its own unit's item text, never the other's or a list the other has cleared.
TEST_F(ClauseFormatterTest, ConcurrentClausesReadTheirOwnExercise) {
  speech::ExerciseFileWriter writer;
  speech::ExerciseItem item;
  item.text = "GOOD MORNING";
  writer.addItem(item);
  const std::string exercises[] = {exercise_, dir_.file("other.dat")};
  ASSERT_TRUE(writer.write(exercises[1], speech::ExerciseLayout::kPlain));
  const core::ReadingItem clauses[] = {Item(0, "Hello!"), Item(0, "Good morning.")};
  const std::string expected[] = {
      FormattedWord(1, "Hello") + "!",
      FormattedWord(1, "Good") + " " + FormattedWord(1, "morning") + "."};

  // Without the one session a load and a read of two callers interleave only now and then:
  // this many rounds catch it every time.
  constexpr int kRounds = 2000;
  testsupport::JobGate start;
  int wrong[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      start.pass();
      for (int round = 0; round < kRounds; ++round) {
        if (FormatReadingClause(exercises[t], clauses[t]) != expected[t]) ++wrong[t];
      }
    });
  }
  start.waitEntered(2);
  start.open();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

}  // namespace
}  // namespace pages
