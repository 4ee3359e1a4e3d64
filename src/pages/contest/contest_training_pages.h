#pragma once
// The training area of a contest stage: which resource groups the user may train in, the
// resources of one group with their scores, and the reading of a resource, whole or clause by
// clause. Made by CreatePageModel; each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

class PageRequest;

// A resource of a stage as the contest reading pages name it. Texts in the page's encoding.
struct FoundStageResource {
  std::string groupName;   // the group's "name"; "" without the group
  int uploadAudio = 0;     // the group's "uploadAudio"; 0 without the group
  std::string resName;     // "resName", "[未命名]" when empty; "" without the resource
  std::string folderName;  // its package folder (ZipNameOf "resPath"); "" without the resource
                           // and when that is no single folder name
};

// The resource resId of group resGroupId of the stage's resGroupList (the first row of the
// user's ovt_activitystageinfo "stageId ==<stageId>", when the table exists). Only the first
// group with the id (FindResGroup) is looked at, and only resources with an int id match.
// Everything stays empty when nobody is logged in, a read fails, or there is no such stage or
// group.
FoundStageResource FindStageResource(PageRequest& request, int stageId, int resGroupId, int resId);

// "main_trainingVelk.tpl": the groups of the query's stage meant for the user's grade
// (STAGE_RESGROUP), while the contest is open to the user's city. "" for a negative stageId and
// when a read fails.
class MainTrainingVelkPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_trainingVelk_ifm.tpl": the resources of the query's group (UNIT_INFO) with their
// package status and, while the group's recordings are to be submitted and are not yet, their
// scores. A failed read renders what was gathered before it.
class MainTrainingVelkIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "velkreading.tpl", "pop_velkreading.tpl": the frame of a resource's reading, with the user's
// playlists.
class VelkReadingPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "velkreading_ifm.tpl", "pop_velkreading_ifm.tpl": a resource read clause by clause, whether
// the user joined the stage and the stored result of a group whose recordings are submitted.
// Renders with its defaults when nobody is logged in, a read fails or the package is missing.
class VelkReadingIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "velkreading_level2.tpl", "pop_velkreading_level2.tpl": the frame of one clause. Reads
// nothing.
class VelkReadingLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "velkreading_level2_ifm.tpl", "pop_velkreading_level2_ifm.tpl": one clause ("cId") of the
// resource folder "fileId" with the clauses before and after it.
class VelkReadingLevel2IfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
