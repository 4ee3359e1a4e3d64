/*
 * Writes one page of books into four catalogue tables inside SaveListPage's callback. When
 * clearFirst is set, the four tables are emptied first. Each list element is then checked, routed
 * to a table by bookType, and inserted or updated by its bookId through WriteRow. Texts are read
 * in ANSI and stored in UTF-8, and lessonList is kept as compact UTF-8 JSON.
 */
#include "webapi/book_list_page.h"

#include <string>

#include "core/text.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "webapi/element_reader.h"
#include "webapi/json_reply.h"
#include "webapi/list_page_saver.h"

namespace webapi {
namespace {

// The tables by bookType, in the order a first page empties them.
struct BookTable {
  const char* name;
  const sql::Field* definition;
};
// The position is the bookType: books and booksById are built in this order and indexed by
// bookType.
constexpr BookTable kBookTables[] = {
    {"ovt_bookcatalog", sql::kOvtBookCatalog},
    {"ovt_bookextcatalog", sql::kOvtBookExtCatalog},
    {"ovt_phoneticcatalog", sql::kOvtPhoneticCatalog},
    {"ovt_phonicscatalog", sql::kOvtPhonicsCatalog},
};
constexpr int kExtensionBookType = 1;  // the one table with publishName

}  // namespace

// A null list returns before SaveListPage is called, so nothing is cleared.
bool SaveBookListPage(core::RunningEngine& engine, const rapidjson::Value* list, bool clearFirst) {
  if (list == nullptr) return false;
  return SaveListPage(engine, nullptr, [list, clearFirst](const sql::Handle& handle) {
    if (clearFirst) {
      std::string clear;
      for (const BookTable& table : kBookTables)
        clear += std::string("delete from ") + table.name + ";";
      sql::RecordSet(handle).query(clear);
    }
    sql::Table books[] = {{handle, kBookTables[0].name, kBookTables[0].definition},
                          {handle, kBookTables[1].name, kBookTables[1].definition},
                          {handle, kBookTables[2].name, kBookTables[2].definition},
                          {handle, kBookTables[3].name, kBookTables[3].definition}};
    // Keying on bookId makes a repeated id in the same table an update rather than a second row.
    sql::KeyedRows booksById[] = {{books[0], {{"bookId"}}},
                                  {books[1], {{"bookId"}}},
                                  {books[2], {{"bookId"}}},
                                  {books[3], {{"bookId"}}}};
    for (const rapidjson::Value& element : list->GetArray()) {
      ElementReader book(element);
      int bookId = 0;
      // All required fields are read before the single skip check, so a missing text anywhere
      // skips the book.
      const bool hasId = ReadInt(element, "bookId", bookId);
      const std::string bookName = book.text("bookName");
      const std::string picurl = book.text("picurl");
      const std::string gradeName = book.text("gradeName");
      if (!hasId || !book.complete()) continue;
      int bookType = 0;
      ReadInt(element, "bookType", bookType);
      // Types outside 0 to 3 are skipped, which also keeps books[bookType] within the four tables.
      if (bookType < 0 || bookType > 3) continue;
      const rapidjson::Value* lessons = book.optionalArray("lessonList");
      // A lessonList that is not an array is stored as the empty string.
      const std::string lessonList = lessons != nullptr ? CompactJsonUtf8(*lessons) : std::string();
      const bool isDel = book.boolean("isDel", false);
      const bool extension = bookType == kExtensionBookType;
      const std::string publishName = extension ? book.text("publishName", "") : std::string();
      WriteRow(booksById[bookType], {bookId}, false, [&](sql::Record& row, bool inserting) {
        // bookId is written only on insert; an update keeps the stored row and its _ID.
        if (inserting) row.setInteger("bookId", bookId);
        row.setString("bookName", core::AnsiToUtf8(bookName));
        row.setString("picurl", core::AnsiToUtf8(picurl));
        row.setString("gradeName", core::AnsiToUtf8(gradeName));
        row.setString("lessonList", lessonList);
        row.setBool("isDel", isDel);
        // Only the type 1 table has the publishName column.
        if (extension) row.setString("publishName", core::AnsiToUtf8(publishName));
      });
    }
  });
}

}  // namespace webapi
