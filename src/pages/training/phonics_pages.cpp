#include "pages/training/phonics_pages.h"

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <vector>

#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/compact_json.h"
#include "pages/base/page_request.h"
#include "pages/base/shuffle_generator.h"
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

// BOOK_ID, LESSON_ID and LESSON_NO of a unit frame, when someone is logged in. LESSON_NO is the
// "lessonNo" of the last lesson with the query's lesson id; ids of 0 or less look nothing up.
DbRead SetUnitLesson(PageRequest& request) {
  return request.readUser([&](sql::Handle db) {
    const int bookId = request.queryNumber("bookId");
    const int lessonId = request.queryNumber("lessonId");
    request.param("BOOK_ID") = bookId;
    request.param("LESSON_ID") = lessonId;
    std::string lessonNo;
    if (bookId > 0 && lessonId > 0) {
      if (const std::optional<PhonicsBook> book = ReadPhonicsBook(request, db, bookId)) {
        for (const PhonicsLesson& lesson : book->lessons) {
          if (lesson.lessonId == lessonId) lessonNo = lesson.lessonNo;
        }
      }
    }
    request.param("LESSON_NO") = lessonNo;
  });
}

// --- The exercise data.

enum class PhonicsExercise { kCard, kGame, kSentence };

rapidjson::Value JsonText(const std::string& text, rapidjson::Document::AllocatorType& alloc) {
  return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), alloc);
}

// The pieces of a text of blank-separated pieces; runs of blanks separate like one.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  core::SplitString(pieces, text, " ", false);
  return pieces;
}

// The order 0 .. count - 1, shuffled.
std::vector<int> ShuffledOrder(size_t count, ShuffleGenerator& rand) {
  std::vector<int> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
  ShuffleOrder(order, rand);
  return order;
}

// piece(order[0]) " " piece(order[1]) ...
template <typename Piece>
std::string JoinInOrder(const std::vector<int>& order, Piece piece) {
  std::string text;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k > 0) text += ' ';
    text += piece(order[k]);
  }
  return text;
}

// The item object of one list item; a null value when the game page leaves it out (choices and
// their sounds differ in number, so they could not stay paired).
rapidjson::Value ExerciseItem(PhonicsExercise exercise, const core::PhonicsItem& item,
                              const std::string& prefix, ShuffleGenerator& rand,
                              rapidjson::Document::AllocatorType& alloc) {
  rapidjson::Value object(rapidjson::kObjectType);
  object.AddMember("sid", item.sid, alloc);
  object.AddMember("content", JsonText(item.content, alloc), alloc);
  const std::string sound = core::PhonicsSoundAddress(prefix, item.playUrl);
  if (exercise == PhonicsExercise::kSentence) {
    const std::vector<std::string> words = Pieces(item.choices);
    const std::vector<int> order = ShuffledOrder(words.size(), rand);
    object.AddMember("choices",
                     JsonText(JoinInOrder(order, [&](int i) { return words[i]; }), alloc), alloc);
    object.AddMember("playUrl", JsonText(sound, alloc), alloc);
    return object;
  }
  object.AddMember("image", JsonText(core::PhonicsPictureAddress(prefix, item.image), alloc),
                   alloc);
  object.AddMember("playUrl", JsonText(sound, alloc), alloc);
  if (exercise == PhonicsExercise::kGame) {
    const std::vector<std::string> choices = Pieces(item.choices);
    const std::vector<std::string> wavs = Pieces(item.choiceWavs);
    if (choices.size() != wavs.size()) return rapidjson::Value();
    // One order for both, so that each choice keeps its sound.
    const std::vector<int> order = ShuffledOrder(choices.size(), rand);
    object.AddMember("choices",
                     JsonText(JoinInOrder(order, [&](int i) { return choices[i]; }), alloc), alloc);
    object.AddMember(
        "choiceAudios",
        JsonText(
            JoinInOrder(order, [&](int i) { return core::PhonicsSoundAddress(prefix, wavs[i]); }),
            alloc),
        alloc);
  }
  return object;
}

// The exercise's JSON text of a phonics list. One generator for the whole rendering, seeded
// once: seeded again for every item, items of equal length would all get one permutation.
std::string ExerciseJson(PhonicsExercise exercise, const core::PhonicsList& list, int unitType,
                         int unitId, ShuffleGenerator& rand) {
  rapidjson::Document root(rapidjson::kObjectType);
  rapidjson::Document::AllocatorType& alloc = root.GetAllocator();
  root.AddMember("partId", unitId, alloc);
  root.AddMember("partName", JsonText(list.unitName, alloc), alloc);
  root.AddMember("grade", "*", alloc);
  root.AddMember("unitType", unitType, alloc);
  if (exercise == PhonicsExercise::kCard) {
    root.AddMember("layoutType", 0, alloc);
  } else {
    root.AddMember("content", "", alloc);
  }
  rapidjson::Value items(rapidjson::kArrayType);
  const std::string prefix = core::UnitMediaPrefix(unitType, unitId);
  for (const core::PhonicsItem& item : list.items) {
    rapidjson::Value object = ExerciseItem(exercise, item, prefix, rand, alloc);
    if (!object.IsNull()) items.PushBack(object, alloc);
  }
  root.AddMember("items", items, alloc);
  // The page script places the text inside a quoted literal of its own, where an apostrophe
  // would end it; the script expects it as "&#39".
  return core::ReplaceAll(CompactJson(root), "'", "&#39");
}

std::string RenderExercise(const PageModel& page, const std::string& query,
                           PhonicsExercise exercise) {
  PageRequest request(page, query);
  ShuffleGenerator rand(request);
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  const std::optional<core::PhonicsList> list =
      core::ReadPhonicsList(UnitPackageFolder(unitType, unitId));
  if (list) request.param("LIST_XMLDATA") = ExerciseJson(exercise, *list, unitType, unitId, rand);
  return request.output();
}

}  // namespace

std::string MainPhonicsPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int bookId = request.engine().getUserCurBookPhonics();
  request.param("BOOK_ID") = bookId;
  SetPictureParams(request, "BOOK", CachedPicture{});
  tmpl::Rows lessons;
  const DbRead read = request.readUser([&](sql::Handle db) {
    if (bookId <= 0) return;
    const std::optional<PhonicsBook> book = ReadPhonicsBook(request, db, bookId);
    if (!book) return;
    request.param("BOOK_NAME") = book->bookName;
    if (!book->picurl.empty()) {
      const CachedPicture cover = DescribeCachedPicture(PictureFolder::kPhonics, book->picurl);
      SetPictureParams(request, "BOOK", cover);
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

std::string PhonicsUnitFramePage::render(const std::string& query) {
  PageRequest request(*this, query);
  if (SetUnitLesson(request) == DbRead::kFailed) return "";
  request.param("_CALLER_") = request.queryText("caller");
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  return request.output();
}

std::string PhonicsVideoPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  std::string playUrl;
  std::string title;
  if (const std::optional<core::PhonicsList> list =
          core::ReadPhonicsList(UnitPackageFolder(unitType, unitId))) {
    // UTF-8 as the file holds them: the template shows them as they are.
    title = list->unitName;
    playUrl = UnitPackageAddress(unitType, unitId, list->playUrl);
  }
  if (SetUnitLesson(request) == DbRead::kFailed) return "";
  request.param("_CALLER_") = request.queryText("caller");
  request.param("PLAY_URL") = playUrl;
  request.param("UNIT_TITLE") = title;
  return request.output();
}

std::string PhonicsCardIfmPage::render(const std::string& query) {
  return RenderExercise(*this, query, PhonicsExercise::kCard);
}

std::string PhonicsGameIfmPage::render(const std::string& query) {
  return RenderExercise(*this, query, PhonicsExercise::kGame);
}

std::string PhonicsSentenceIfmPage::render(const std::string& query) {
  return RenderExercise(*this, query, PhonicsExercise::kSentence);
}

}  // namespace pages
