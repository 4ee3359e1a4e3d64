#pragma once
// The words of a word unit (the list.xml of dictation, listen-and-say and phonetic-symbol units)
// as the word practice pages show them: the whole list with its play data and style cells, and
// one word with its neighbours. Reads through the rendering's PageRequest; any rendering thread.
//
// The list's texts (lesson and unit names, contents, phonograms, annotations, the exercise file
// name) reach the page as list.xml holds them (UTF-8), since the pages' scripts read them so;
// the phonogram is converted only to measure it.

#include <optional>
#include <string>

#include "core/package_readers.h"

namespace pages {

class PageRequest;

// Which text each style cell of a WORD_INFO row measures.
enum class WordStyles {
  // LINE_STYLE "lh_style1" while the phonogram in the page's encoding is shorter than 35 bytes,
  // else "lh_style2"; WORD_STYLE "b_style1" while the content is at most 13 bytes, else
  // "b_style2" (dictation and listen-and-say).
  kByPhonogramLine,
  // The tests swapped: LINE_STYLE by the content (shorter than 35 bytes), WORD_STYLE by the
  // phonogram in the page's encoding (at most 13 bytes, measured before "null" or "无" is
  // cleared) (phonetic-symbol units).
  kByContentLine,
};

// How a page lays the list out; the defaults are those of the dictation unit page.
struct WordListOptions {
  WordStyles styles = WordStyles::kByPhonogramLine;
  // Each item of LIST_XMLDATA carries "itemWavUrl":"" between "playUrl" and "itemScore".
  bool itemWavUrl = false;
  // DISP_TITLE is lessonNo "-" lessonName " [" unitName "]" instead of lessonNo " [" unitName
  // "]".
  bool lessonNameInTitle = false;
  // LESSON_NO and UNIT_NAME are set from the list too.
  bool setNames = true;
};

// The list.xml of the unit's package folder (unit_zip_dl/<unitType>/<unitId>); none when the
// program folder has no "unit_zip_dl" or the file is missing or not well-formed.
std::optional<core::WordList> ReadUnitWordList(const PageRequest& request, int unitType,
                                               int unitId);

// The phonogram a page shows: empty for the ones that mean none (core::IsNoPhonogram).
std::string ShownPhonogram(const core::WordItem& item);

// Reads the unit's list (ReadUnitWordList) and, when it is read, sets DISP_TITLE, LESSON_NO
// and UNIT_NAME (options.setNames), LIST_XMLDATA and the loop WORD_INFO, and answers true.
// Answers false and sets nothing otherwise: the page's defaults stay.
//
// LIST_XMLDATA is {"xml":{"unitId":<unitId>,"data":<data>,"items":[{"itemId":<itemId>,
// "playUrl":<UnitPackageAddress of playUrl>,["itemWavUrl":"",]"itemScore":0.0},...]}},
// compact, items in file order. A WORD_INFO row per item, in file order: WORD_ID (int),
// WORD_CONTENT, WORD_PHONOGRAM (ShownPhonogram), WORD_ANNOTATE, LINE_STYLE and WORD_STYLE
// (options.styles).
bool SetUnitWordList(PageRequest& request, int unitType, int unitId,
                     const WordListOptions& options = {});

// The single-word view of a list. Sets PRE_GO_HIDDEN "go_hidden", PRE_GO_WORDID -1,
// NEXT_GO_HIDDEN "go_hidden" and NEXT_GO_WORDID -1; then, with a list, walks its items in file
// order for the first whose itemId is wordId: when found it sets WORD_ID (int), WORD_CONTENT,
// WORD_PHONOGRAM (ShownPhonogram), WORD_ANNOTATE, WORD_PLAYURL (UnitPackageAddress of its
// playUrl) and XML_DATA (the list's data); the item before it (the last item when none is
// found) and the item after it are offered as "" and their itemId when that id is 0 or more.
// WORD_ID itself is left to the caller for a word that is not found.
void SetUnitWord(PageRequest& request, const core::WordList* list, int unitType, int unitId,
                 int wordId);

}  // namespace pages
