/*
 * Tests GetKeyWordRequest against a test server. The fixture seeds both maps with non-default
 * entries for the word "old" and id 99. save() sends a request for user 42 and saves its reply,
 * and hasWord and hasId judge presence by the looked-up entry not being the default one. One test
 * reads back stored values, a parameterised set checks that each malformed element is skipped
 * while a valid one after it is kept, another that refused replies keep the seeded entries, and
 * the last that an empty list empties both maps.
 */
#include "webapi/get_key_word_request.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "core/engine_user_maps.h"
#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using testsupport::Reply;

// An element of "resultList" with the given members' JSON texts.
std::string Element(const std::string& keyType, const std::string& word,
                    const std::string& pvValue = "1", const std::string& wvValue = "2",
                    const std::string& wcValue = "3", const std::string& kid = "1") {
  // keyType and word arrive with their JSON quotes; the formula wraps the word without them, so
  // "\"12\"" gives "f(12)" and an unquoted 5 gives "f()".
  return "{\"kid\":" + kid + ",\"keyType\":" + keyType + ",\"word\":" + word +
         ",\"pvValue\":" + pvValue + ",\"wvValue\":" + wvValue + ",\"wcValue\":" + wcValue +
         ",\"formula\":\"f(" + word.substr(1, word.size() - 2) + ")\"}";
}

class GetKeyWordRequestTest : public testsupport::WebApiFixture {
 protected:
  GetKeyWordRequestTest() {
    std::string word = "old";
    engine_.addWordKeyWord(word, core::KeyWordEntry{5, 5, 5, "old"});
    engine_.addIdKeyWord(99, core::KeyWordEntry{5, 5, 5, "old"});
  }

  // Sends a keyword request whose reply is body and answers saveKeyWords.
  bool save(const std::string& body) {
    server_.route("GET", "/index.do?action=getKeyWord", Reply::json(body));
    GetKeyWordRequest request(server_.baseUrl(), engine_);
    request.setUserId(42);
    // False when the send fails as well as when saving refuses the reply.
    return request.get() && request.saveKeyWords();
  }

  bool hasWord(std::string word) const {
    return !core::IsDefaultKeyWordEntry(engine_.getWordKeyWord(word));
  }
  bool hasId(int id) const { return !core::IsDefaultKeyWordEntry(engine_.getIdKeyWord(id)); }
};

TEST_F(GetKeyWordRequestTest, StoresWordAndIdEntriesAfterEmptyingTheMaps) {
  // " Apple " keeps its negative wcValue, "12" has pv 0 and is stored as id 12 only, "7x" becomes
  // id 7, "negc" survives a negative wcValue, the second "pear" replaces the first, and "big" is
  // clamped.
  const std::string list =
      "[" + Element("\"V\"", "\" Apple \"", "1.5", "2", "-3") + "," +
      Element("\"N\"", "\"12\"", "0", "0.25", "1") + "," + Element("\"N\"", "\"7x\"") + "," +
      Element("\"V\"", "\"negc\"", "1", "1", "-9") + "," + Element("\"V\"", "\"pear\"", "1") + "," +
      Element("\"V\"", "\"pear\"", "4") + "," + Element("\"V\"", "\"big\"", "1e300") + "]";
  ASSERT_TRUE(save("{\"result\":true,\"resultList\":" + list + "}"));

  EXPECT_FALSE(hasWord("old"));
  EXPECT_FALSE(hasId(99));

  // The entry stored for " Apple " is expected under "APPLE".
  std::string apple = "APPLE";
  const core::KeyWordEntry appleEntry = engine_.getWordKeyWord(apple);
  EXPECT_FLOAT_EQ(appleEntry.pvValue, 1.5f);
  EXPECT_FLOAT_EQ(appleEntry.wvValue, 2.0f);
  EXPECT_FLOAT_EQ(appleEntry.wcValue, -3.0f);
  EXPECT_EQ(appleEntry.formula, "f( Apple )");

  const core::KeyWordEntry twelve = engine_.getIdKeyWord(12);
  EXPECT_FLOAT_EQ(twelve.pvValue, 0.0f);
  EXPECT_FLOAT_EQ(twelve.wvValue, 0.25f);
  EXPECT_EQ(twelve.formula, "f(12)");
  EXPECT_FALSE(hasWord("12"));
  EXPECT_EQ(engine_.getIdKeyWord(7).formula, "f(7x)");
  EXPECT_TRUE(hasWord("negc"));

  std::string pear = "pear";
  // The later of the two "pear" elements wins.
  EXPECT_FLOAT_EQ(engine_.getWordKeyWord(pear).pvValue, 4.0f);
  std::string big = "big";
  EXPECT_FLOAT_EQ(engine_.getWordKeyWord(big).pvValue, FLT_MAX);
}

struct SkippedCase {
  std::string name;
  std::string element;
  std::string word;  // looked up afterwards; empty: look up id 5
};

class GetKeyWordSkipTest : public GetKeyWordRequestTest,
                           public ::testing::WithParamInterface<SkippedCase> {};

// Each case is followed by a valid "kept" element that must still be stored, so one bad element
// never stops the list.
TEST_P(GetKeyWordSkipTest, SkipsTheElementButStoresTheRest) {
  const SkippedCase& c = GetParam();
  ASSERT_TRUE(save("{\"result\":true,\"resultList\":[" + c.element + "," +
                   Element("\"V\"", "\"kept\"") + "]}"));
  EXPECT_TRUE(hasWord("kept"));
  if (c.word.empty()) {
    EXPECT_FALSE(hasId(5));
  } else {
    EXPECT_FALSE(hasWord(c.word));
  }
}

// "-5" and "0" give no id above 0, and "v" differs from "V" in case. Numbers sent as text fail the
// number and integer reads, a numeric word fails the string read, and a bare string is no object.
// Cases with an empty word look up id 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetKeyWordSkipTest,
    ::testing::Values(SkippedCase{"NotANumber", Element("\"N\"", "\"abc\""), "abc"},
                      SkippedCase{"IdZero", Element("\"N\"", "\"0\""), "0"},
                      SkippedCase{"NegativeId", Element("\"N\"", "\"-5\""), ""},
                      SkippedCase{"LowerCaseType", Element("\"v\"", "\"lower\""), "lower"},
                      SkippedCase{"OtherType", Element("\"W\"", "\"other\""), "other"},
                      SkippedCase{"NegativePv", Element("\"V\"", "\"neg\"", "-1"), "neg"},
                      SkippedCase{"NegativeWv", Element("\"V\"", "\"neg\"", "1", "-0.5"), "neg"},
                      SkippedCase{"NegativeWvOfId", Element("\"N\"", "\"5\"", "1", "-1"), ""},
                      SkippedCase{"EmptyWord", Element("\"V\"", "\"\""), ""},
                      SkippedCase{"PvAsText", Element("\"V\"", "\"text\"", "\"1\""), "text"},
                      SkippedCase{"KidAsText", Element("\"V\"", "\"kid\"", "1", "2", "3", "\"1\""),
                                  "kid"},
                      SkippedCase{"WordAsNumber", Element("\"N\"", "5"), ""},
                      SkippedCase{"MissingFormula",
                                  "{\"kid\":1,\"keyType\":\"V\",\"word\":\"nof\",\"pvValue\":1,"
                                  "\"wvValue\":1,\"wcValue\":1}",
                                  "nof"},
                      SkippedCase{"NotAnObject", "\"apple\"", "apple"}),
    testsupport::CaseName<SkippedCase>);

struct RefusedCase {
  std::string name;
  std::string body;
};

class GetKeyWordRefusedTest : public GetKeyWordRequestTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(GetKeyWordRefusedTest, KeepsThePreviousEntries) {
  // Each refused body fails before the maps are cleared, so "old" and 99 remain and "new" never
  // appears.
  EXPECT_FALSE(save(GetParam().body));
  EXPECT_TRUE(hasWord("old"));
  EXPECT_TRUE(hasId(99));
  EXPECT_FALSE(hasWord("new"));
}

// A false result, a missing or non-array list, an array root and non-JSON text are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetKeyWordRefusedTest,
    ::testing::Values(RefusedCase{"ResultFalse", "{\"result\":false,\"resultList\":[" +
                                                     Element("\"V\"", "\"new\"") + "]}"},
                      RefusedCase{"NoList", "{\"result\":true}"},
                      RefusedCase{"ListIsObject", "{\"result\":true,\"resultList\":" +
                                                      Element("\"V\"", "\"new\"") + "}"},
                      RefusedCase{"ArrayRoot", "[" + Element("\"V\"", "\"new\"") + "]"},
                      RefusedCase{"NotJson", "error"}),
    testsupport::CaseName<RefusedCase>);

// An empty list is a valid reply: the call answers true and both maps end empty.
TEST_F(GetKeyWordRequestTest, EmptyListEmptiesTheMaps) {
  EXPECT_TRUE(save("{\"result\":true,\"resultList\":[]}"));
  EXPECT_FALSE(hasWord("old"));
  EXPECT_FALSE(hasId(99));
}

}  // namespace
}  // namespace webapi
