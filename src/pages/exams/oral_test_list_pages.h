#pragma once
// The oral-test parts A, B and C (units of ovt_partabccatalog of unit type 4, 5 and 6): each
// part's frame with its three senior-grade tabs, each part's unit list, and the list of the
// units that suit the logged-in user's grade and area. ANSI pages; none reads its query. Made by
// CreatePageModel on the rendering thread, used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// The three parts; the unit type of each is its unit type in ovt_partabccatalog.
enum class OralTestPart { kA, kB, kC };

// A part's unit list: every unit of the part that is not deleted, VAR_GRADE "" and UNIT_INFO.
// Answers "" when the catalogue cannot be read.
class PartListPage : public PageModel {
 public:
  std::string render(const std::string& query) override;

 protected:
  PartListPage(const std::string& templatePath, OralTestPart part)
      : PageModel(templatePath), part_(part) {}

 private:
  const OralTestPart part_;
};

// "partA_list.tpl".
class PartAListPage : public PartListPage {
 public:
  explicit PartAListPage(const std::string& templatePath)
      : PartListPage(templatePath, OralTestPart::kA) {}
};
// "partB_list.tpl".
class PartBListPage : public PartListPage {
 public:
  explicit PartBListPage(const std::string& templatePath)
      : PartListPage(templatePath, OralTestPart::kB) {}
};
// "partC_list.tpl".
class PartCListPage : public PartListPage {
 public:
  explicit PartCListPage(const std::string& templatePath)
      : PartListPage(templatePath, OralTestPart::kC) {}
};

// A part's frame: the tabs 高一, 高二 and 高三 (TD_STYLE_G10.., TD_CLASS_G10..) shown for the
// grades the part has units of, and ID_GRADE_ACTIVED. All three are shown, 高一 active, when
// the part has no unit of those grades or nobody is logged in; "" when the catalogue cannot be
// read.
class RightPartPage : public PageModel {
 public:
  std::string render(const std::string& query) override;

 protected:
  RightPartPage(const std::string& templatePath, OralTestPart part)
      : PageModel(templatePath), part_(part) {}

 private:
  const OralTestPart part_;
};

// "right_partA.tpl".
class RightPartAPage : public RightPartPage {
 public:
  explicit RightPartAPage(const std::string& templatePath)
      : RightPartPage(templatePath, OralTestPart::kA) {}
};
// "right_partB.tpl".
class RightPartBPage : public RightPartPage {
 public:
  explicit RightPartBPage(const std::string& templatePath)
      : RightPartPage(templatePath, OralTestPart::kB) {}
};
// "right_partC.tpl".
class RightPartCPage : public RightPartPage {
 public:
  explicit RightPartCPage(const std::string& templatePath)
      : RightPartPage(templatePath, OralTestPart::kC) {}
};

// "oraltest_list.tpl": UNIT_INFO with the units of the user's grade: Part C for a senior grade,
// Part B of the user's area for grades 7 to 9, Part A of the area for any other grade; Part C
// when the area has none of its part. Sets nothing when nobody is logged in; "" when the
// catalogue cannot be read.
class OralTestListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
