#pragma once
// What the reading pages show of a reading list (a textbook reading unit or a contest reading
// resource): the clause rows with the list data for the page script, or one chosen clause with
// its neighbours. Clauses are formatted (clause_formatter.h) only while the speech engine has
// been started (RunningEngine::evalEngineStarted); otherwise they show their plain content.
// Each call below is one render, whose clause patterns share one budget of kRenderMatchWork and
// which loads the list's exercise at most once (ReadingExercise). Texts in the request's page
// encoding. Any rendering thread; the speech engine is taken for that load only.

#include <string>

#include "core/package_readers.h"
#include "pages/tmpl/template.h"

namespace pages {

class PageRequest;

// A reading list as the page of a whole unit shows it.
struct ReadingClauseList {
  // CLAUSE_INFO: one row per item but the last (the whole passage), in document order, with
  // CLAUSE_ID (the itemId), CLAUSE_CONTENT (the formatted clause or its content) and
  // CLAUSE_BREAK ("<br/>" when isblock is exactly "Y", else "").
  tmpl::Rows rows;
  // LIST_XMLDATA: {"xml":{"unitId":listId,"data":<data>,"items":[{"itemId":..,"playUrl":
  // mediaPrefix + <playUrl>,"itemWavUrl":"","itemScore":0.0},...]}}, compact, every item.
  std::string listData;
  // RECORD_TIME: the last item's audio (RecordTime with the page's factor); kMinRecordTime
  // without items.
  int recordTime = 0;
};

// folder is the list's package folder, mediaPrefix the address of that folder for the page
// script ("../unit_zip_dl/1/12/", UTF-8), listId the id the script knows the list by.
ReadingClauseList ListReadingClauses(const PageRequest& request, const std::string& folder,
                                     const std::string& mediaPrefix, const core::ReadingList& list,
                                     int listId, double recordFactor);

// One clause of a reading list and the clauses to go to from it.
struct ReadingClauseChoice {
  bool found = false;   // an item has the itemId asked for
  int clauseId = 0;     // its itemId
  std::string content;  // CLAUSE_CONTENT: the formatted clause or its content
  std::string playUrl;  // CLAUSE_PLAYURL: mediaPrefix + its playUrl
  int recordTime = 0;   // RECORD_TIME of its audio at factor 1.5; kMinRecordTime unless found
  int previous = -1;    // the itemId of the item before it; -1 for none
  int next = -1;        // the itemId of the item after it, never the last item; -1 for none
};

// The item whose itemId is clauseId; mediaPrefix as for ListReadingClauses. Without one, previous
// is the last item's itemId (every item came before it) and next stays -1.
ReadingClauseChoice ChooseReadingClause(const PageRequest& request, const std::string& folder,
                                        const std::string& mediaPrefix,
                                        const core::ReadingList& list, int clauseId);

// Sets what a one-clause page shows of choice, a clause of list: when it was found CLAUSE_ID
// (its itemId), CLAUSE_CONTENT, CLAUSE_PLAYURL, XML_DATA (the list's data as read) and
// RECORD_TIME; for an offered neighbour PRE_GO_HIDDEN "" and PRE_GO_CLAUSEID, NEXT_GO_HIDDEN ""
// and NEXT_GO_CLAUSEID. The page sets their defaults before.
void SetReadingClauseChoice(PageRequest& request, const ReadingClauseChoice& choice,
                            const core::ReadingList& list);

}  // namespace pages
