/*
 * Parses a stage's stored resGroupList JSON into ResGroup values and decides which groups, cities
 * and grades a contest page admits. ReadResGroupList walks the array once, reading each group's
 * optional members and passing the group to ReadResList for its resources. FindResGroup then picks
 * one complete group by id. CityAdmits and GroupAdmitsGrade both match through ListHolds, which
 * compares whole comma pieces.
 */
#include "pages/contest/contest_rules.h"

#include <rapidjson/document.h>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "pages/base/page_request.h"

namespace pages {
namespace {

// Whether one ","-piece of list (empty pieces dropped) is exactly wanted.
bool ListHolds(const std::string& list, const std::string& wanted) {
  std::vector<std::string> pieces;
  // The false drops empty pieces, so ",,3301," yields only "3301" to compare.
  core::SplitString(pieces, list, ",", false);
  for (const std::string& piece : pieces) {
    if (piece == wanted) return true;
  }
  return false;
}

// The resources of a group's "resList" that have the members a page needs.
std::vector<StageResource> ReadResList(const rapidjson::Value& group) {
  std::vector<StageResource> resources;
  const rapidjson::Value* list = core::ArrayMember(group, "resList");
  if (!list) return resources;
  for (const rapidjson::Value& element : list->GetArray()) {
    StageResource resource;
    int id = 0;
    std::string textId;
    // An int id is kept; a text id leaves id empty, so it equals no id a page asks for; an id of
    // any other type skips the element.
    if (core::ReadIntMember(element, "id", id)) {
      resource.id = id;
    } else if (!core::ReadUtf8Member(element, "id", textId)) {
      continue;
    }
    if (!core::ReadUtf8Member(element, "resName", resource.resName) ||
        !core::ReadUtf8Member(element, "resPath", resource.resPath)) {
      continue;
    }
    core::ReadUtf8Member(element, "resImg", resource.resImg);
    resources.push_back(std::move(resource));
  }
  return resources;
}

}  // namespace

// No space follows "==": stage 12 gives "stageId ==12".
std::string StageCondition(int stageId) { return "stageId ==" + std::to_string(stageId); }

std::optional<ResGroups> ReadResGroupList(const std::string& storedResGroupList) {
  if (storedResGroupList.empty()) return std::nullopt;
  rapidjson::Document document;
  if (!core::ParseStoredArray(storedResGroupList, document)) return std::nullopt;
  ResGroups groups;
  for (const rapidjson::Value& element : document.GetArray()) {
    ResGroup group;
    // Elements without an int id, including ones that are no object, are skipped before any other
    // member is read.
    if (!core::ReadIntMember(element, "id", group.id)) continue;
    std::string gradeIds;
    if (core::ReadUtf8Member(element, "gradeIds", gradeIds)) group.gradeIds = std::move(gradeIds);
    int uploadAudio = 0;
    if (core::ReadIntMember(element, "uploadAudio", uploadAudio)) group.uploadAudio = uploadAudio;
    std::string name;
    if (core::ReadUtf8Member(element, "name", name)) group.name = std::move(name);
    group.resList = ReadResList(element);
    groups.push_back(std::move(group));
  }
  return groups;
}

const ResGroup* FindResGroup(const ResGroups& groups, int groupId) {
  for (const ResGroup& group : groups) {
    // Only the presence of uploadAudio and name is tested, so a group whose uploadAudio is 0 or -1
    // still qualifies.
    if (group.id == groupId && group.uploadAudio && group.name) return &group;
  }
  return nullptr;
}

std::string UserCityId(const PageRequest& request) {
  return request.utf8(request.ansiText(request.engine().getCurUserCityId()));
}

bool CityAdmits(const std::string& cityIds, const std::string& userCityId) {
  // Only the exact lowercase "all" opens to every city; "ALL" or "all,3302" go through the piece
  // match instead.
  if (cityIds.empty() || cityIds == "all") return true;
  return ListHolds(cityIds, userCityId);
}

bool GroupAdmitsGrade(const ResGroup& group, const std::string& gradeCode) {
  return group.gradeIds && ListHolds(*group.gradeIds, gradeCode);
}

}  // namespace pages
