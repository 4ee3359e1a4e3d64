#include "pages/training/book_lists.h"

#include <optional>
#include <set>

#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// The ids of the books a list offers, read once per rendering before the books are listed.
class BookOffer {
 public:
  // The offer of kind; none when the word-exercise catalogue could not be read.
  static std::optional<BookOffer> read(PageRequest& request, OfferedBooks kind);

  bool offers(int bookId) const { return all_ || ids_.count(bookId) > 0; }

 private:
  explicit BookOffer(bool all) : all_(all) {}

  bool all_;
  std::set<int> ids_;
};

std::optional<BookOffer> BookOffer::read(PageRequest& request, OfferedBooks kind) {
  BookOffer offer(kind == OfferedBooks::kAll);
  const auto take = [&](sql::Table& table) {
    for (const PageRow& row : request.rows(table)) offer.ids_.insert(row.int32("bookId"));
  };
  switch (kind) {
    case OfferedBooks::kAll:
      break;
    case OfferedBooks::kWordExercise: {
      const DbRead read = request.readSystem([&](sql::Handle db) {
        sql::Table books(db, "ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog);
        books.open();
        take(books);
      });
      if (read != DbRead::kDone) return std::nullopt;
      break;
    }
    case OfferedBooks::kExercise:
      // A failed read offers no book and does not fail the page: the list is only a filter.
      request.readUser([&](sql::Handle db) {
        sql::Table exercises(db, "ovt_bookexercise", sql::kOvtBookExercise);
        exercises.open(" isDel <> 1 ");
        take(exercises);
      });
      break;
  }
  return offer;
}

}  // namespace

const BookCatalogue kTextbookCatalogue = {"ovt_bookcatalog", sql::kOvtBookCatalog};
const BookCatalogue kPhonicsCatalogue = {"ovt_phonicscatalog", sql::kOvtPhonicsCatalog};

std::string GradeBooksCondition(const PageRequest& request, const std::string& gradeName) {
  // A grade name comes from the login reply: as a literal, a quote in it cannot end the text.
  return "gradeName == " + sql::SqlTextLiteral(request.utf8(gradeName)) + " AND isDel <> 1";
}

std::string RenderBookList(PageRequest& request, const BookList& list, const std::string& where,
                           const std::function<void(const PageRow& book, tmpl::Row& row)>& cells) {
  const std::optional<BookOffer> offer = BookOffer::read(request, list.offered);
  if (!offer) return "";
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table books(db, list.catalogue.table, list.catalogue.definition);
    books.open(where);
    tmpl::Rows rows;
    for (const PageRow& book : request.rows(books)) {
      const int bookId = book.int32("bookId");
      if (!offer->offers(bookId)) continue;
      tmpl::Row row;
      row["BOOK_ID"] = bookId;
      cells(book, row);
      rows.push_back(row);
    }
    request.param("BOOK_INFO") = rows;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

}  // namespace pages
