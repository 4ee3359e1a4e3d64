#include "pages/training/inner_template_formatter.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "core/bounded_regex.h"
#include "core/package_readers.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "pages/tmpl/template.h"
#include "pages/training/clause_formatter.h"

namespace pages {

namespace {

// Stands for one data group in the rebuilt item text; lower case, so that no upper-cased part of
// the item text can spell it.
constexpr char kPlaceholder[] = "aaa";
constexpr int kReadingUnitType = 1;

// The displayed phrases of the patterned alignment, in group order: the content group texts
// (upper-cased) and the word counts of the data groups.
struct GroupPhrases {
  std::vector<std::string> texts;
  std::vector<int> wordCounts;
};

int WordCount(const std::string& text) {
  std::vector<std::string> words;
  core::SplitString(words, text, " ", false);
  return static_cast<int>(words.size());
}

using Groups = std::vector<core::BoundedRegex::Group>;

// The groups of the first match of pattern anywhere in text (the whole match first; none when
// nothing matches). False when the search cannot run: a pattern or text over kMaxPatternBytes,
// a pattern that does not compile, or a search that goes beyond the matcher's limits (a package
// may carry a pattern built to backtrack without end), or beyond what is left of budget, which
// pays for building the pattern too.
bool SearchPattern(const std::string& pattern, const std::string& text, Groups* groups,
                   core::MatchBudget* budget) {
  if (pattern.size() > kMaxPatternBytes || text.size() > kMaxPatternBytes) return false;
  const core::BoundedRegex expression(pattern, budget);
  return expression.search(text, groups, budget) != core::BoundedRegex::Outcome::kFailed;
}

std::string WordSpan(int count, const std::string& word) {
  return "<span dcn=\"" + std::to_string(count) + "\" class=\"fmt_txt fmt_normal\">" + word +
         "</span>";
}

// Places the blank-separated words of expected in content, from the last word to the first,
// each at its last occurrence before the words already placed (compared in upper case: a to z
// only, so positions in the upper-cased copy are positions in content). A placeholder word takes
// the last remaining phrase; one beyond the phrases is an ordinary word. "" when a word is not
// found.
std::string Align(const std::string& content, const std::string& expected, GroupPhrases phrases) {
  const std::string upper = core::ToUpperAscii(content);
  std::vector<std::string> words;
  core::SplitString(words, expected, " ", false);

  std::vector<std::string> pieces;  // from the back of the result to its front
  size_t end = upper.size();        // what is left of the content: [0, end)
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    std::string key = *word;
    int count = 1;
    if (key == kPlaceholder && !phrases.texts.empty() && !phrases.wordCounts.empty()) {
      key = std::move(phrases.texts.back());
      count = phrases.wordCounts.back();
      phrases.texts.pop_back();
      phrases.wordCounts.pop_back();
    }
    if (key.size() > end) return std::string();
    const size_t at = upper.rfind(key, end - key.size());
    if (at == std::string::npos) return std::string();
    const size_t wordEnd = at + key.size();
    if (wordEnd < end) pieces.push_back(content.substr(wordEnd, end - wordEnd));
    pieces.push_back(WordSpan(count, content.substr(at, key.size())));
    end = at;
  }
  std::string prefix = content.substr(0, end);
  core::TrimRight(prefix);
  core::TrimLeft(prefix);
  if (!prefix.empty()) pieces.push_back("<span class=\"fmt_prefix\">" + prefix + "</span>");

  std::string html;
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) html += *piece;
  return html;
}

// A reading list with its folder, or nothing when the folder was refused or list.xml is missing
// or not well-formed.
struct LoadedList {
  std::string folder;
  core::ReadingList list;
};

std::optional<LoadedList> LoadList(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  std::optional<core::ReadingList> list = core::ReadReadingList(folder);
  if (!list) return std::nullopt;
  return LoadedList{folder, std::move(*list)};
}

std::string FormatItem(const std::optional<LoadedList>& loaded, int itemId) {
  if (!loaded) return std::string();
  core::MatchBudget budget(kRenderMatchWork);
  for (const core::ReadingItem& item : loaded->list.items) {
    if (item.itemId == itemId) {
      return FormatReadingClause(ReadingExercisePath(loaded->folder, loaded->list), item, &budget);
    }
  }
  return std::string();
}

std::string RenderList(const std::string& templatePath, const std::optional<LoadedList>& loaded) {
  if (templatePath.empty() || !loaded) return std::string();
  const std::vector<core::ReadingItem>& items = loaded->list.items;
  ReadingExercise exercise(ReadingExercisePath(loaded->folder, loaded->list), items);
  core::MatchBudget budget(kRenderMatchWork);
  tmpl::Rows rows;
  // The last item stands for the whole passage and is no clause of its own.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    tmpl::Row row;
    row["CLAUSE_ID"] = items[i].itemId;
    row["CLAUSE_CONTENT"] = ReadingClauseHtml(exercise, items[i], &budget);
    row["CLAUSE_BREAK"] = items[i].isblock == "Y" ? "<br/>" : "";
    rows.push_back(std::move(row));
  }
  // The natives answer failures as "": a missing or malformed template gives no output.
  try {
    tmpl::Template page(templatePath);
    page.param("CLAUSE_INFO") = std::move(rows);
    return page.output();
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

std::string FormatInnerTplHtml(const std::string& content, const std::string& contentPattern,
                               const std::string& itemText, const std::string& dataPattern,
                               core::MatchBudget* budget) {
  if (content.empty() || itemText.empty()) return std::string();
  if (budget != nullptr && budget->spent()) return std::string();
  if (contentPattern.empty() && dataPattern.empty()) {
    return Align(content, core::ToUpperAscii(itemText), GroupPhrases());
  }

  GroupPhrases phrases;
  // Each data group becomes a placeholder; the rest of the item text is upper-cased. Without a
  // group the item text stays as it is.
  std::string expected = itemText;
  size_t dataGroups = 0;
  if (!dataPattern.empty()) {
    Groups match;
    if (!SearchPattern(dataPattern, itemText, &match, budget)) return std::string();
    dataGroups = match.size();
    if (match.size() > 1) {
      expected.clear();
      size_t from = 0;  // end of the previous group
      for (size_t g = 1; g < match.size(); ++g) {
        // Rebuilding assumes groups in order, one after the other; any other shape would cut
        // the item text at positions that do not follow each other.
        if (!match[g].matched) return std::string();
        const size_t start = match[g].position;
        if (start < from) return std::string();
        expected += core::ToUpperAscii(itemText.substr(from, start - from));
        expected += kPlaceholder;
        phrases.wordCounts.push_back(WordCount(core::BoundedRegex::groupText(itemText, match[g])));
        from = start + match[g].length;
      }
      expected += core::ToUpperAscii(itemText.substr(from));
    }
  }
  size_t contentGroups = 0;
  if (!contentPattern.empty()) {
    Groups match;
    if (!SearchPattern(contentPattern, content, &match, budget)) return std::string();
    contentGroups = match.size();
    for (size_t g = 1; g < match.size(); ++g) {
      phrases.texts.push_back(core::ToUpperAscii(core::BoundedRegex::groupText(content, match[g])));
    }
  }
  if (contentGroups != dataGroups) return std::string();
  return Align(content, expected, std::move(phrases));
}

std::string RenderInnerTplFmtHtmlL2(const std::string& programFolder, int unitId, int itemId,
                                    int unitType) {
  if (unitType != kReadingUnitType) return std::string();
  return FormatItem(LoadList(core::UnitPackageFolder(programFolder, unitType, unitId)), itemId);
}

std::string RenderActivityInnerTplFmtHtmlL2(const std::string& programFolder,
                                            const std::string& resourceName, int itemId) {
  return FormatItem(LoadList(core::ActivityResFolder(programFolder, resourceName)), itemId);
}

std::string RenderInnerTplFmtHtml(const std::string& templatePath, const std::string& programFolder,
                                  int unitId, int unitType) {
  if (unitType != kReadingUnitType || templatePath.empty()) return std::string();
  return RenderList(templatePath,
                    LoadList(core::UnitPackageFolder(programFolder, unitType, unitId)));
}

std::string RenderActivityInnerTplFmtHtml(const std::string& templatePath,
                                          const std::string& programFolder,
                                          const std::string& resourceName) {
  if (templatePath.empty()) return std::string();
  return RenderList(templatePath, LoadList(core::ActivityResFolder(programFolder, resourceName)));
}

core::InnerTemplateRenderers MakeInnerTemplateRenderers() {
  core::InnerTemplateRenderers renderers;
  renderers.renderInnerTplFmtHtml = RenderInnerTplFmtHtml;
  renderers.renderInnerTplFmtHtmlL2 = RenderInnerTplFmtHtmlL2;
  renderers.renderActivityInnerTplFmtHtml = RenderActivityInnerTplFmtHtml;
  renderers.renderActivityInnerTplFmtHtmlL2 = RenderActivityInnerTplFmtHtmlL2;
  return renderers;
}

}  // namespace pages
