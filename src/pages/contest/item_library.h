#pragma once
// The item libraries (grammar, lexicon, listening) as pages show them: the tag tree of the
// library that serves the user's grade, the items of those libraries ten at a time, and one
// item in its test pop-up. One implementation for the three families, which differ only by the
// description below. Runs on the rendering thread of one page; keeps nothing between renders.

#include <string>

#include "db/field.h"
#include "pages/base/page_model.h"

namespace pages {

// How an option's text becomes markup.
enum class OptionMarkup {
  kText,     // the text as it is
  kPicture,  // an inline picture ("data:image/...") as an image with the value beside it
};

// One library family.
struct ItemLibrary {
  const char* catalogTable;  // the libraries (system database)
  sql::TableDefinition catalogDefinition;
  const char* itemTable;  // the items (system database)
  sql::TableDefinition itemDefinition;
  // The folder below "unit_zip_dl" holding the items' recordings; nullptr for a family without
  // recordings.
  const char* recordingFolder;
  OptionMarkup optionMarkup;
  // True when an item without a recording address gets empty addresses instead of the folder's.
  bool emptyRecordingClearsAddresses;
  // True when the test page shows the answer's explanation (LIBITEM_ANSWERTIP).
  bool showsAnalysis;
};

extern const ItemLibrary kGrammarLibrary;
extern const ItemLibrary kLexiconLibrary;
extern const ItemLibrary kListeningLibrary;

// The catalogue page: JSON_ZNODES, the tag tree of the first downloaded library of the user's
// grade as a flat JSON array of {"id","pId","name","tagName"}; "[]" without a grade, a library
// or a readable scheme. The query is not read.
std::string RenderLibraryCatalogue(const PageModel& page, const std::string& query,
                                   const ItemLibrary& library);

// The item list page: the items of the downloaded libraries of the user's grade, page `page`
// (from 1) of ten, filtered by the Base64 tag path tagName (that path and those below it) and,
// for filterHasUsed above 0, to items never used: LIBITEM_INFO rows of DATA_ITEMID and
// LIBITEM_CONTENT (the item's markup, when its file is there); CUR_PAGENO, FILTER_USEDITEM,
// FILTER_TAGNAME, CLS_PB and CLS_PN always. LIBITEM_INFO stays unset without a grade and on a
// database error.
std::string RenderLibraryItemList(const PageModel& page, const std::string& query,
                                  const ItemLibrary& library);

// The item test page of the item with _ID libItemID: LIBITEM_ID always; LIB_ID, BOOK_ID and the
// recording's MP3_DOWNLOADURL, MP3_PLAYURL and MP3_FILE_STATUS when the row exists (a recording
// found on disk for the first time is recorded in the row's itemMp3_old); the texts and the
// LIBITEM_OPTION rows when its file loads. LIBITEM_OPTION is empty when there are none, unset on
// a database error.
std::string RenderLibraryItemTest(const PageModel& page, const std::string& query,
                                  const ItemLibrary& library);

// The item texts' escaped line breaks ("\r\n", then "\n", written as backslash sequences) as
// "<br>"; real line breaks stay.
std::string ItemLineBreaks(const std::string& text);

}  // namespace pages
