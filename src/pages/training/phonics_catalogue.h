#pragma once
// The phonics catalogue as the phonics pages read it: a book's row of ovt_phonicscatalog with
// its lessons and their units, taken from the stored "lessonList". Used inside one page
// rendering, on its thread.

#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace pages {

class PageRequest;

// A unit of a phonics lesson; texts in the page's encoding.
struct PhonicsUnit {
  int unitId = 0;
  int unitType = 0;
  std::string unitName;
  std::string picurl;   // may be empty
  std::string zipFile;  // the package's path on the resource server
};

// A lesson of a phonics book; texts in the page's encoding.
struct PhonicsLesson {
  int lessonId = 0;
  std::string lessonNo;
  std::optional<std::string> lessonName;  // none when the lesson carries no name
  std::vector<PhonicsUnit> units;         // those with all five members of their types
};

// A book's row of ovt_phonicscatalog; texts in the page's encoding.
struct PhonicsBook {
  std::string bookName;
  std::string picurl;
  std::vector<PhonicsLesson> lessons;  // in the stored order
};

// The row of bookId that is not deleted ("bookId == N AND isDel <> 1"), with its lessons; none
// when there is no such row. A "lessonList" that is no JSON array gives no lessons; a lesson
// without an integer "lessonId" and a string "lessonNo", and a unit without its five members of
// their types, are passed over. Throws sql::Exception.
std::optional<PhonicsBook> ReadPhonicsBook(const PageRequest& request, sql::Handle db,
                                           int bookId);

}  // namespace pages
