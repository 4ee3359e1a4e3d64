#pragma once
// The inner-template formatter: aligns the display text of a reading clause with the speech
// engine's expected text and marks up each displayed word with the number of expected words it
// stands for, so that the page scripts can colour it with the per-word scores. Besides the core
// operation, the four entries behind the inner-template natives, which read a reading unit or a
// contest reading resource. Texts in the ANSI code page. Stateless; any thread (the entries take
// the speech engine through FormatReadingClause, clause_formatter.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bounded_regex.h"
#include "core/inner_template_renderers.h"

namespace pages {

// One clause as HTML: each displayed word that the item text names becomes
// <span dcn="N" class="fmt_txt fmt_normal">word</span> (N expected words, 1 for an ordinary
// word), the text between words is copied unchanged after the word before it, and text before
// the first word (trimmed, unless it is white space only) becomes one
// <span class="fmt_prefix">prefix</span>. Nothing is escaped: clauses are the service's content.
//
// Without patterns, the blank-separated words of the item text are found from the last to the
// first in the content, case-insensitively for a-z. With patterns (regular expressions,
// ECMAScript, case-sensitive, first match anywhere), each capture group of the data pattern in
// the item text is one displayed phrase: the capture group of the same rank of the content
// pattern in the content, counting as many expected words as the data group holds.
//
// "" when the clause cannot be aligned: empty content or item text; a word not found in what is
// left of the content; different group counts (a pattern that is empty or does not match counts
// none); a pattern that does not compile; a search that goes beyond the limits of
// core::BoundedRegex, which matches the patterns; a pattern, or a text searched with one, over
// kMaxPatternBytes; data groups that nest, overlap or do not take part in the match. With a
// budget (the one of the render that shows the clause) building the patterns and searching with
// them spend from it, and "" once it is spent, whatever the clause. Throws nothing of its own.
std::string FormatInnerTplHtml(const std::string& content, const std::string& contentPattern,
                               const std::string& itemText, const std::string& dataPattern,
                               core::MatchBudget* budget = nullptr);

// Patterns and the texts they are searched in are held to this size.
inline constexpr size_t kMaxPatternBytes = 4096;

// The counted work (core::MatchBudget) that one render, a page or an entry below, may spend on
// building and searching the patterns of all its clauses; the clauses after it is spent show
// their plain content. An ordinary clause spends a few thousand: about 8,500 for a clause of 300
// bytes with patterns of 20 alternatives, 7,000 to 12,000 for a short clause whose patterns hold
// three or four groups of 40 words (600 to 1,450 bytes), so a unit of 1,000 such clauses is
// formatted whole.
inline constexpr uint64_t kRenderMatchWork = 12 * core::BoundedRegex::kSearchWork;

// Each entry is one render with a budget of kRenderMatchWork, which loads the exercise of the
// unit or resource at most once.
//
// The formatted clause itemId of the reading unit programFolder/unit_zip_dl/1/<unitId>; "" unless
// unitType is 1, and "" when list.xml is missing or not well-formed, no item has that itemId or
// the clause cannot be aligned.
std::string RenderInnerTplFmtHtmlL2(const std::string& programFolder, int unitId, int itemId,
                                    int unitType);
// The same for the contest resource programFolder/unit_zip_dl/AcitivityRes/<resourceName>; ""
// also when resourceName is not a single folder name (no file is opened then).
std::string RenderActivityInnerTplFmtHtmlL2(const std::string& programFolder,
                                            const std::string& resourceName, int itemId);

// The template at templatePath rendered with the loop CLAUSE_INFO: one row per item of the
// reading unit's list.xml but the last (the whole passage), in document order, with CLAUSE_ID
// (the itemId), CLAUSE_CONTENT (the formatted clause, or the plain content when it cannot be
// aligned) and CLAUSE_BREAK ("<br/>" when the item's isblock is exactly "Y", else ""). "" unless
// unitType is 1 and templatePath is not empty, and "" when list.xml is missing or not
// well-formed or the template cannot be read or is malformed.
std::string RenderInnerTplFmtHtml(const std::string& templatePath, const std::string& programFolder,
                                  int unitId, int unitType);
// The same for a contest resource; "" also when resourceName is not a single folder name.
std::string RenderActivityInnerTplFmtHtml(const std::string& templatePath,
                                          const std::string& programFolder,
                                          const std::string& resourceName);

// The four entries above as the renderers that the program entry hands to
// RunningEngine::setInnerTemplateRenderers.
core::InnerTemplateRenderers MakeInnerTemplateRenderers();

}  // namespace pages
