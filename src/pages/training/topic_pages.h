#pragma once
// The topic pages: the extension textbooks of the user's catalogue studied topic by topic, the
// book page with its lessons three to a row and the unit list of one lesson. Made by
// CreatePageModel; each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "main_topic.tpl": the first extension textbook not deleted, in stored order (BOOK_ID,
// BOOK_NAME, its cover from the "topic" picture folder) and its lessons three to a row in
// LESSON_INFO. Without the system database only the empty book values are set; without a user
// LESSON_INFO is set and empty. A database error answers the empty text.
class MainTopicPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_topic_ifm.tpl": the units of type 1 of the query's lesson ("lessonId", 0 for the first
// one) of the extension textbook "bookId", each with its picture from the "topic" folder and
// its package state. Without a user only EVAL_STATE is set; a database error answers the empty
// text.
class MainTopicIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
