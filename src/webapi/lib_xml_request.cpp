/*
 * Mirrors one library's item file, parsed with pugixml, into a database item table. setParams sets
 * the path that url() appends, and the libId that saveItems checks against the file and uses to
 * select and insert rows. loadReply must run before a save, since the three save methods only read
 * document_. saveItems first gathers the file into a map of books that hold maps of items. It then
 * walks the library's stored rows once, updating those the maps list and collecting the rest for
 * deletion, and finally inserts each map entry that no row matched.
 */
#include "webapi/lib_xml_request.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/text.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/table.h"
#include "db/transaction.h"

namespace webapi {

std::string NormaliseItemTags(const std::string& tags) {
  std::string joined;
  size_t begin = 0;
  // The test is <= so the piece after the last '@' is read too: "a@@b@" yields the pieces "a", "",
  // "b", "" and returns "a@b", and an empty text returns an empty text.
  while (begin <= tags.size()) {
    size_t end = tags.find('@', begin);
    if (end == std::string::npos) end = tags.size();
    if (end > begin) {
      if (!joined.empty()) joined += '@';
      joined.append(tags, begin, end - begin);
    }
    begin = end + 1;
  }
  return joined;
}

LibXmlRequest::LibXmlRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), kDefaultConnectTimeoutSec, kDefaultTimeoutSec, true, engine) {}

void LibXmlRequest::setParams(int libId, std::string path) {
  libId_ = libId;
  path_ = std::move(path);
}

std::string LibXmlRequest::url() { return baseUrl() + path_; }

bool LibXmlRequest::loadReply() {
  // Cleared first, so a reply that fails to parse leaves no earlier document for a save to mirror.
  document_.reset();
  const std::string& text = replyText();
  return document_.load_buffer(text.data(), text.size()) && document_.child("xml");
}

bool LibXmlRequest::saveGrammarLibItems(bool clearFirst) {
  return saveItems(kGrammarLibKind, clearFirst);
}

bool LibXmlRequest::saveLexiconLibItems(bool clearFirst) {
  return saveItems(kLexiconLibKind, clearFirst);
}

bool LibXmlRequest::saveListenLibItems(bool clearFirst) {
  return saveItems(kListenLibKind, clearFirst);
}

bool LibXmlRequest::saveItems(const LibKind& kind, bool clearFirst) {
  const pugi::xml_node xml = document_.child("xml");
  if (!xml) return true;
  // Rows are selected by the file's libId and new rows take the caller's: a file of another
  // library would be mixed into this one's rows.
  if (XmlInt(xml, "libId") != libId_) return false;

  // Because the maps are keyed, a bookId repeated in the file keeps only its last book element,
  // and an itemId repeated within a book keeps only its last item.
  std::map<int, LibBookEntry> books;
  for (const pugi::xml_node& bookElement : xml.children("book")) {
    LibBookEntry book;
    book.bookId = XmlInt(bookElement, "bookId");
    book.bookName = XmlText(bookElement, "bookName");
    for (const pugi::xml_node& itemElement : bookElement.child("list").children("item")) {
      LibItemEntry item;
      item.itemId = XmlText(itemElement, "itemId");
      item.itemCnt = XmlText(itemElement, "itemCnt");
      item.itemMp3 = XmlText(itemElement, "itemMp3");
      item.itemTags = NormaliseItemTags(XmlText(itemElement, "itemTags"));
      book.items[item.itemId] = std::move(item);
    }
    books[book.bookId] = std::move(book);
  }

  sql::Database& database = engine().openSystemDatabase();
  if (!database.isOpen()) return true;
  try {
    const sql::Handle handle = database.getHandle();
    sql::Transaction transaction;
    transaction.begin(handle);
    sql::Table items(handle, kind.itemTable, kind.itemDefinition);
    // After the truncate, the open below selects no rows, so every item of the file is inserted.
    if (clearFirst) items.truncate();
    items.open("libId == " + std::to_string(libId_));
    std::vector<int64_t> unlisted;
    for (int i = 0; i < items.recordCount(); ++i) {
      sql::Record* row = items.getRecord(i);
      const sql::Value* key = row->getKeyValue();
      const sql::Value* bookId = row->getValue("bookId");
      const sql::Value* itemId = row->getValue("itemId");
      // A row without a bookId value is looked up as book 0.
      auto book = books.find(static_cast<int>(bookId != nullptr ? bookId->asInteger() : 0));
      if (book == books.end()) {
        unlisted.push_back(key->asInteger());
        continue;
      }
      // Stored itemIds are UTF-8 while the map keys are the file's ANSI texts, so the stored value
      // is converted before the lookup.
      auto item =
          book->second.items.find(core::Utf8ToAnsi(itemId != nullptr ? itemId->asString() : ""));
      if (item == book->second.items.end()) {
        unlisted.push_back(key->asInteger());
        continue;
      }
      row->setString("itemCnt", core::AnsiToUtf8(item->second.itemCnt));
      row->setString("itemMp3", core::AnsiToUtf8(item->second.itemMp3));
      row->setString("bookName", core::AnsiToUtf8(book->second.bookName));
      row->setString("itemTags", core::AnsiToUtf8(item->second.itemTags));
      items.updateRecord(row);
      // Marking the entry keeps it out of the insert loop below; two stored rows for the same book
      // and item are both updated.
      item->second.matched = true;
    }
    for (const auto& [bookId, book] : books) {
      for (const auto& [itemId, item] : book.items) {
        if (item.matched) continue;
        sql::Record row(items.fields());
        row.setInteger("libId", libId_);
        row.setInteger("bookId", bookId);
        row.setString("bookName", core::AnsiToUtf8(book.bookName));
        row.setString("itemId", core::AnsiToUtf8(itemId));
        row.setString("itemCnt", core::AnsiToUtf8(item.itemCnt));
        row.setString("itemMp3", core::AnsiToUtf8(item.itemMp3));
        row.setString("itemCnt_old", "");
        row.setString("itemMp3_old", "");
        row.setString("itemTags", core::AnsiToUtf8(item.itemTags));
        row.setInteger("hitCount", 0);
        items.addRecord(&row);
      }
    }
    // All unlisted rows are deleted by _ID in one statement, after the walk over the rows.
    if (!unlisted.empty()) items.deleteRecords("_ID " + SqlInList(unlisted));
    return transaction.commit(handle);
  } catch (const sql::Exception&) {
    return false;
  }
}

}  // namespace webapi
