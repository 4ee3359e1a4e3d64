/*
 * Table tests of the query readers: texts come back as given, numbers as their leading decimal
 * part, and EvalState prefers a non-empty evalState.
 */
#include "pages/base/query_readers.h"

#include <gtest/gtest.h>

#include <climits>

namespace pages {
namespace {

// "0x1A" reads as 0 because base 10 stops at the x.
TEST(QueryReaders, QueryValuesAreTextsAndLeadingDecimalNumbers) {
  const struct {
    const char* value;
    int number;
  } cases[] = {{"12", 12},
               {" \t-7x", -7},
               {"+3", 3},
               {"abc", 0},
               {"", 0},
               {"0x1A", 0},
               {"1e3", 1},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(QueryNumber({{"v", c.value}}, "v"), c.number);
    EXPECT_EQ(QueryText({{"v", c.value}}, "v"), c.value);
  }
  // Names match case-sensitively: "V" finds nothing.
  EXPECT_EQ(QueryNumber({{"v", "5"}}, "V"), 0);
  EXPECT_EQ(QueryText({{"v", "5"}}, "V"), "");
}

// An empty evalState counts as missing, so the mode decides; "x" is given, so its number 0 wins;
// "evalstate" is another name.
TEST(QueryReaders, EvalStateIsTheCallersNumberElseTheScoringMode) {
  const struct {
    QueryMap query;
    bool realTime;
    int state;
  } cases[] = {{{}, true, 0},
               {{}, false, 1},
               {{{"evalState", ""}}, false, 1},
               {{{"evalState", "2"}}, true, 2},
               {{{"evalState", "0"}}, false, 0},
               {{{"evalState", "x"}}, false, 0},  // given but not a number: its number, 0
               {{{"evalstate", "2"}}, true, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(EvalState(c.query, c.realTime), c.state);
  }
}

}  // namespace
}  // namespace pages
