#pragma once
// What the book choosers (the material panels and the book pop-ups) share: the catalogue they
// list, the grade condition on it, and which of its books they offer. Used inside one page
// rendering, on its thread.

#include <optional>
#include <set>
#include <string>

#include "db/field.h"

namespace pages {

class PageRequest;

// A catalogue of books in the user database that a chooser lists.
struct BookCatalogue {
  const char* table;
  sql::TableDefinition definition;
};

// ovt_bookcatalog, the textbooks.
extern const BookCatalogue kTextbookCatalogue;

// The condition, in UTF-8, on the books of gradeName (in the page's encoding) that are not
// deleted: "gradeName == '<name>' AND isDel <> 1", the name written as an SQL text literal.
// An empty name selects the books whose grade name is empty.
std::string GradeBooksCondition(const PageRequest& request, const std::string& gradeName);

// Which books of its catalogue a chooser offers.
enum class OfferedBooks {
  kAll,           // every book its condition selects
  kWordExercise,  // those whose id stands in the system database's ovt_wordExBookCatalog
  kExercise,      // those whose id stands, not deleted, in the user database's ovt_bookexercise
};

// The ids of the books a chooser offers, read once per rendering before the books are listed.
class BookOffer {
 public:
  // The offer of kind. None when the page must answer the empty text: the word-exercise
  // catalogue could not be read (the system database not open, or a statement failed). The
  // exercise list is taken as far as it can be read: nobody logged in, or a failed read,
  // offers no book.
  static std::optional<BookOffer> read(PageRequest& request, OfferedBooks kind);

  bool offers(int bookId) const;

 private:
  explicit BookOffer(bool all) : all_(all) {}

  bool all_;
  std::set<int> ids_;
};

}  // namespace pages
