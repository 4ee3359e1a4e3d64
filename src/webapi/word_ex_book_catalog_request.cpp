/*
 * Turns a downloaded word-exercise catalogue from XML into rows. loadReply parses the reply into
 * document_. saveBookCatalog writes each "book" as one ovt_wordExBookCatalog row, whose lessonList
 * column is the JSON text built by WordExLessonListJson. Only after a committed save is version_
 * stored in ovt_system_ext. setVersion must come before the send because url() names the file
 * after it, and loadReply must come before saveBookCatalog, which otherwise finds nothing to
 * write.
 */
#include "webapi/word_ex_book_catalog_request.h"

#include <rapidjson/document.h>

#include <utility>

#include "core/text.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/transaction.h"
#include "webapi/lib_catalog_request.h"
#include "webapi/list_page_saver.h"

namespace webapi {

std::string WordExLessonListJson(const pugi::xml_node& book) {
  rapidjson::Document lessons(rapidjson::kArrayType);
  rapidjson::Document::AllocatorType& allocator = lessons.GetAllocator();
  // The string constructor with an allocator copies the text, so the temporary returned by XmlText
  // may go away.
  auto text = [&allocator](const pugi::xml_node& parent, const char* name) {
    return rapidjson::Value(XmlText(parent, name).c_str(), allocator);
  };
  for (const pugi::xml_node& lesson : book.child("lessonList").children("lesson")) {
    rapidjson::Value units(rapidjson::kArrayType);
    for (const pugi::xml_node& unit : lesson.child("unitList").children("unit")) {
      rapidjson::Value entry(rapidjson::kObjectType);
      // XmlInt gives 0 for a missing or non-numeric child, as the lessons test with lessonNo "x"
      // shows.
      entry.AddMember("unitNo", XmlInt(unit, "unitNo"), allocator);
      entry.AddMember("unitName", text(unit, "unitName"), allocator);
      entry.AddMember("zipFile", text(unit, "zipFile"), allocator);
      units.PushBack(entry, allocator);
    }
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("lessonNo", XmlInt(lesson, "lessonNo"), allocator);
    entry.AddMember("lessonName", text(lesson, "lessonName"), allocator);
    // AddMember and PushBack move their values and leave units and entry null, so both are
    // declared anew in each pass.
    entry.AddMember("unitList", units, allocator);
    lessons.PushBack(entry, allocator);
  }
  return CompactJsonUtf8(lessons);
}

WordExBookCatalogRequest::WordExBookCatalogRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), kDefaultConnectTimeoutSec, kDefaultTimeoutSec, true, engine) {}

void WordExBookCatalogRequest::setVersion(std::string version) { version_ = std::move(version); }

std::string WordExBookCatalogRequest::url() {
  return baseUrl() + sql::kLibWordEx + "bookCatalog@" + version_ + ".xml";
}

bool WordExBookCatalogRequest::loadReply() {
  // Resetting first means a failed parse leaves no earlier document for saveBookCatalog to write.
  document_.reset();
  const std::string& text = replyText();
  return document_.load_buffer(text.data(), text.size()) && document_.child("xml");
}

bool WordExBookCatalogRequest::saveBookCatalog(bool clearFirst) {
  const pugi::xml_node xml = document_.child("xml");
  // Without a loaded "xml" root there is nothing to save, and that counts as success.
  if (!xml) return true;
  sql::Database& database = engine().openSystemDatabase();
  if (!database.isOpen()) return true;
  try {
    const sql::Handle handle = database.getHandle();
    {
      // The emptying belongs to the transaction: readers never see the table half filled, and
      // a save that fails keeps the previous catalogue.
      sql::Transaction transaction;
      transaction.begin(handle);
      sql::Table catalog(handle, "ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog);
      sql::KeyedRows catalogById(catalog, {{"bookId"}});
      if (clearFirst) catalog.truncate();
      for (const pugi::xml_node& book : xml.children("book")) {
        const int bookId = XmlInt(book, "bookId");
        const std::string bookName = core::AnsiToUtf8(XmlText(book, "bookName"));
        const std::string lessonList = WordExLessonListJson(book);
        // inserting is ignored: bookId is written on updates too, with the same value.
        WriteRow(catalogById, {bookId}, false, [&](sql::Record& row, bool /*inserting*/) {
          row.setInteger("bookId", bookId);
          row.setString("bookName", bookName);
          row.setString("lessonList", lessonList);
        });
      }
      if (!transaction.commit(handle)) return false;
    }
    // Only a committed catalogue is recorded, so a failed save is fetched again next time.
    sql::Table system(handle, "ovt_system_ext", sql::kOvtSystemExt);
    // A missing table is not an error. The books stay committed and only the version goes
    // unrecorded.
    if (!system.exists()) return true;
    system.open();
    if (sql::Record* first = system.getTopRecord()) {
      first->setString("wordExVerMd5", core::AnsiToUtf8(version_));
      system.updateRecord(first);
    } else {
      sql::Record row(system.fields());
      row.setString("wordExVerMd5", core::AnsiToUtf8(version_));
      system.addRecord(&row);
    }
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

}  // namespace webapi
