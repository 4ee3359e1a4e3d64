/*
 * Renders the contest training pages as template parameters: a stage's resource groups for the
 * current user, one group's resources with their package and score state, and the reading frames
 * of one resource. Each page reads ovt_activitylist, ovt_activitystageinfo and, for scores,
 * ovt_resultlist through the request's user database, and parses the stored resGroupList with the
 * contest rules. FindStageResource turns the stage, group and resource ids of an address into
 * names, the upload setting and a package folder name for both inner reading frames. Those frames
 * set empty defaults first and overwrite them only when the resource's list.xml reads, so a
 * missing package still renders.
 */
#include "pages/contest/contest_training_pages.h"

#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/files.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/base/playlists.h"
#include "pages/base/record_time.h"
#include "pages/base/stored_results.h"
#include "pages/contest/contest_rules.h"
#include "pages/training/reading_clauses.h"

namespace pages {
namespace {

// A whole resource is read as a textbook reading unit is: its audio stretched by 1.5.
constexpr double kReadingRecordFactor = 1.5;
// Every contest resource is shown as a reading unit.
constexpr int kResourceUnitType = 1;

// Whether text is a decimal integer: an optional sign, then digits only.
bool IsDecimalInteger(const std::string& text) {
  // at starts past one leading sign, so "-12" checks only "12".
  size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // The empty text, or a sign alone, has no digits and is refused.
  if (at == text.size()) return false;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

// The where-text of the stage's row in ovt_activitylist for the stageId text of an address.
// The text goes in only as a decimal number; anything else matches no row, and the select
// still runs alone.
std::string JoinedCondition(const std::string& stageIdText) {
  // For "12" this gives " stageId == 12 "; for "12 OR 1" or "" it gives "0".
  return IsDecimalInteger(stageIdText) ? " stageId == " + stageIdText + " " : std::string("0");
}

// The reading list of the contest resource folder name; none without the package root, for a
// name that is no single folder name, or without a readable list.xml.
std::optional<core::ReadingList> ResourceReadingList(const PageRequest& request,
                                                     const std::string& folderName) {
  const std::string programFolder = request.engine().getProgramFolder();
  // The package root must exist before the resource's own folder is read; without it no list is
  // offered.
  if (!core::IsDirectory(core::UnitZipRoot(programFolder))) return std::nullopt;
  return core::ReadReadingList(core::ActivityResFolder(programFolder, folderName));
}

// The resource's title: the group name and the resource name in brackets.
std::string ResourceTitle(const FoundStageResource& resource) {
  // A group "A" and a resource "Poem" give "A [Poem]".
  return resource.groupName + " [" + resource.resName + "]";
}

// The query texts both inner reading frames hand on, and the grade switch.
void SetResourceQueryTexts(PageRequest& request) {
  // SHOW_ANIMAL follows the user's grade name; the other four hand on the address's texts
  // unchanged, not as parsed numbers.
  request.param("SHOW_ANIMAL") = ShowAnimal(request.engine().getCurUserGradeName());
  request.param("STAGE_ID") = request.queryText("stageId");
  request.param("ACTIVITY_ID") = request.queryText("activityId");
  request.param("RESGROUP_ID") = request.queryText("resGroupId");
  request.param("RES_ID") = request.queryText("resId");
}

// The first stage row of table for stageId; none without one.
std::optional<PageRow> FirstStageRow(const PageRequest& request, sql::Table& table, int stageId) {
  table.open(StageCondition(stageId));
  return request.firstRow(table);
}

// One UNIT_INFO row of MainTrainingVelkIfmPage.
tmpl::Row ResourceCells(const PageRequest& request, const StageResource& resource, bool needSubmit,
                        bool hasSubmit, const std::map<int, double>& fractions) {
  tmpl::Row cells;
  // A text id becomes -1; every negative id, from a text or a stored negative int, gets the second
  // fixed name in place of its own.
  const int unitId = resource.id ? *resource.id : -1;
  // An empty name is replaced by a fixed placeholder; names stay UTF-8 here and go through
  // request.text only when put into the cells.
  std::string name = resource.resName.empty() ? "[未命名]" : resource.resName;
  if (unitId < 0) name = "[同步训练]";
  cells["UNIT_ID"] = unitId;
  cells["UNIT_TYPE"] = kResourceUnitType;
  cells["UNIT_NAME"] = request.text(name);
  // UNIT_ZIPFILE keeps the whole address; only the download check below reduces it to a folder
  // name with ZipNameOf.
  cells["UNIT_ZIPFILE"] = request.text(resource.resPath);
  SetPictureCells(cells, "UNIT",
                  DescribeCachedPicture(PictureFolder::kContest, request.text(resource.resImg)));

  // A synchronised training has no package of its own, and a submitted group is not recorded
  // again: neither asks for a download.
  bool ready = unitId < 0 || hasSubmit;
  // Only a non-negative id of an unsubmitted group checks its package folder under the program
  // folder.
  if (!ready) {
    ready = core::IsPackageReady(core::ActivityResFolder(
        request.engine().getProgramFolder(), core::ZipNameOf(request.text(resource.resPath))));
  }
  cells["UNIT_ZIP_STATUS"] = ready ? "already_zipfile" : "none_zipfile";

  // UNIT_DISP_SCORE0 is set on every row, empty unless a score is shown; UNIT_DEFEN_STATUS is set
  // only when no score is shown.
  cells["UNIT_DISP_SCORE0"] = "";
  const auto fraction = fractions.find(unitId);
  // A score shows only while the group needs recordings, none is submitted yet and the resource's
  // id has a result; a fraction of 86.04 shows as "86.0".
  if (needSubmit && !hasSubmit && fraction != fractions.end()) {
    cells["UNIT_DISP_SCORE0"] = core::FormatString("%.1f", fraction->second);
  } else {
    cells["UNIT_DEFEN_STATUS"] = "none_defen";
  }
  return cells;
}

}  // namespace

FoundStageResource FindStageResource(PageRequest& request, int stageId, int resGroupId, int resId) {
  FoundStageResource found;
  // The stored text is empty when the stage table is missing or has no row for stageId;
  // ReadResGroupList then gives none and found keeps its defaults.
  const std::string stored = request.userValue(std::string(), [&](sql::Handle db) {
    sql::Table stages(db, "ovt_activitystageinfo", sql::kOvtActivityStageInfo);
    if (!stages.exists()) return std::string();
    const std::optional<PageRow> stage = FirstStageRow(request, stages, stageId);
    return stage ? stage->stored("resGroupList") : std::string();
  });
  const std::optional<ResGroups> groups = ReadResGroupList(stored);
  // FindResGroup only returns a group with both name and uploadAudio, so the two dereferences
  // below hold.
  const ResGroup* group = groups ? FindResGroup(*groups, resGroupId) : nullptr;
  if (!group) return found;
  found.groupName = request.text(*group->name);
  found.uploadAudio = *group->uploadAudio;
  for (const StageResource& resource : group->resList) {
    // A resource with a text id has no id and never equals resId; the break takes only the first
    // matching resource.
    if (resource.id != resId) continue;
    found.resName = request.text(resource.resName.empty() ? "[未命名]" : resource.resName);
    // A name that could lead out of the resources' folder names no package.
    const std::string folderName = core::ZipNameOf(request.text(resource.resPath));
    // Otherwise folderName stays empty while resName is still set.
    if (core::IsSingleName(folderName)) found.folderName = folderName;
    break;
  }
  return found;
}

std::string MainTrainingVelkPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int stageId = request.queryNumber("stageId");
  // A negative stage id returns an empty page without reading the database.
  if (stageId < 0) return "";  // the template file is read only by output()

  std::string stageTips;
  bool hasTraining = false;
  // Stays true unless groups were listed and none fit the grade, so only an open, admitted stage
  // whose groups all miss the user's grade reports no user group.
  bool hasUserGroup = true;
  // The grade code is computed once, outside the read; the empty code of an unknown grade admits
  // no group.
  const std::string gradeCode = GradeCode(request.engine().getCurUserGradeName());
  const DbRead read = request.readUser([&](sql::Handle db) {
    // A stage without contest row is closed.
    int status = 2;
    // With no contest row, status 2 fails the open check below, so nothing is listed.
    int activityType = 1;
    std::string cityIds;
    sql::Table contests(db, "ovt_activitylist", sql::kOvtActivityList);
    if (const std::optional<PageRow> contest = FirstStageRow(request, contests, stageId)) {
      status = contest->int32("status");
      activityType = contest->int32("activityType");
      cityIds = contest->stored("cityId");
    }
    std::string noneAreaTips;
    std::string storedGroups;
    sql::Table stages(db, "ovt_activitystageinfo", sql::kOvtActivityStageInfo);
    if (const std::optional<PageRow> stage = FirstStageRow(request, stages, stageId)) {
      stageTips = stage->text("areaTips");
      noneAreaTips = stage->text("noneAreaTips");
      storedGroups = stage->stored("resGroupList");
    }
    // Only activityType 0 with status 1 lists groups; any other stage keeps the areaTips text and
    // lists none.
    if (activityType != 0 || status != 1) return;
    // A city outside the contest swaps the tips for noneAreaTips and lists nothing, with
    // hasUserGroup left true.
    if (!CityAdmits(cityIds, UserCityId(request))) {
      stageTips = noneAreaTips;
      return;
    }
    const std::optional<ResGroups> groups = ReadResGroupList(storedGroups);
    // A resGroupList that is empty or does not parse leaves STAGE_RESGROUP unset and hasUserGroup
    // true.
    if (!groups) return;
    tmpl::Rows rows;
    for (const ResGroup& group : *groups) {
      if (!GroupAdmitsGrade(group, gradeCode)) continue;
      tmpl::Row cells;
      cells["RESGROUP_ID"] = group.id;
      // For stage 7 and group 4 the frame address is
      // "main_trainingVelk_ifm.tpl?stageId=7&groupId=4".
      cells["URL_IFM"] = "main_trainingVelk_ifm.tpl?stageId=" + std::to_string(stageId) +
                         "&groupId=" + std::to_string(group.id);
      rows.push_back(cells);
    }
    hasTraining = !rows.empty();
    hasUserGroup = hasTraining;
    request.param("STAGE_RESGROUP") = rows;
  });
  // A failed read renders nothing; a read that returned early still renders with the values
  // gathered so far.
  if (read == DbRead::kFailed) return "";
  request.param("HAS_TRAINING") = hasTraining;
  request.param("CUR_STAGE_ID") = stageId;
  request.param("HAS_USER_RESGROUP") = hasUserGroup;
  request.param("STAGE_TIPS") = stageTips;
  return request.output();
}

std::string MainTrainingVelkIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int stageId = request.queryNumber("stageId");
  const int groupId = request.queryNumber("groupId");
  int needSubmit = 0;
  int canSubmit = 0;
  int hasSubmit = 0;
  // Stays -1 when the stage has no contest row.
  int activityId = -1;
  int recId = 0;
  bool groupFound = false;
  std::string groupName;
  // A failed read keeps what was gathered before it.
  request.readUser([&](sql::Handle db) {
    sql::Table contests(db, "ovt_activitylist", sql::kOvtActivityList);
    if (const std::optional<PageRow> contest = FirstStageRow(request, contests, stageId)) {
      activityId = contest->int32("activityId");
    }
    sql::Table stages(db, "ovt_activitystageinfo", sql::kOvtActivityStageInfo);
    // Without the stage table UNIT_INFO is never set, and the defaults, including GROUP_NORESULT,
    // are output.
    if (!stages.exists()) return;
    const std::optional<PageRow> stage = FirstStageRow(request, stages, stageId);
    if (!stage) return;
    recId = stage->int32("_ID");
    const std::optional<ResGroups> groups = ReadResGroupList(stage->stored("resGroupList"));
    const ResGroup* group = groups ? FindResGroup(*groups, groupId) : nullptr;
    if (group) {
      groupFound = true;
      groupName = request.text(*group->name);
      // needSubmit is 1 only for a positive uploadAudio; 0 or a negative value leaves the results
      // unread.
      needSubmit = *group->uploadAudio > 0 ? 1 : 0;
    }

    // The first recording of a resource is the one shown.
    std::map<int, double> fractions;
    sql::Table results(db, "ovt_resultlist", sql::kOvtResultList);
    if (needSubmit == 1 && results.exists()) {
      // Widened to 64 bits so minus INT_MIN does not overflow; stage 12 and group 3 give "objId ==
      // -12 AND type == 3".
      results.open("objId == " + std::to_string(-int64_t{stageId}) +
                   " AND type == " + std::to_string(groupId));
      for (const PageRow& row : request.rows(results)) {
        // actionType is matched against resource ids in ResourceCells; emplace leaves any later
        // row of the same id unused.
        fractions.emplace(row.int32("actionType"), row.real("fraction"));
        // Any result row makes the group submittable; any ready row marks it submitted, which
        // hides every score and every download request.
        canSubmit = 1;
        if (row.flag("isReady")) hasSubmit = 1;
      }
    }

    tmpl::Rows rows;
    // Every resource of the group gets a row, including those with a text id.
    if (group) {
      for (const StageResource& resource : group->resList) {
        rows.push_back(
            ResourceCells(request, resource, needSubmit == 1, hasSubmit == 1, fractions));
      }
    }
    request.param("UNIT_INFO") = rows;
  });
  request.param("REC_ID") = recId;
  request.param("NEED_SUBMIT") = needSubmit;
  request.param("CAN_SUBMIT") = canSubmit;
  request.param("HAS_SUBMIT") = hasSubmit;
  request.param("STAGE_ID") = stageId;
  request.param("ACTIVITY_ID") = activityId;
  request.param("RESGROUP_ID") = groupId;
  request.param("RESGROUP_NAME") = groupName;
  if (!groupFound) request.param("GROUP_NORESULT") = "noresult";
  return request.output();
}

// Hands the address's texts on to the outer reading frame unchanged and adds the playlist
// settings; no contest table is read.
std::string VelkReadingPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  request.param("STAGE_ID") = request.queryText("stageId");
  request.param("ACTIVITY_ID") = request.queryText("activityId");
  request.param("RESGROUP_ID") = request.queryText("resGroupId");
  request.param("RES_ID") = request.queryText("resId");
  SetPlaylistInfo(request);
  return request.output();
}

// Like VelkReadingPage, with the file and clause ids added and without playlist settings.
std::string VelkReadingLevel2Page::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  request.param("FILE_ID") = request.queryText("fileId");
  request.param("CLAUSE_ID") = request.queryText("cId");
  request.param("STAGE_ID") = request.queryText("stageId");
  request.param("ACTIVITY_ID") = request.queryText("activityId");
  request.param("RESGROUP_ID") = request.queryText("resGroupId");
  request.param("RES_ID") = request.queryText("resId");
  return request.output();
}

std::string VelkReadingIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  SetResourceQueryTexts(request);
  // The numbers serve the lookups, while SetResourceQueryTexts has already passed the raw texts
  // on.
  const int stageId = request.queryNumber("stageId");
  const int activityId = request.queryNumber("activityId");
  const int resGroupId = request.queryNumber("resGroupId");
  const int resId = request.queryNumber("resId");
  // This page offers no way to another resource.
  request.param("PRE_GO_HIDDEN") = "go_hidden";
  request.param("PRE_GO_UNITID") = 0;
  request.param("NEXT_GO_HIDDEN") = "go_hidden";
  request.param("NEXT_GO_UNITID") = 0;

  // The raw text is used so that JoinedCondition can refuse anything that is not a decimal number.
  const std::string stageIdText = request.queryText("stageId");
  request.param("IS_JOINED") = request.userValue(false, [&](sql::Handle db) {
    sql::Table contests(db, "ovt_activitylist", sql::kOvtActivityList);
    contests.open(JoinedCondition(stageIdText));
    const std::optional<PageRow> contest = request.firstRow(contests);
    // False when no contest row matches the condition.
    return contest && contest->flag("isJoined");
  });

  const FoundStageResource resource = FindStageResource(request, stageId, resGroupId, resId);
  std::optional<StoredResult> result;
  // A contest result is kept under minus the stage id, which INT_MIN has not.
  if (resource.uploadAudio > 0 && stageId != INT_MIN) {
    result = FindStoredResult(request, -stageId, activityId, resGroupId, resId);
  }
  request.param("RESULT_SCORE") = result ? result->fraction : 0.0;
  request.param("RESULT_UUID") = result ? result->resultUuid : std::string();
  // The upload answer follows uploadAudio alone; with no group found it is 0, giving "N".
  request.param("OBJ_UNIT_SENDWAV") = resource.uploadAudio > 0 ? "Y" : "N";
  request.param("DISP_TITLE") = "";
  request.param("LIST_XMLDATA") = "{}";
  request.param("RECORD_TIME") = kMinRecordTime;
  // Empty when the group, the resource or a single folder name was not found.
  request.param("FILE_ID") = resource.folderName;

  const std::optional<core::ReadingList> list = ResourceReadingList(request, resource.folderName);
  // Without a readable list the page keeps the defaults above: no title, an empty list object and
  // the minimum record time.
  if (!list) return request.output();
  request.param("DISP_TITLE") = ResourceTitle(resource);
  // Clauses come from the resource folder with its media prefix, their record times stretched by
  // kReadingRecordFactor, with resId passed along.
  const ReadingClauseList clauses = ListReadingClauses(
      request, core::ActivityResFolder(request.engine().getProgramFolder(), resource.folderName),
      core::ActivityResMediaPrefix(request.utf8(resource.folderName)), *list, resId,
      kReadingRecordFactor);
  request.param("LIST_XMLDATA") = clauses.listData;
  request.param("RECORD_TIME") = clauses.recordTime;
  request.param("CLAUSE_INFO") = clauses.rows;
  return request.output();
}

std::string VelkReadingLevel2IfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  SetResourceQueryTexts(request);
  // The resource is looked up for its names only: the folder is the one the address names.
  const FoundStageResource resource =
      FindStageResource(request, request.queryNumber("stageId"), request.queryNumber("resGroupId"),
                        request.queryNumber("resId"));
  const std::string fileId = request.queryText("fileId");
  request.param("FILE_ID") = fileId;
  request.param("CLAUSE_ID") = request.queryText("cId");
  request.param("PRE_GO_HIDDEN") = "go_hidden";
  request.param("PRE_GO_CLAUSEID") = -1;
  request.param("NEXT_GO_HIDDEN") = "go_hidden";
  request.param("NEXT_GO_CLAUSEID") = -1;
  request.param("RECORD_TIME") = kMinRecordTime;
  request.param("DISP_TITLE") = "";

  // fileId goes in as the address gave it; a name that is no single folder name reads no list.
  const std::optional<core::ReadingList> list = ResourceReadingList(request, fileId);
  if (!list) return request.output();
  request.param("DISP_TITLE") = ResourceTitle(resource);
  // The clause picked by cId is read from the same folder and media prefix as the list;
  // SetReadingClauseChoice then fills the clause parameters from it and the list.
  const ReadingClauseChoice clause = ChooseReadingClause(
      request, core::ActivityResFolder(request.engine().getProgramFolder(), fileId),
      core::ActivityResMediaPrefix(request.utf8(fileId)), *list, request.queryNumber("cId"));
  SetReadingClauseChoice(request, clause, *list);
  return request.output();
}

}  // namespace pages
