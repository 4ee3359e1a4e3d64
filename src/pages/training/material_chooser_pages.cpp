#include "pages/training/material_chooser_pages.h"

#include "core/grades.h"
#include "core/running_engine.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"
#include "pages/training/book_lists.h"

namespace pages {
namespace {

// What a material panel lists, and how: each book with its cover from one picture folder.
struct MaterialPanel {
  BookList books;
  bool gradeCell;  // each row carries the book's GRADE_NAME
  PictureFolder covers;
};

// The grade tabs: a school stage and its grades, by their grade numbers (core/grades.h).
struct SchoolStage {
  int stageId;
  int firstGrade;
  int grades;
};
constexpr SchoolStage kSchoolStages[] = {{3, 1, 6}, {2, 7, 3}, {1, 10, 3}};

// The grade name (ANSI) that the tab of stageId and gradeId selects; stage and grade both 0
// are the first tab. A pair outside the tabs selects userGradeName.
std::string GradeTabName(int stageId, int gradeId, const std::string& userGradeName) {
  if (stageId == 0 && gradeId == 0) {
    stageId = kSchoolStages[0].stageId;
    gradeId = 1;
  }
  for (const SchoolStage& stage : kSchoolStages) {
    if (stage.stageId == stageId && gradeId >= 1 && gradeId <= stage.grades) {
      return core::GradeName(stage.firstGrade + gradeId - 1);
    }
  }
  return userGradeName;
}

// The panel of the books that where (UTF-8) selects (RenderBookList).
std::string RenderMaterialPanel(PageRequest& request, const MaterialPanel& panel,
                                const std::string& where) {
  return RenderBookList(request, panel.books, where, [&](const PageRow& book, tmpl::Row& row) {
    row["BOOK_NAME"] = book.text("bookName");
    if (panel.gradeCell) row["GRADE_NAME"] = book.text("gradeName");
    SetPictureCells(row, "BOOK", DescribeCachedPicture(panel.covers, book.text("picurl")));
  });
}

// A textbook panel: the books of the grade tab the query selects.
std::string RenderTextbookPanel(const PageModel& page, const std::string& query,
                                OfferedBooks offered, PictureFolder covers) {
  PageRequest request(page, query);
  const std::string gradeName =
      request.ansiText(GradeTabName(request.queryNumber("stageId"), request.queryNumber("gradeId"),
                                    request.engine().getCurUserGradeName()));
  // Without a grade every book not deleted is listed.
  const std::string where =
      gradeName.empty() ? "isDel <> 1" : GradeBooksCondition(request, gradeName);
  return RenderMaterialPanel(request, {{kTextbookCatalogue, offered}, true, covers}, where);
}

}  // namespace

std::string RightSelectMaterialPage::render(const std::string& query) {
  return RenderTextbookPanel(*this, query, OfferedBooks::kAll, PictureFolder::kBook);
}

std::string RightSelectMaterialExtPage::render(const std::string& query) {
  return RenderTextbookPanel(*this, query, OfferedBooks::kWordExercise, PictureFolder::kBookExt);
}

std::string RightSelectMaterialExercisePage::render(const std::string& query) {
  return RenderTextbookPanel(*this, query, OfferedBooks::kExercise, PictureFolder::kBook);
}

std::string RightSelectMaterialPhonicsPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return RenderMaterialPanel(
      request, {{kPhonicsCatalogue, OfferedBooks::kAll}, false, PictureFolder::kPhonics},
      "isDel <> 1");
}

}  // namespace pages
