#pragma once
// The course catalogues as the phonics and phonetic-symbol pages read them: a book's row of
// ovt_phonicscatalog or ovt_phoneticcatalog (both shaped like ovt_bookcatalog) with its lessons
// and their units, taken from the stored "lessonList". Used inside one page rendering, on its
// thread.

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
  int bookId = 0;
  std::string bookName;
  std::string picurl;
  std::vector<PhonicsLesson> lessons;  // in the stored order
};

// The row of bookId that is not deleted ("bookId == N AND isDel <> 1"), with its lessons; none
// when there is no such row. A "lessonList" that is no JSON array gives no lessons; a lesson
// without an integer "lessonId" and a string "lessonNo", and a unit without its five members of
// their types, are passed over. Throws sql::Exception.
std::optional<PhonicsBook> ReadPhonicsBook(const PageRequest& request, sql::Handle db, int bookId);

// The two courses whose catalogues share that shape.
enum class CourseCatalogue {
  kPhonics,   // ovt_phonicscatalog
  kPhonetic,  // ovt_phoneticcatalog
};

// The first row the catalogue loads with condition (an SQL condition of numbers only, such as
// "isDel <> 1"), read as ReadPhonicsBook reads its row; none when it loads no row. Throws
// sql::Exception.
std::optional<PhonicsBook> ReadCourseBook(const PageRequest& request, sql::Handle db,
                                          CourseCatalogue catalogue, const std::string& condition);

}  // namespace pages
