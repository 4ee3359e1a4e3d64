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
    EXPECT_EQ(GroupAdmitsGrade(ResGroup{1, std::string(c.list), {}, {}, {}}, c.wanted), c.grade);
  }
  EXPECT_FALSE(GroupAdmitsGrade(ResGroup{1, std::nullopt, {}, {}, {}}, "g1"));
}

TEST(ContestRulesTest, ResourcesKeepAnIntOrTextIdAndTheirTexts) {
  const struct {
    const char* resList;
    std::vector<std::string> resources;  // id ("text" for a text id), resName, resPath, resImg
  } cases[] = {
      {R"("x")", {}},
      {R"([{"id":9,"resName":"R","resPath":"p/A01.zip","resImg":"i.png"}])",
       {"9|R|p/A01.zip|i.png"}},
      // A text id stays, marked; an image that is no text reads as none.
      {R"([{"id":"s1","resName":"","resPath":"","resImg":3},)"
       R"({"id":-2,"resName":"N","resPath":"P"}])",
       {"text|||", "-2|N|P|"}},
      // No usable id, or a name or path that is missing or no text: passed over.
      {R"([{"resName":"R","resPath":"P"},{"id":2.5,"resName":"R","resPath":"P"},)"
       R"({"id":null,"resName":"R","resPath":"P"},{"id":1,"resPath":"P"},)"
       R"({"id":1,"resName":"R","resPath":7},5,{"id":4,"resName":"R","resPath":"P"}])",
       {"4|R|P|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resList);
    const std::optional<ResGroups> groups =
        ReadResGroupList(std::string(R"([{"id":1,"resList":)") + c.resList + "}]");
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 1u);
    std::vector<std::string> spelled;
    for (const StageResource& resource : groups->front().resList) {
      spelled.push_back((resource.id ? std::to_string(*resource.id) : std::string("text")) + "|" +
                        resource.resName + "|" + resource.resPath + "|" + resource.resImg);
    }
    EXPECT_EQ(spelled, c.resources);
  }
}

TEST(ContestRulesTest, FindResGroupTakesTheFirstCompleteGroupOfTheId) {
  const std::optional<ResGroups> groups = ReadResGroupList(
      R"([{"id":5,"uploadAudio":1},{"id":5,"name":"n","uploadAudio":"1"},)"
      R"({"id":5,"name":"First","uploadAudio":0},{"id":5,"name":"Second","uploadAudio":2},)"
      R"({"id":6,"name":"Six","uploadAudio":-1}])");
  ASSERT_TRUE(groups.has_value());
  ASSERT_EQ(groups->size(), 5u);  // every group with an id stays for the grade rule
  const ResGroup* five = FindResGroup(*groups, 5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(*five->name, "First");
  EXPECT_EQ(*five->uploadAudio, 0);
  const ResGroup* six = FindResGroup(*groups, 6);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(*six->uploadAudio, -1);
  EXPECT_EQ(FindResGroup(*groups, 7), nullptr);
}

}  // namespace contest_rules_test
}  // namespace pages
