#pragma once
// The reading practice pages: the outer frames, which hand the caller's query on to the frame
// they load, and the inner frames of a whole reading unit and of one clause of it. The
// recitation pages (dictation_pages.h) share the frame and unit renderings declared here.
// Made by CreatePageModel; each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "reading.tpl", "pop_reading.tpl": the frame of a reading unit, with the user's playlists
// (PLAYLIST_INFO).
class ReadingPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "reading_level2.tpl", "pop_reading_level2.tpl": the frame of one clause (CLAUSE_ID, the
// query's "cId").
class ReadingLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "reading_ifm.tpl", "pop_reading_ifm.tpl": a reading unit read aloud clause by clause, with
// the learner's stored reading result (actionType 1) of a homework task, the task's send flag
// and the previous and next reading unit of the lesson in free practice. The page renders
// with its defaults when nobody is logged in, a read fails or the package is missing.
class ReadingIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "reading_level2_ifm.tpl", "pop_reading_level2_ifm.tpl": one clause ("cId") of a reading unit
// with the clauses before and after it. Reads no database.
class ReadingLevel2IfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

class PageRequest;

// Sets UNIT_ID, UNIT_TYPE, OBJ_ID, BOOK_TYPE, BOOK_ID and LESSON_ID to the query texts
// "unitId", "unitType", "objId", "bookType", "bookId" and "lessonId", as the address holds them.
void SetUnitQueryTexts(PageRequest& request);

// What a practice frame adds to the query values every frame hands on.
enum class PracticeFrame { kPlain, kPlaylists, kClause };

// A practice frame: EVAL_STATE (EvalState), _CALLER_ ("caller" as the address holds it),
// UNIT_ID, UNIT_TYPE, OBJ_ID, BOOK_TYPE, BOOK_ID, LESSON_ID (the query texts), and what frame
// adds.
std::string RenderPracticeFrame(const PageModel& page, const std::string& query,
                                PracticeFrame frame);

// A reading unit's inner frame for reading (actionType 1, recording time factor 1.5) or
// recitation (actionType 2, factor 2).
std::string RenderReadingUnit(const PageModel& page, const std::string& query, int actionType,
                              double recordFactor);

}  // namespace pages
