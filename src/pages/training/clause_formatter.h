#pragma once
// Formats one clause of a reading list (a reading unit or a contest reading resource) against
// the speech engine's expected text: what the reading pages, the contest reading pages and the
// inner-template natives show as a clause. Any thread; the speech engine is taken for the load
// and the read only, inside one speech::EngineSession.
//
// Use (a page that lists clauses, while the speech engine has been started):
//
//   const std::string folder = UnitPackageFolder(1, unitId);
//   const std::optional<core::ReadingList> list = core::ReadReadingList(folder);
//   const std::string exercise = ReadingExercisePath(folder, *list);
//   for (const core::ReadingItem& item : list->items)
//     cells["CLAUSE_CONTENT"] = request.ansiText(ReadingClauseHtml(exercise, item));
//
// The caller must not hold an EngineSession whose items it still needs: the session here ends
// by clearing the engine's items.

#include <string>

#include "core/bounded_regex.h"
#include "core/package_readers.h"

namespace pages {

// The exercise file of a reading list: its data file in packageFolder (the list's UTF-8 text in
// the ANSI code page). "" when packageFolder is "" or the data text could lead out of it.
std::string ReadingExercisePath(const std::string& packageFolder, const core::ReadingList& list);

// The clause item formatted with FormatInnerTplHtml against the text of exercise item
// item.itemId: the item's content and patterns are converted to the ANSI code page, and the
// exercise is loaded and its item text read inside one speech::EngineSession, whose end empties
// the engine's items again, so no other caller ever sees them half-loaded or reads another
// unit's text. ANSI; "" when exercisePath is "" or the file does not load, the exercise has no
// item itemId, or the clause cannot be aligned. budget is the render's (FormatInnerTplHtml);
// once it is spent the exercise is not even loaded.
std::string FormatReadingClause(const std::string& exercisePath, const core::ReadingItem& item,
                                core::MatchBudget* budget = nullptr);

// FormatReadingClause, or the item's plain content (ANSI) when that answers "": what a clause
// list shows.
std::string ReadingClauseHtml(const std::string& exercisePath, const core::ReadingItem& item,
                              core::MatchBudget* budget = nullptr);

}  // namespace pages
