#pragma once
// The dictation and recitation practice pages: the outer frame both share, the recitation unit
// frame (a reading unit recited clause by clause) and the dictation frames of a word unit. Made
// by CreatePageModel; each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "dictation.tpl", "pop_dictation.tpl", "recite.tpl", "pop_recite.tpl": the frame, which hands
// the caller's query on (RenderPracticeFrame, reading_pages.h); the same values for all four.
class DictationPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "recite_ifm.tpl", "pop_recite_ifm.tpl": ReadingIfmPage for reciting: the stored recitation
// result (actionType 2) and twice the passage's length to record in.
class ReciteIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "dictation_ifm.tpl", "pop_dictation_ifm.tpl": the words of a word unit to write down
// (SetUnitWordList), the learner's stored dictation result (actionType 2) of a homework task and
// the previous and next word unit of the lesson in free practice. The page renders with its
// defaults when nobody is logged in, a read fails or the package is missing.
class DictationIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "dictation_level2.tpl", "pop_dictation_level2.tpl": the words of a word unit in an order
// shuffled once per rendering (ShuffleGenerator of the rendering's time), as data for the page
// script. Reads no database.
class DictationLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// What a word unit's practice frame adds to the dictation frame.
enum class WordUnitFrame {
  kDictation,    // the stored result of actionType 2
  kListenAndSay  // EVAL_STATE, OBJ_UNIT_SENDWAV, the result of actionType 1, "itemWavUrl"
};

// The inner frame of a word unit (unitId, unitType) in a book (bookType, bookId, lessonId) or a
// homework task (objId): SHOW_ANIMAL, the query texts UNIT_ID, UNIT_TYPE, OBJ_ID, BOOK_TYPE,
// BOOK_ID, LESSON_ID, the navigation among the lesson's word units (SetUnitNavigation), the
// stored result RESULT_SCORE and RESULT_UUID, and the words (SetUnitWordList).
std::string RenderWordUnit(const PageModel& page, const std::string& query, WordUnitFrame frame);

}  // namespace pages
