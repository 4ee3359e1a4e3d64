#include "pages/training/book_chooser_pages.h"

#include "core/grades.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"
#include "pages/training/book_lists.h"

namespace pages {
namespace {

// The picture a book without one shows, from the web application's own images.
constexpr char kDefaultBookPicture[] = "images/jiaocai1.jpg";

// The inner frame of the books that where (UTF-8) selects (RenderBookList), each with its
// picture address as stored.
std::string RenderBookFrame(PageRequest& request, const BookList& books, const std::string& where) {
  return RenderBookList(request, books, where, [](const PageRow& book, tmpl::Row& row) {
    row["BOOK_NAME"] = book.text("bookName");
    const std::string picture = book.text("picurl");
    row["BOOK_PICURL"] = picture.empty() ? std::string(kDefaultBookPicture) : picture;
  });
}

// A textbook frame: the books of the query's grade code.
std::string RenderGradeFrame(const PageModel& page, const std::string& query,
                             OfferedBooks offered) {
  PageRequest request(page, query);
  const std::string gradeName =
      request.ansiText(core::GradeName(core::GradeOfCode(request.queryText("grade"))));
  return RenderBookFrame(request, {kTextbookCatalogue, offered},
                         GradeBooksCondition(request, gradeName));
}

}  // namespace

std::string PopSelectBookPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  return request.output();
}

std::string PopSelectBookIfmPage::render(const std::string& query) {
  return RenderGradeFrame(*this, query, OfferedBooks::kAll);
}

std::string PopSelectBookExtIfmPage::render(const std::string& query) {
  return RenderGradeFrame(*this, query, OfferedBooks::kWordExercise);
}

std::string PopSelectBookPhonicsIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return RenderBookFrame(request, {kPhonicsCatalogue, OfferedBooks::kAll}, "isDel <> 1");
}

}  // namespace pages
