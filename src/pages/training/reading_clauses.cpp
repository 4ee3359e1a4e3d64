/*
 * Builds what the reading pages show of a reading list. ListReadingClauses walks every item once:
 * each item goes into the JSON list data, every item but the last becomes a clause row, and the
 * last item's audio sets the recording time. ChooseReadingClause walks the same items to find one
 * clause and the clauses before and after it, and SetReadingClauseChoice copies such a choice into
 * the page's variables. Each of the two walks creates its own ReadingExercise and MatchBudget,
 * which ClauseContent shares across every clause it formats in that call, so both last exactly one
 * render.
 */
#include "pages/training/reading_clauses.h"

#include <rapidjson/document.h>

#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "pages/base/compact_json.h"
#include "pages/base/page_request.h"
#include "pages/base/record_time.h"
#include "pages/training/clause_formatter.h"
#include "pages/training/inner_template_formatter.h"

namespace pages {
namespace {

// A chosen clause gets the time of a reading page.
constexpr double kClauseRecordFactor = 1.5;

// The clause as shown: formatted once the speech engine runs, else its plain content. budget is
// the page render's.
std::string ClauseContent(const PageRequest& request, ReadingExercise& exercise,
                          const core::ReadingItem& item, core::MatchBudget* budget) {
  // Before the engine starts, the plain content is only converted to the page encoding. Once it
  // runs, the formatted HTML is converted from ANSI instead, and each call draws on the budget
  // that every clause of this render shares.
  if (!request.engine().evalEngineStarted) return request.text(item.content);
  return request.ansiText(ReadingClauseHtml(exercise, item, budget));
}

int ItemRecordTime(const PageRequest& request, const std::string& folder,
                   const core::ReadingItem& item, double factor) {
  // The audio is found through the item's playUrl inside the package folder on disk, not through
  // the mediaPrefix address that the page script gets.
  return AudioRecordTime(core::PackageFilePath(folder, request.text(item.playUrl)), factor);
}

rapidjson::Value Utf8Value(const std::string& text, rapidjson::Document::AllocatorType& allocator) {
  // Passing the length and the allocator makes rapidjson copy the text into the document, so a
  // temporary such as mediaPrefix + playUrl may be destroyed before the document is written out.
  return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

}  // namespace

ReadingClauseList ListReadingClauses(const PageRequest& request, const std::string& folder,
                                     const std::string& mediaPrefix, const core::ReadingList& list,
                                     int listId, double recordFactor) {
  ReadingClauseList shown;
  // This value stays only for a list with no items; otherwise the last item's audio always
  // replaces it, even when that file is absent.
  shown.recordTime = kMinRecordTime;
  ReadingExercise exercise(ReadingExercisePath(folder, list), list.items);
  core::MatchBudget budget(kRenderMatchWork);
  rapidjson::Document root(rapidjson::kObjectType);
  rapidjson::Document::AllocatorType& allocator = root.GetAllocator();
  rapidjson::Value items(rapidjson::kArrayType);
  // One row is reused for every clause: each pass overwrites all three cells before a copy of the
  // row is pushed into rows.
  tmpl::Row cells;
  for (size_t i = 0; i < list.items.size(); ++i) {
    const core::ReadingItem& item = list.items[i];
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("itemId", item.itemId, allocator);
    entry.AddMember("playUrl", Utf8Value(mediaPrefix + item.playUrl, allocator), allocator);
    entry.AddMember("itemWavUrl", "", allocator);
    entry.AddMember("itemScore", 0.0, allocator);
    items.PushBack(entry, allocator);
    // With three items, items 1 and 2 become rows and item 3 only sets recordTime, while all three
    // go into the JSON items.
    if (i + 1 < list.items.size()) {
      cells["CLAUSE_ID"] = item.itemId;
      cells["CLAUSE_CONTENT"] = ClauseContent(request, exercise, item, &budget);
      cells["CLAUSE_BREAK"] = item.isblock == "Y" ? "<br/>" : "";
      shown.rows.push_back(cells);
    } else {
      // The last item is the whole passage: the learner records it all at once.
      shown.recordTime = ItemRecordTime(request, folder, item, recordFactor);
    }
  }
  rapidjson::Value xml(rapidjson::kObjectType);
  xml.AddMember("unitId", listId, allocator);
  xml.AddMember("data", Utf8Value(list.data, allocator), allocator);
  xml.AddMember("items", items, allocator);
  root.AddMember("xml", xml, allocator);
  // The document is built in UTF-8 and converted to the page encoding once, after compacting.
  shown.listData = request.text(CompactJson(root));
  return shown;
}

ReadingClauseChoice ChooseReadingClause(const PageRequest& request, const std::string& folder,
                                        const std::string& mediaPrefix,
                                        const core::ReadingList& list, int clauseId) {
  ReadingClauseChoice choice;
  choice.recordTime = kMinRecordTime;
  ReadingExercise exercise(ReadingExercisePath(folder, list), list.items);
  core::MatchBudget budget(kRenderMatchWork);
  for (size_t i = 0; i < list.items.size(); ++i) {
    const core::ReadingItem& item = list.items[i];
    // Before the match, each other item becomes previous, so previous ends as the item just before
    // the clause. The clause itself is skipped so that it is never its own neighbour. For items 1,
    // 2, 3, 4 and clauseId 3, previous is 2.
    if (!choice.found && item.itemId != clauseId) choice.previous = item.itemId;
    // The last item is the whole passage, never a clause to go to.
    if (choice.found && i + 1 < list.items.size()) {
      choice.next = item.itemId;
      break;
    }
    if (item.itemId == clauseId) {
      choice.found = true;
      choice.clauseId = item.itemId;
      choice.content = ClauseContent(request, exercise, item, &budget);
      choice.playUrl = request.text(mediaPrefix + item.playUrl);
      // A single clause is always timed at 1.5, whatever factor the unit page uses for the whole
      // passage.
      choice.recordTime = ItemRecordTime(request, folder, item, kClauseRecordFactor);
    }
  }
  return choice;
}

void SetReadingClauseChoice(PageRequest& request, const ReadingClauseChoice& choice,
                            const core::ReadingList& list) {
  // When the clause is not found, the page keeps its own defaults, including the CLAUSE_ID that it
  // took from the query.
  if (choice.found) {
    request.param("CLAUSE_ID") = choice.clauseId;
    request.param("CLAUSE_CONTENT") = choice.content;
    request.param("CLAUSE_PLAYURL") = choice.playUrl;
    request.param("XML_DATA") = list.data;
    request.param("RECORD_TIME") = choice.recordTime;
  }
  if (choice.previous >= 0) {
    request.param("PRE_GO_HIDDEN") = "";
    request.param("PRE_GO_CLAUSEID") = choice.previous;
  }
  if (choice.next >= 0) {
    request.param("NEXT_GO_HIDDEN") = "";
    request.param("NEXT_GO_CLAUSEID") = choice.next;
  }
}

}  // namespace pages
