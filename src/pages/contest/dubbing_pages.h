#pragma once
// The film dubbing pages: the list of films to dub by school stage, the lists of shared
// dubbings (everybody's, a page at a time, and the user's own), and the three player pages of
// one film or one finished dubbing. Dubbing films are units of type 13. Made by
// CreatePageModel; each renders once on the thread that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "dub_list.tpl": the films of ovt_filmtrackcatalog in four loops by school stage,
// UNIT_INFO_1_3, UNIT_INFO_4_6, UNIT_INFO_7_9 and UNIT_INFO_10_12, with cover, package address
// and status; a cached cover counts when the file exists. No loop without a user; "" on a
// database error.
class DubListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "dubshare_list.tpl": everybody's shared dubbings, page pageNo (from 0) of pageNum rows,
// of film refUnitId or of all films, with the film filter OPTION_INFO. Tracks whose film is
// not in the catalogue or whose audio is neither a web address nor downloaded are left out
// and lower RECORD_COUNT. Only REF_UNITID without a user; "" on a database error.
class DubShareListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "my_dubshare_list.tpl": the current user's own dubbings, all of them, as DubShareListPage
// lists a page (REC_ID in place of UNIT_ID_PSEUDO, no IS_ME_SHARE, RECORD_COUNT the number
// selected).
class MyDubShareListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_dubbing.tpl", "dub_detail.tpl": the outer dubbing page of one film: the user's name and
// the query texts caller, unitId and unitType.
class PopDubbingPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_dubbing_ifm.tpl", "dub_detail_ifm.tpl": the film's media and first dubbing line from
// its package's list.xml, and RECORD_TIME, the background audio's length in seconds (3 when
// there is none).
class PopDubbingIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_dubbing_watch.tpl", "dubshare_play.tpl": the player of a finished dubbing: caller,
// mp4File and the Base64 title decoded.
class PopDubbingWatchPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
