#pragma once
// What the book choosers (the material panels and the book pop-ups) share: the list BOOK_INFO
// of the books of one catalogue that a condition selects and a filter offers. Used inside one
// page rendering, on its thread.

#include <functional>
#include <string>

#include "db/field.h"

namespace tmpl {
class Row;
}  // namespace tmpl

namespace pages {

class PageRequest;
class PageRow;

// A catalogue of books in the user database that a chooser lists.
struct BookCatalogue {
  const char* table;
  sql::TableDefinition definition;
};

// ovt_bookcatalog, the textbooks.
extern const BookCatalogue kTextbookCatalogue;
// ovt_phonicscatalog, the phonics books.
extern const BookCatalogue kPhonicsCatalogue;

// Which books of its catalogue a chooser offers.
enum class OfferedBooks {
  kAll,           // every book its condition selects
  kWordExercise,  // those whose id stands in the system database's ovt_wordExBookCatalog
  kExercise,      // those whose id stands, not deleted, in the user database's ovt_bookexercise
};

// What a chooser lists: the books of catalogue that its condition selects and offered holds.
struct BookList {
  BookCatalogue catalogue;
  OfferedBooks offered;
};

// The condition, in UTF-8, on the books of gradeName (in the page's encoding) that are not
// deleted: "gradeName == '<name>' AND isDel <> 1", the name written as an SQL text literal.
// An empty name selects the books whose grade name is empty.
std::string GradeBooksCondition(const PageRequest& request, const std::string& gradeName);

// Sets BOOK_INFO to one row per book of list that where (UTF-8) selects, in the order the
// database returns them: BOOK_ID, then the cells that cells writes. Answers the page's output;
// the empty text when the word-exercise catalogue of kWordExercise (the system database not
// open included) or the books could not be read. BOOK_INFO stays unset when nobody is logged
// in. kExercise takes the exercise list as far as it can be read: nobody logged in, or a failed
// read, offers no book.
std::string RenderBookList(PageRequest& request, const BookList& list, const std::string& where,
                           const std::function<void(const PageRow& book, tmpl::Row& row)>& cells);

}  // namespace pages
