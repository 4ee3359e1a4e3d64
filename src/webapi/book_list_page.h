#pragma once
// The one saver of the two book list requests (the student's and the teacher's), which share
// their reply and their four tables. Used by BookListNewRequest and BookListTeacherRequest on
// their caller's thread.

#include <rapidjson/document.h>

#include "core/running_engine.h"

namespace webapi {

// Writes the books of list into the user database in one page. "bookType" (integer, 0 when
// missing or of another type) chooses the table: 0 ovt_bookcatalog, 1 ovt_bookextcatalog,
// 2 ovt_phoneticcatalog, 3 ovt_phonicscatalog; other types are skipped. "bookId" (32-bit
// integer), "bookName", "picurl" and "gradeName" (texts) are required; "lessonList" is stored as
// compact UTF-8 JSON text, empty when it is no array; "isDel" is optional (default false);
// "publishName" is stored for type 1 only. A book is matched by its bookId within its table and
// updated in place. clearFirst empties the four tables inside the page's transaction. False,
// writing nothing, when list is null; otherwise as SaveListPage.
bool SaveBookListPage(core::RunningEngine& engine, const rapidjson::Value* list, bool clearFirst);

}  // namespace webapi
