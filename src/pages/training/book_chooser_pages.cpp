#include "pages/training/book_chooser_pages.h"

#include "core/grades.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"
#include "pages/training/book_offers.h"

namespace pages {
namespace {

// The picture a book without one shows, from the web application's own images.
constexpr char kDefaultBookPicture[] = "images/jiaocai1.jpg";

// What an inner frame lists: the books of one catalogue that the page's condition selects and
// its offer holds.
struct BookFrame {
  BookCatalogue catalogue;
  OfferedBooks offered;
};

// Fills BOOK_INFO with the frame's books that where (UTF-8) selects, each with its picture
// address as stored, and answers the page; the empty text when a read the frame depends on
// fails. BOOK_INFO stays unset when nobody is logged in.
std::string RenderBookFrame(PageRequest& request, const BookFrame& frame,
                            const std::string& where) {
  const std::optional<BookOffer> offer = BookOffer::read(request, frame.offered);
  if (!offer) return "";
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table books(db, frame.catalogue.table, frame.catalogue.definition);
    books.open(where);
    tmpl::Rows rows;
    for (const PageRow& book : request.rows(books)) {
      const int bookId = book.int32("bookId");
      if (!offer->offers(bookId)) continue;
      tmpl::Row row;
      row["BOOK_ID"] = bookId;
      row["BOOK_NAME"] = book.text("bookName");
      const std::string picture = book.text("picurl");
      row["BOOK_PICURL"] = picture.empty() ? std::string(kDefaultBookPicture) : picture;
      rows.push_back(row);
    }
    request.param("BOOK_INFO") = rows;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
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

}  // namespace pages
