#include "pages/contest/contest_rules.h"

#include <rapidjson/document.h>

#include "core/json_text.h"
#include "core/text.h"

namespace pages {
namespace {

// Whether one ","-piece of list (empty pieces dropped) is exactly wanted.
bool ListHolds(const std::string& list, const std::string& wanted) {
  std::vector<std::string> pieces;
  core::SplitString(pieces, list, ",", false);
  for (const std::string& piece : pieces) {
    if (piece == wanted) return true;
  }
  return false;
}

}  // namespace

std::string StageCondition(int stageId) { return "stageId ==" + std::to_string(stageId); }

std::optional<ResGroups> ReadResGroupList(const std::string& storedResGroupList) {
  if (storedResGroupList.empty()) return std::nullopt;
  rapidjson::Document document;
  document.Parse(storedResGroupList.data(), storedResGroupList.size());
  if (document.HasParseError() || !document.IsArray()) return std::nullopt;
  ResGroups groups;
  for (const rapidjson::Value& element : document.GetArray()) {
    ResGroup group;
    if (!core::ReadIntMember(element, "id", group.id)) continue;
    std::string gradeIds;
    if (core::ReadUtf8Member(element, "gradeIds", gradeIds)) group.gradeIds = std::move(gradeIds);
    groups.push_back(std::move(group));
  }
  return groups;
}

bool CityAdmits(const std::string& cityIds, const std::string& userCityId) {
  if (cityIds.empty() || cityIds == "all") return true;
  return ListHolds(cityIds, userCityId);
}

bool GroupAdmitsGrade(const ResGroup& group, const std::string& gradeCode) {
  return group.gradeIds && ListHolds(*group.gradeIds, gradeCode);
}

}  // namespace pages
