#pragma once
// The rules the contest pages share: the condition that picks a stage's rows, the resource
// groups of a stage (the resGroupList of ovt_activitystageinfo), which cities a contest admits
// and which grades a group is meant for. Pure functions but UserCityId, which reads the
// request's engine; any rendering thread.
//
// A page that offers a stage's groups to the current user, in outline:
//
//   sql::Table stages(db, "ovt_activitystageinfo", sql::kOvtActivityStageInfo);
//   stages.open(StageCondition(stageId));
//   const std::optional<PageRow> stage = request.firstRow(stages);
//   const std::string code = GradeCode(request.engine().getCurUserGradeName());
//   if (!CityAdmits(cityIds, UserCityId(request))) ...
//   for (const ResGroup& group :
//        ReadResGroupList(stage ? stage->stored("resGroupList") : "").value_or(ResGroups())) {
//     if (GroupAdmitsGrade(group, code)) ...  // group.id, texts through request.text()
//   }

#include <optional>
#include <string>
#include <vector>

namespace pages {

class PageRequest;

// The where-text of a stage's rows in ovt_activitylist, ovt_activityhistorylist and
// ovt_activitystageinfo: "stageId ==" and the id in decimal.
std::string StageCondition(int stageId);

// One resource of a group: a reading package to record. Texts are UTF-8 as stored.
struct StageResource {
  // "id": an int; none when it is a text (the placeholder of a synchronised training), which
  // never equals a resource id a page asks for.
  std::optional<int> id;
  std::string resName;
  std::string resPath;  // the address of its zip package (ZipNameOf gives its folder name)
  std::string resImg;   // its picture's address; "" when the member is missing or no text
};

// One resource group of a stage. Texts are UTF-8 as stored; a page converts each with
// PageRequest::text.
struct ResGroup {
  int id = 0;
  // The grade codes the group is meant for, separated by ","; none when the member is missing
  // or no text.
  std::optional<std::string> gradeIds;
  // "uploadAudio" (above 0: the group's recordings are submitted) and "name"; none when the
  // member is missing or of another type. FindResGroup passes over a group without both.
  std::optional<int> uploadAudio;
  std::optional<std::string> name;
  // "resList" in array order; empty when it is missing or no array. A resource without an
  // int or text "id", or without text "resName" and "resPath", is passed over.
  std::vector<StageResource> resList;
};
using ResGroups = std::vector<ResGroup>;

// The groups of a stored resGroupList (UTF-8, parsed before any conversion), in array order.
// An element without an integer "id" that fits an int is passed over. None when the text is
// empty, does not parse or is no array; an empty list for "[]".
std::optional<ResGroups> ReadResGroupList(const std::string& storedResGroupList);

// The first group of groups whose id is groupId and that has an uploadAudio and a name;
// nullptr for none. Groups after it are not looked at.
const ResGroup* FindResGroup(const ResGroups& groups, int groupId);

// The current user's city id (RunningEngine::getCurUserCityId) as UTF-8, for SQL and
// CityAdmits.
std::string UserCityId(const PageRequest& request);

// Whether a contest open to cityIds admits a user of userCityId: an empty cityIds or exactly
// "all" admits every city; otherwise one of its ","-pieces (empty pieces dropped) must equal
// userCityId exactly ("3301" does not admit "330"). Both texts UTF-8.
bool CityAdmits(const std::string& cityIds, const std::string& userCityId);

// Whether group is meant for gradeCode (pages::GradeCode): one ","-piece of its gradeIds
// (empty pieces dropped) equals the code exactly ("g1" is not meant for "g10"). False for a
// group without gradeIds and for the empty code.
bool GroupAdmitsGrade(const ResGroup& group, const std::string& gradeCode);

}  // namespace pages
