/*
 * Checks CompactJson on one document holding each kind of value, and on arrays holding a number
 * JSON cannot express. The expected texts spell out the escaping, number forms and member order
 * that the header promises.
 */
#include "pages/base/compact_json.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <limits>
#include <string>

namespace pages {
namespace {

TEST(CompactJson, WritesTokensTightlyInInsertionOrderWithTextsByteForByte) {
  rapidjson::Document document(rapidjson::kObjectType);
  auto& a = document.GetAllocator();
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // not UTF-8: copied, not checked
  document.AddMember("zeta", 3, a);
  document.AddMember("alpha", rapidjson::Value(3.0), a);
  document.AddMember("half", rapidjson::Value(0.1), a);
  document.AddMember("big", rapidjson::Value(1e21), a);
  // -9007199254740993 lies beyond 2^53 in magnitude, so a double could not hold it. It must come
  // out exactly, written as an integer.
  document.AddMember("neg", rapidjson::Value(int64_t{-9007199254740993}), a);
  document.AddMember("name", rapidjson::Value(gbk.c_str(), a), a);
  document.AddMember("escaped", rapidjson::Value("q\"b\\s/t\tn\n\x01<>&'", a), a);
  document.AddMember("zero", rapidjson::Value(std::string("a\0b", 3).data(), 3, a), a);
  rapidjson::Value list(rapidjson::kArrayType);
  list.PushBack(true, a).PushBack(rapidjson::Value(), a).PushBack(rapidjson::Value("", a), a);
  document.AddMember("list", list, a);
  document.AddMember("empty", rapidjson::Value(rapidjson::kObjectType), a);

  EXPECT_EQ(CompactJson(document),
            "{\"zeta\":3,\"alpha\":3.0,\"half\":0.1,\"big\":1e21,\"neg\":-9007199254740993,"
            "\"name\":\"" +
                gbk +
                "\",\"escaped\":\"q\\\"b\\\\s/t\\tn\\n\\u0001<>&'\","
                "\"zero\":\"a\\u0000b\",\"list\":[true,null,\"\"],\"empty\":{}}");
}

TEST(CompactJson, ANumberJsonCannotHoldGivesTheEmptyText) {
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    rapidjson::Document document(rapidjson::kArrayType);
    // A valid element before the bad one shows that the partial output is dropped, not returned.
    document.PushBack(1, document.GetAllocator());
    document.PushBack(bad, document.GetAllocator());
    EXPECT_EQ(CompactJson(document), "");
  }
}

}  // namespace
}  // namespace pages
