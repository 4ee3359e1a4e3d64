#pragma once
// The phonics course: the page of the user's current phonics book with its lessons, the frame
// of one lesson's units sorted by kind, the frames around one unit and the exercise data of a
// card, game or sentence unit. Made by CreatePageModel; each renders once on the rendering
// thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "main_phonics.tpl": the current phonics book (BOOK_ID, always set), its name and cover from
// the "phonics" picture folder, and its lessons three to a LESSON_INFO row (HAS_ROW_2 and
// HAS_ROW_3 tell which positions of a row are filled). Nobody logged in, no current book or no
// catalogue row leave the picture defaults and an empty LESSON_INFO; a database error answers
// the empty text.
class MainPhonicsPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_phonics_ifm.tpl": the units of the lesson the query's "lessonId" names (0: the book's
// first lesson) of the book "bookId", in UNIT_INFO_A to UNIT_INFO_D by unit type 14 to 17,
// each with its picture, download address and package state. Sets nothing when nobody is
// logged in; a database error answers the empty text.
class MainPhonicsIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// The frame around one card, game or sentence unit ("pop_phonics_card.tpl", "phonics_card.tpl"
// and the game and sentence names alike): _CALLER_, UNIT_ID and UNIT_TYPE as the query holds
// them, and, when someone is logged in, BOOK_ID and LESSON_ID from the query with the lesson's
// LESSON_NO from the book's catalogue row (the last lesson of that id; "" for none, and no
// lookup while either id is 0 or less). A database error answers the empty text.
class PhonicsUnitFramePage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

class PhonicsCardPage : public PhonicsUnitFramePage {
 public:
  using PhonicsUnitFramePage::PhonicsUnitFramePage;
};
class PhonicsGamePage : public PhonicsUnitFramePage {
 public:
  using PhonicsUnitFramePage::PhonicsUnitFramePage;
};
class PhonicsSentencePage : public PhonicsUnitFramePage {
 public:
  using PhonicsUnitFramePage::PhonicsUnitFramePage;
};

// "pop_phonics_video.tpl", "phonics_video.tpl": the frame of a video unit. Instead of UNIT_ID
// and UNIT_TYPE it sets UNIT_TITLE and PLAY_URL from the unit package's list.xml (UTF-8 as the
// file holds them; both "" without the file); otherwise as PhonicsUnitFramePage.
class PhonicsVideoPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// The exercise data of a phonics unit ("phonics_card_ifm.tpl", "pop_phonics_card_ifm.tpl" and
// the game and sentence names alike): LIST_XMLDATA, the unit's list.xml as compact JSON for the
// page script, texts in UTF-8 as the file holds them and every "'" written "&#39". Unset when
// the package has no readable list.xml. The game and sentence pages shuffle each item's
// choices; the game page leaves out an item whose choices and choice sounds differ in number.
// Reads no database.
class PhonicsCardIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};
class PhonicsGameIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};
class PhonicsSentenceIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
