#include "pages/training/book_offers.h"

#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/page_request.h"

namespace pages {

const BookCatalogue kTextbookCatalogue = {"ovt_bookcatalog", sql::kOvtBookCatalog};

std::string GradeBooksCondition(const PageRequest& request, const std::string& gradeName) {
  // A grade name comes from the login reply: as a literal, a quote in it cannot end the text.
  return "gradeName == " + sql::SqlTextLiteral(request.utf8(gradeName)) + " AND isDel <> 1";
}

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

bool BookOffer::offers(int bookId) const { return all_ || ids_.count(bookId) > 0; }

}  // namespace pages
