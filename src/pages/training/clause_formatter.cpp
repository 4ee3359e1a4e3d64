/*
 * Formats reading-list clauses as alignment HTML against the expected texts the speech engine
 * reads from a unit's exercise file. ReadingExercise records the item ids up front and loads the
 * exercise on the first itemText call, reading every recorded item's text in one engine session.
 * FormatReadingClause hands those texts to FormatInnerTplHtml, ReadingClauseHtml falls back to the
 * plain content, and the path overloads build a one-item exercise per clause.
 */
#include "pages/training/clause_formatter.h"

#include <utility>

#include "core/text.h"
#include "core/unit_packages.h"
#include "pages/training/inner_template_formatter.h"
#include "speech/engine/eval_engine.h"

namespace pages {

std::string ReadingExercisePath(const std::string& packageFolder, const core::ReadingList& list) {
  return core::PackageFilePath(packageFolder, core::Utf8ToAnsi(list.data));
}

ReadingExercise::ReadingExercise(std::string exercisePath,
                                 const std::vector<core::ReadingItem>& items)
    : exercisePath_(std::move(exercisePath)) {
  itemIds_.reserve(items.size());
  for (const core::ReadingItem& item : items) itemIds_.push_back(item.itemId);
}

const std::string& ReadingExercise::itemText(int itemId) {
  if (!loaded_) {
    // Set before loading, so an empty path or a file that fails to load is not tried again: later
    // calls find an empty map and answer kNone.
    loaded_ = true;
    if (!exercisePath_.empty()) {
      // Load and read under one lock: between them another caller could load its own exercise.
      // The alignments need no engine, so they run after the lock is given back.
      speech::EngineSession session;
      speech::EvalLoadExercise(exercisePath_);
      texts_.reserve(itemIds_.size());
      // Only the ids given at construction are read; any other id answers the empty text even when
      // the file holds it.
      for (int id : itemIds_) texts_.emplace(id, speech::EvalItemText(id));
    }
  }
  // Static, so the reference returned for a missing item stays valid after the call.
  static const std::string kNone;
  const auto text = texts_.find(itemId);
  return text == texts_.end() ? kNone : text->second;
}

std::string FormatReadingClause(ReadingExercise& exercise, const core::ReadingItem& item,
                                core::MatchBudget* budget) {
  if (budget != nullptr && budget->spent()) return std::string();
  return FormatInnerTplHtml(core::Utf8ToAnsi(item.content), core::Utf8ToAnsi(item.tplCnt),
                            exercise.itemText(item.itemId), core::Utf8ToAnsi(item.tplDat), budget);
}

std::string ReadingClauseHtml(ReadingExercise& exercise, const core::ReadingItem& item,
                              core::MatchBudget* budget) {
  std::string html = FormatReadingClause(exercise, item, budget);
  // An empty result, from no item text or a failed alignment, shows the content unformatted.
  return html.empty() ? core::Utf8ToAnsi(item.content) : html;
}

std::string FormatReadingClause(const std::string& exercisePath, const core::ReadingItem& item,
                                core::MatchBudget* budget) {
  ReadingExercise exercise(exercisePath, {item});
  return FormatReadingClause(exercise, item, budget);
}

std::string ReadingClauseHtml(const std::string& exercisePath, const core::ReadingItem& item,
                              core::MatchBudget* budget) {
  ReadingExercise exercise(exercisePath, {item});
  return ReadingClauseHtml(exercise, item, budget);
}

}  // namespace pages
