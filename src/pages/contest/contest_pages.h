#pragma once
// The contest home: the lists of current and past contest stages, the user's own city first,
// and the detail of one stage with its two action links. Made by CreatePageModel; each renders
// once on the thread that asked and answers "" when a database read fails.

#include <string>

#include "db/database.h"
#include "pages/base/page_model.h"

namespace pages {

class PageRequest;

// "content_contestlist.tpl": STAGE_INFO (the stages of ovt_activitylist for the query's
// belongType, set only while a user is logged in), BELONG_TYPE and CUR_STAGE_ID (the first
// listed stage, -1 for none).
class ContentContestListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;

  // Whether the current user may join the stage: an open contest (status 1) of the kind joined
  // from the list (activityType 0), open to the user's city (cityIds as stored, CityAdmits),
  // with a resource group of ovt_activitystageinfo meant for the user's grade. Reads the
  // stage's row first, whatever the answer: throws sql::Exception (a missing table too).
  static bool couldJoinStage(const PageRequest& request, sql::Handle db, int stageId, int status,
                             const std::string& cityIds, int activityType);
};

// "content_contestlist_history.tpl": STAGE_INFO (the stages of ovt_activityhistorylist that
// ended in the query's filterYear, or this year, latest first), FILTER_YEAR, BELONG_TYPE and
// CUR_STAGE_ID.
class ContentContestListHistoryPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "content_contestdetail.tpl": the query's stageId of ovt_activitylist with its status, and
// the action links of ovt_activitystageinfo. "" for a negative stageId.
class ContentContestDetailPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "content_contestdetail_history.tpl": the same for a stage of ovt_activityhistorylist,
// without its status.
class ContentContestDetailHistoryPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
