#include "core/json_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/case_name.h"

namespace core {
namespace {

// One element of a stored unit list: every reader against every member, so that a reader
// that accepts a member of another type (or throws on it) shows up.
const char kUnit[] =
    R"({"int":7,"big":2147483648,"real":2.5,"whole":3.0,"text":"\u5618x","quoted":"7",)"
    R"("zero":"a\u0000b","list":[1],"null":null})";

struct MemberCase {
  std::string name;
  const char* member;
  bool isInt;     // ReadIntMember answers true
  bool isDouble;  // ReadDoubleMember answers true
  bool isText;    // ReadUtf8Member and ReadAnsiMember answer true
  bool isArray;   // ArrayMember answers it
};

std::ostream& operator<<(std::ostream& out, const MemberCase& c) { return out << c.name; }

class JsonMemberTest : public ::testing::TestWithParam<MemberCase> {
 protected:
  void SetUp() override { ASSERT_FALSE(unit_.Parse(kUnit).HasParseError()); }
  rapidjson::Document unit_;
};

TEST_P(JsonMemberTest, ReadsOnlyItsOwnType) {
  const MemberCase& c = GetParam();
  int number = -1;
  double real = -1.0;
  std::string utf8 = "untouched";
  std::string ansi = "untouched";
  EXPECT_EQ(ReadIntMember(unit_, c.member, number), c.isInt);
  EXPECT_EQ(ReadDoubleMember(unit_, c.member, real), c.isDouble);
  EXPECT_EQ(ReadUtf8Member(unit_, c.member, utf8), c.isText);
  EXPECT_EQ(ReadAnsiMember(unit_, c.member, ansi), c.isText);
  EXPECT_EQ(ArrayMember(unit_, c.member) != nullptr, c.isArray);
  // A failed read leaves its output as it was.
  EXPECT_TRUE(c.isInt || number == -1);
  EXPECT_TRUE(c.isDouble || real == -1.0);
  EXPECT_TRUE(c.isText || (utf8 == "untouched" && ansi == "untouched"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonMemberTest,
    ::testing::Values(MemberCase{"Int", "int", true, true, false, false},
                      MemberCase{"IntBeyond32Bits", "big", false, true, false, false},
                      MemberCase{"Real", "real", false, true, false, false},
                      MemberCase{"WholeReal", "whole", false, true, false, false},
                      MemberCase{"Text", "text", false, false, true, false},
                      MemberCase{"NumberAsText", "quoted", false, false, true, false},
                      MemberCase{"Array", "list", false, false, false, true},
                      MemberCase{"Null", "null", false, false, false, false},
                      MemberCase{"Missing", "absent", false, false, false, false}),
    testsupport::CaseName<MemberCase>);

TEST(JsonMembers, ReadValuesAndConvertTexts) {
  rapidjson::Document unit;
  ASSERT_FALSE(unit.Parse(kUnit).HasParseError());
  int number = 0;
  double real = 0.0;
  std::string text;
  EXPECT_TRUE(ReadIntMember(unit, "int", number));
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(ReadDoubleMember(unit, "int", real));
  EXPECT_EQ(real, 7.0);
  EXPECT_TRUE(ReadDoubleMember(unit, "real", real));
  EXPECT_EQ(real, 2.5);
  // 嘘 as stored, then in the ANSI code page (GBK 0xD0 0xEA).
  EXPECT_TRUE(ReadUtf8Member(unit, "text", text));
  EXPECT_EQ(text, "\xE5\x98\x98x");
  EXPECT_TRUE(ReadAnsiMember(unit, "text", text));
  EXPECT_EQ(text,
            "\xD0\xEA"
            "x");
  // The stored text keeps an escaped zero byte.
  EXPECT_TRUE(ReadUtf8Member(unit, "zero", text));
  EXPECT_EQ(text, std::string("a\0b", 3));
  ASSERT_NE(Member(unit, "list"), nullptr);
  EXPECT_EQ(Member(unit, "list"), ArrayMember(unit, "list"));
}

TEST(JsonMembers, AnythingButAnObjectHasNoMembers) {
  for (const char* json : {"[1]", "\"int\"", "7", "null"}) {
    rapidjson::Document document;
    ASSERT_FALSE(document.Parse(json).HasParseError()) << json;
    int number = -1;
    std::string text = "untouched";
    EXPECT_EQ(Member(document, "int"), nullptr) << json;
    EXPECT_FALSE(ReadIntMember(document, "int", number)) << json;
    EXPECT_FALSE(ReadAnsiMember(document, "int", text)) << json;
    EXPECT_EQ(number, -1);
    EXPECT_EQ(text, "untouched");
  }
}

TEST(JsonStoredArray, OnlyAWholeArrayParses) {
  const struct {
    std::string stored;
    bool array;
  } cases[] = {
      {"[]", true},
      {"[{\"a\":1}]", true},
      {std::string("[\"a\\u0000b\"]"), true},
      {"", false},
      {"{}", false},
      {"[1,", false},
      {"[1] [2]", false},
      {"\"[]\"", false},
  };
  for (const auto& c : cases) {
    rapidjson::Document document;
    EXPECT_EQ(ParseStoredArray(c.stored, document), c.array) << c.stored;
  }
  // A stored text nested deeper than any stack allows is read without recursion.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  rapidjson::Document document;
  EXPECT_TRUE(ParseStoredArray(deep, document));
}

}  // namespace
}  // namespace core
