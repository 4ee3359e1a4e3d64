#pragma once
// Formats the clauses of a reading list (a reading unit or a contest reading resource) against
// the speech engine's expected texts: what the reading pages, the contest reading pages and the
// inner-template natives show as a clause. Any thread; the speech engine is taken for the load
// and the reads only, inside one speech::EngineSession per render.
//
// Use (a page that lists clauses, while the speech engine has been started):
//
//   const std::string folder = UnitPackageFolder(1, unitId);
//   const std::optional<core::ReadingList> list = core::ReadReadingList(folder);
//   ReadingExercise exercise(ReadingExercisePath(folder, *list), list->items);
//   core::MatchBudget budget(kRenderMatchWork);
//   for (const core::ReadingItem& item : list->items)
//     cells["CLAUSE_CONTENT"] = request.ansiText(ReadingClauseHtml(exercise, item, &budget));
//
// The caller must not hold an EngineSession whose items it still needs: the session here ends
// by clearing the engine's items.

#include <string>
#include <unordered_map>
#include <vector>

#include "core/bounded_regex.h"
#include "core/package_readers.h"

namespace pages {

// The exercise file of a reading list: its data file in packageFolder (the list's UTF-8 text in
// the ANSI code page). "" when packageFolder is "" or the data text could lead out of it.
std::string ReadingExercisePath(const std::string& packageFolder, const core::ReadingList& list);

// The expected texts of the clauses of one render: the exercise file at exercisePath is loaded
// once, when the first text is asked for, and the texts of every item the render may show are
// read inside that one speech::EngineSession, whose end empties the engine's items again, so no
// other caller ever sees them half-loaded or reads another unit's text. One thread.
class ReadingExercise {
 public:
  ReadingExercise(std::string exercisePath, const std::vector<core::ReadingItem>& items);

  // The ANSI text of exercise item itemId, one of the items given; "" when exercisePath is "" or
  // the file does not load, or the exercise has no item itemId.
  const std::string& itemText(int itemId);

 private:
  std::string exercisePath_;
  std::vector<int> itemIds_;
  bool loaded_ = false;
  std::unordered_map<int, std::string> texts_;  // by itemId, once loaded_
};

// The clause item formatted with FormatInnerTplHtml against exercise.itemText(item.itemId): the
// item's content and patterns are converted to the ANSI code page. ANSI; "" when the exercise
// has no text for the item or the clause cannot be aligned. budget is the render's
// (FormatInnerTplHtml); once it is spent the exercise is not even loaded.
std::string FormatReadingClause(ReadingExercise& exercise, const core::ReadingItem& item,
                                core::MatchBudget* budget = nullptr);

// FormatReadingClause, or the item's plain content (ANSI) when that answers "": what a clause
// list shows.
std::string ReadingClauseHtml(ReadingExercise& exercise, const core::ReadingItem& item,
                              core::MatchBudget* budget = nullptr);

// The same for one clause as a render of its own: the exercise at exercisePath is loaded for it
// alone.
std::string FormatReadingClause(const std::string& exercisePath, const core::ReadingItem& item,
                                core::MatchBudget* budget = nullptr);
std::string ReadingClauseHtml(const std::string& exercisePath, const core::ReadingItem& item,
                              core::MatchBudget* budget = nullptr);

}  // namespace pages
