#include "pages/training/phonics_pages.h"

#include <optional>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/tmpl/template.h"
#include "pages/training/phonics_catalogue.h"

namespace pages {
namespace {

// The lessons three to a row. One row is reused from lesson to lesson, so the positions that
// a short last row leaves unfilled still hold the previous row's lessons; HAS_ROW_2 and
// HAS_ROW_3 tell the template which positions are filled. Lessons without a name are passed
// over.
tmpl::Rows LessonRows(const std::vector<PhonicsLesson>& lessons) {
  std::vector<const PhonicsLesson*> named;
  for (const PhonicsLesson& lesson : lessons) {
    if (lesson.lessonName) named.push_back(&lesson);
  }
  tmpl::Rows rows;
  tmpl::Row row;
  for (size_t i = 0; i < named.size(); ++i) {
    const size_t position = i % 3 + 1;
    const std::string n = std::to_string(position);
    row["LESSON_ID_" + n] = named[i]->lessonId;
    row["LESSON_NO_" + n] = named[i]->lessonNo;
    row["LESSON_NAME_" + n] = *named[i]->lessonName;
    if (position == 1) {
      row["HAS_ROW_2"] = false;
      row["HAS_ROW_3"] = false;
    } else {
      row["HAS_ROW_" + n] = true;
    }
    if (position == 3 || i + 1 == named.size()) rows.push_back(row);
  }
  return rows;
}

// The unit lists of the lesson frame: UNIT_INFO_A to UNIT_INFO_D hold the units of the types
// 14 to 17.
constexpr int kFirstListedUnitType = 14;
constexpr int kListedUnitTypes = 4;

tmpl::Row UnitRow(const PhonicsUnit& unit) {
  tmpl::Row row;
  row["UNIT_ID"] = unit.unitId;
  row["UNIT_TYPE"] = unit.unitType;
  row["UNIT_NAME"] = unit.unitName;
  row["UNIT_PIC"] = unit.picurl.empty()
                        ? "images/muban_shu" + std::to_string(unit.unitType) + ".jpg"
                        : unit.picurl;
  row["UNIT_ZIPFILE"] = PackageDownloadAddress(unit.zipFile);
  row["UNIT_ZIP_STATUS"] = ZipFileStatus(unit.unitType, unit.unitId);
  return row;
}

}  // namespace

std::string MainPhonicsPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int bookId = request.engine().getUserCurBookPhonics();
  request.param("BOOK_ID") = bookId;
  request.param("BOOK_HAS_PIC") = false;
  request.param("BOOK_IMG_LOCAL") = "";
  request.param("BOOK_IMG_WEB") = "";
  tmpl::Rows lessons;
  const DbRead read = request.readUser([&](sql::Handle db) {
    if (bookId <= 0) return;
    const std::optional<PhonicsBook> book = ReadPhonicsBook(request, db, bookId);
    if (!book) return;
    request.param("BOOK_NAME") = book->bookName;
    if (!book->picurl.empty()) {
      const CachedPicture cover = DescribeCachedPicture(PictureFolder::kPhonics, book->picurl);
      request.param("BOOK_HAS_PIC") = cover.hasPic;
      request.param("BOOK_IMG_LOCAL") = cover.local;
      request.param("BOOK_IMG_WEB") = cover.web;
    }
    lessons = LessonRows(book->lessons);
  });
  if (read == DbRead::kFailed) return "";
  request.param("LESSON_INFO") = lessons;
  return request.output();
}

std::string MainPhonicsIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const DbRead read = request.readUser([&](sql::Handle db) {
    const int bookId = request.queryNumber("bookId");
    int selected = request.queryNumber("lessonId");
    request.param("BOOK_ID") = bookId;
    request.param("LESSON_ID") = selected;
    tmpl::Rows lists[kListedUnitTypes];
    const std::optional<PhonicsBook> book =
        bookId > 0 ? ReadPhonicsBook(request, db, bookId) : std::nullopt;
    if (book) {
      // Lesson 0 selects the first lesson; every lesson with the selected id adds its units.
      for (const PhonicsLesson& lesson : book->lessons) {
        if (selected == 0) {
          selected = lesson.lessonId;
        } else if (lesson.lessonId != selected) {
          continue;
        }
        request.param("LESSON_NO") = lesson.lessonNo;
        request.param("LESSON_ID") = lesson.lessonId;
        for (const PhonicsUnit& unit : lesson.units) {
          if (unit.unitType < kFirstListedUnitType ||
              unit.unitType >= kFirstListedUnitType + kListedUnitTypes) {
            continue;
          }
          lists[unit.unitType - kFirstListedUnitType].push_back(UnitRow(unit));
        }
      }
    }
    for (int list = 0; list < kListedUnitTypes; ++list) {
      const std::string letter(1, static_cast<char>('A' + list));
      request.param("UNIT_INFO_" + letter) = lists[list];
      request.param("INFO" + letter + "_NORESULT") = lists[list].empty() ? "noresult" : "";
    }
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

}  // namespace pages
