/*
 * Turns a word unit's list.xml into page parameters. SetUnitWordList builds two things from every
 * item: a compact JSON of its play address for LIST_XMLDATA, and a WORD_INFO loop row with two
 * style cells. SetUnitWord fills the single-word view and its previous/next links. Both depend on
 * ReadUnitWordList, which gives no list when the program folder's package root is not a directory.
 * Texts are written as the file holds them; only the phonogram is passed through request.text, to
 * measure its byte length in the page's encoding.
 */
#include "pages/training/unit_word_list.h"

#include <rapidjson/document.h>

#include <string>

#include "core/files.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "pages/base/compact_json.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// The widths at which a word's line or its word box is laid out larger.
constexpr size_t kShortLineBytes = 35;  // shorter than this: "lh_style1"
constexpr size_t kShortWordBytes = 13;  // at most this: "b_style1"

// Strict less-than: a 34-byte text gives lh_style1, a 35-byte text lh_style2.
std::string LineStyle(size_t bytes) { return bytes < kShortLineBytes ? "lh_style1" : "lh_style2"; }
// Inclusive bound, unlike LineStyle: 13 bytes give b_style1, 14 give b_style2.
std::string WordStyle(size_t bytes) { return bytes <= kShortWordBytes ? "b_style1" : "b_style2"; }

// Passes the explicit length, so the string is copied into the document's allocator whole,
// embedded NUL bytes included, and does not depend on the std::string outliving the document.
rapidjson::Value JsonText(const std::string& text, rapidjson::Document::AllocatorType& allocator) {
  return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// Example: lessonNo "L2", lessonName "Animals", unitName "Unit 3" give "L2-Animals [Unit 3]" with
// lessonNameInTitle, else "L2 [Unit 3]"; empty fields still give " []".
std::string DisplayTitle(const core::WordList& list, const WordListOptions& options) {
  std::string title = list.lessonNo;
  if (options.lessonNameInTitle) title += "-" + list.lessonName;
  return title + " [" + list.unitName + "]";
}

}  // namespace

// The package root is checked first, so a program folder without it answers no list before the
// unit's folder is looked at at all.
std::optional<core::WordList> ReadUnitWordList(const PageRequest& request, int unitType,
                                               int unitId) {
  if (!core::IsDirectory(core::UnitZipRoot(request.engine().getProgramFolder()))) {
    return std::nullopt;
  }
  return core::ReadWordList(UnitPackageFolder(unitType, unitId));
}

std::string ShownPhonogram(const core::WordItem& item) {
  return core::IsNoPhonogram(item.phonogram) ? std::string() : item.phonogram;
}

bool SetUnitWordList(PageRequest& request, int unitType, int unitId,
                     const WordListOptions& options) {
  // A failed read returns before the request is touched, so every parameter keeps the page's
  // default.
  const std::optional<core::WordList> list = ReadUnitWordList(request, unitType, unitId);
  if (!list) return false;

  // Every value below is built with this document's allocator; AddMember and PushBack move the
  // value in, leaving the local entry or array null afterwards.
  rapidjson::Document json(rapidjson::kObjectType);
  rapidjson::Document::AllocatorType& allocator = json.GetAllocator();
  rapidjson::Value items(rapidjson::kArrayType);
  tmpl::Rows rows;
  for (const core::WordItem& item : list->items) {
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("itemId", item.itemId, allocator);
    entry.AddMember("playUrl",
                    JsonText(UnitPackageAddress(unitType, unitId, item.playUrl), allocator),
                    allocator);
    // Added between playUrl and itemScore, so the compact output keeps that key order.
    if (options.itemWavUrl) entry.AddMember("itemWavUrl", "", allocator);
    // Every item starts with a score of 0.0, written as a double rather than an integer.
    entry.AddMember("itemScore", 0.0, allocator);
    items.PushBack(entry, allocator);

    // Only the measure of the phonogram is taken in the page's encoding, where the page lays
    // it out; the cell keeps the file's text.
    const size_t phonogramBytes = request.text(item.phonogram).size();
    tmpl::Row row;
    row["WORD_ID"] = item.itemId;
    row["WORD_CONTENT"] = item.content;
    row["WORD_PHONOGRAM"] = ShownPhonogram(item);
    row["WORD_ANNOTATE"] = item.annotate;
    // kByPhonogramLine takes the line style from the converted phonogram and the word style from
    // the content's UTF-8 bytes; kByContentLine swaps the two. The phonogram is measured before
    // ShownPhonogram clears a none-value, so "null" still counts its bytes.
    if (options.styles == WordStyles::kByPhonogramLine) {
      row["LINE_STYLE"] = LineStyle(phonogramBytes);
      row["WORD_STYLE"] = WordStyle(item.content.size());
    } else {
      row["LINE_STYLE"] = LineStyle(item.content.size());
      row["WORD_STYLE"] = WordStyle(phonogramBytes);
    }
    rows.push_back(std::move(row));
  }
  // Built after the loop, because items must be complete before it is moved into the unit object.
  rapidjson::Value unit(rapidjson::kObjectType);
  unit.AddMember("unitId", unitId, allocator);
  unit.AddMember("data", JsonText(list->data, allocator), allocator);
  unit.AddMember("items", items, allocator);
  json.AddMember("xml", unit, allocator);

  if (options.setNames) {
    request.param("LESSON_NO") = list->lessonNo;
    request.param("UNIT_NAME") = list->unitName;
  }
  // Set in both layouts, unlike LESSON_NO and UNIT_NAME.
  request.param("DISP_TITLE") = DisplayTitle(*list, options);
  request.param("LIST_XMLDATA") = CompactJson(json);
  request.param("WORD_INFO") = rows;
  return true;
}

void SetUnitWord(PageRequest& request, const core::WordList* list, int unitType, int unitId,
                 int wordId) {
  // The links start hidden with id -1, and stay so when list is null or the word has no neighbour
  // on that side.
  request.param("PRE_GO_HIDDEN") = "go_hidden";
  request.param("PRE_GO_WORDID") = -1;
  request.param("NEXT_GO_HIDDEN") = "go_hidden";
  request.param("NEXT_GO_WORDID") = -1;
  if (list == nullptr) return;
  int previous = -1;
  int next = -1;
  bool found = false;
  // One pass: each item before the match overwrites previous, so it ends as the item just before
  // the word. The first item after the match becomes next and ends the loop. With no match,
  // previous ends as the last item and next stays -1. With duplicate ids, only the first match is
  // shown.
  for (const core::WordItem& item : list->items) {
    if (found) {
      next = item.itemId;
      break;
    }
    if (item.itemId == wordId) {
      found = true;
      request.param("WORD_ID") = item.itemId;
      request.param("WORD_CONTENT") = item.content;
      request.param("WORD_PHONOGRAM") = ShownPhonogram(item);
      request.param("WORD_ANNOTATE") = item.annotate;
      request.param("WORD_PLAYURL") = UnitPackageAddress(unitType, unitId, item.playUrl);
      request.param("XML_DATA") = list->data;
    } else {
      previous = item.itemId;
    }
  }
  // A negative itemId in the file is no word to go to.
  if (previous >= 0) {
    request.param("PRE_GO_HIDDEN") = "";
    request.param("PRE_GO_WORDID") = previous;
  }
  // An id of 0 passes this test, so an item whose id reads 0 is offered as a neighbour.
  if (next >= 0) {
    request.param("NEXT_GO_HIDDEN") = "";
    request.param("NEXT_GO_WORDID") = next;
  }
}

}  // namespace pages
