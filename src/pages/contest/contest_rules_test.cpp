#include "pages/contest/contest_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace contest_rules_test {

// A group as the tests spell it: id and gradeIds ("-" for none).
std::string Spelled(const ResGroup& group) {
  return std::to_string(group.id) + ":" + group.gradeIds.value_or("-");
}

TEST(ContestRulesTest, ReadResGroupListKeepsTheGroupsWithAnIntegerId) {
  const struct {
    const char* stored;
    std::optional<std::vector<std::string>> groups;
  } cases[] = {
      {"", std::nullopt},
      {"[", std::nullopt},
      {"{\"id\":1,\"gradeIds\":\"g1\"}", std::nullopt},
      {"[]", std::vector<std::string>{}},
      // Array order, not id order; a group without gradeIds stays, it only admits no grade.
      {"[{\"id\":9,\"gradeIds\":\"g2,g3\"},{\"id\":4},{\"id\":5,\"gradeIds\":[\"g1\"]}]",
       std::vector<std::string>{"9:g2,g3", "4:-", "5:-"}},
      // No id, no integer id, an id beyond int, or no object at all: passed over.
      {"[{\"gradeIds\":\"g1\"},{\"id\":\"2\"},{\"id\":2.5},{\"id\":2147483648},7,null,"
       "{\"id\":-3,\"gradeIds\":\"\"}]",
       std::vector<std::string>{"-3:"}},
      // Parsed as stored: 乗 (0x81 0x5C in the ANSI code page) and an escaped quote keep the
      // text after them whole.
      {"[{\"id\":1,\"name\":\"乗\\\"\",\"gradeIds\":\"g7\"}]", std::vector<std::string>{"1:g7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::optional<ResGroups> groups = ReadResGroupList(c.stored);
    ASSERT_EQ(groups.has_value(), c.groups.has_value());
    if (!groups) continue;
    std::vector<std::string> spelled;
    for (const ResGroup& group : *groups) spelled.push_back(Spelled(group));
    EXPECT_EQ(spelled, *c.groups);
  }
}

TEST(ContestRulesTest, CitiesAndGradesComparePiecesWhole) {
  const struct {
    const char* list;
    const char* wanted;
    bool city;   // CityAdmits(list, wanted)
    bool grade;  // GroupAdmitsGrade of a group whose gradeIds is list, for the code wanted
  } cases[] = {
      {"", "3301", true, false},
      {"all", "3301", true, false},
      {"all,3302", "3301", false, false},
      {"ALL", "3301", false, false},
      {"3301,3302", "3302", true, true},
      {"3301", "330", false, false},
      {",,3301,", "3301", true, true},
      {"g1", "g10", false, false},
      {"g1,g10", "g10", true, true},
      {"g3 ,g4", "g3", false, false},
      {"g1,,g2", "", false, false},  // the empty code of an unknown grade
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.wanted);
    EXPECT_EQ(CityAdmits(c.list, c.wanted), c.city);
    EXPECT_EQ(GroupAdmitsGrade(ResGroup{1, std::string(c.list)}, c.wanted), c.grade);
  }
  EXPECT_FALSE(GroupAdmitsGrade(ResGroup{1, std::nullopt}, "g1"));
}

}  // namespace contest_rules_test
}  // namespace pages
