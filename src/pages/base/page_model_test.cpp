/*
 * Compares the pairs that PageModel::parseQuery gives for a table of queries. The cases cover
 * empty pieces, missing names or values, repeated names, percent and plus signs left undecoded,
 * names differing only in case, and non-ASCII bytes kept as they are.
 */
#include "pages/base/page_model.h"

#include <gtest/gtest.h>

#include <string>

namespace pages {
namespace {

TEST(PageModelParseQuery, KeepsPairsOfTwoNonEmptyPartsByteForByteFirstNameWins) {
  const struct {
    const char* query;
    QueryMap expected;
  } cases[] = {
      {"", {}},
      {"unitId=12&unitType=1", {{"unitId", "12"}, {"unitType", "1"}}},
      {"a=1&a=2", {{"a", "1"}}},
      {"a=", {}},
      {"=1", {}},
      {"a", {}},
      {"x=%41&y=a+b", {{"x", "%41"}, {"y", "a+b"}}},
      {"&&a=1&&", {{"a", "1"}}},
      {"a==b", {{"a", "b"}}},
      {"a=b=c", {}},
      {"a=b=c&a=d", {{"a", "d"}}},  // a piece that adds nothing does not take the name
      {"Name=x&name=y", {{"Name", "x"}, {"name", "y"}}},
      {"t=\xD6\xD0 \xCE\xC4", {{"t", "\xD6\xD0 \xCE\xC4"}}},
  };
  // Each query is its own trace label, so a failing case shows which input broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(PageModel::parseQuery(c.query), c.expected);
  }
}

}  // namespace
}  // namespace pages
