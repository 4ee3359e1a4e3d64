#include "pages/training/clause_formatter.h"

#include "core/text.h"
#include "core/unit_packages.h"
#include "pages/training/inner_template_formatter.h"
#include "speech/engine/eval_engine.h"

namespace pages {

std::string ReadingExercisePath(const std::string& packageFolder, const core::ReadingList& list) {
  return core::PackageFilePath(packageFolder, core::Utf8ToAnsi(list.data));
}

std::string FormatReadingClause(const std::string& exercisePath, const core::ReadingItem& item,
                                core::MatchBudget* budget) {
  if (exercisePath.empty() || (budget != nullptr && budget->spent())) return std::string();
  std::string itemText;
  {
    // Load and read under one lock: between them another caller could load its own exercise.
    // The alignment needs no engine, so it runs after the lock is given back.
    speech::EngineSession session;
    speech::EvalLoadExercise(exercisePath);
    itemText = speech::EvalItemText(item.itemId);
  }
  return FormatInnerTplHtml(core::Utf8ToAnsi(item.content), core::Utf8ToAnsi(item.tplCnt), itemText,
                            core::Utf8ToAnsi(item.tplDat), budget);
}

std::string ReadingClauseHtml(const std::string& exercisePath, const core::ReadingItem& item,
                              core::MatchBudget* budget) {
  std::string html = FormatReadingClause(exercisePath, item, budget);
  return html.empty() ? core::Utf8ToAnsi(item.content) : html;
}

}  // namespace pages
