/*
 * Imports an unpacked item-library package into the system database and keeps the per-item "_old"
 * columns that record which files are on disk. ImportLibraryPackage resolves the library kind,
 * reads the package, writes each listed book through ImportBook in its own transaction, then
 * copies libXml to libXml_old in the catalogue row of the package's libId. MarkLibraryItemFile
 * copies one item's itemCnt or itemMp3 into its "_old" column. ClearMissingLibraryFiles empties
 * those columns again for files no longer under the program folder. Each function opens the system
 * database from the engine itself, and no state is shared between calls.
 */
#include "handlers/library_package.h"

#include <map>
#include <optional>
#include <utility>

#include "core/files.h"
#include "core/package_readers.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/exception.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/transaction.h"
#include "webapi/lib_catalog_request.h"

namespace handlers {

namespace {

constexpr char kStatusOk[] = "OVT_OK";
constexpr char kStatusError[] = "OVT_ERROR";
constexpr char kTagSeparator = '@';

// Compares library with the folder of the three known kinds in turn; any other name, an empty one
// included, gives nullptr, and both callers then stop without touching a table.
const webapi::LibKind* LibKindOf(const std::string& library) {
  for (const webapi::LibKind* kind :
       {&webapi::kListenLibKind, &webapi::kLexiconLibKind, &webapi::kGrammarLibKind}) {
    if (library == kind->folder) return kind;
  }
  return nullptr;
}

// tags without its empty pieces: "@a@@b@" becomes "a@b".
std::string NormaliseTags(const std::string& tags) {
  std::string joined;
  size_t start = 0;
  // The loop runs while start <= size so that the piece after the last separator is visited too.
  // Tracing "@a@@b@" (size 6): pieces start at 0, 1, 3, 4 and 6, and only "a" and "b" are
  // non-empty, giving "a@b". An empty input visits one empty piece and returns "".
  while (start <= tags.size()) {
    size_t end = tags.find(kTagSeparator, start);
    if (end == std::string::npos) end = tags.size();
    if (end > start) {
      if (!joined.empty()) joined += kTagSeparator;
      joined += tags.substr(start, end - start);
    }
    start = end + 1;
  }
  return joined;
}

// The package's text as the library tables hold their texts: through the ANSI code page, as
// the catalogue requests store theirs, so that an item keeps matching its stored row.
std::string ThroughAnsi(const std::string& utf8) {
  return core::AnsiToUtf8(core::Utf8ToAnsi(utf8));
}

// Writes one book's items in one transaction; false when it could not begin or commit.
bool ImportBook(const sql::Handle& handle, const webapi::LibKind& kind, int libId,
                const core::LibraryPackageBook& book) {
  sql::Transaction transaction;
  if (!transaction.begin(handle)) return false;
  sql::Table items(handle, kind.itemTable, kind.itemDefinition);
  // Read inside the transaction, so a concurrent import of the same book sees these rows
  // only once they are complete and never adds a second row per item.
  items.open("libId == " + std::to_string(libId) + " AND bookId == " + std::to_string(book.bookId));
  // Stored rows of this book, keyed by itemId; emplace keeps the first row when two share an id.
  // Each match is erased below, so an itemId repeated in the package updates the stored row once
  // and adds a fresh row for each later repeat.
  std::map<std::string, sql::Record*> stored;
  for (int i = 0; i < items.recordCount(); ++i) {
    sql::Record* row = items.getRecord(i);
    const sql::Value* itemId = row->getValue("itemId");
    if (itemId != nullptr) stored.emplace(itemId->asString(), row);
  }
  for (const core::LibraryPackageItem& item : book.items) {
    const std::string itemId = ThroughAnsi(item.itemId);
    const std::string itemCnt = ThroughAnsi(item.itemCnt);
    // A new record is built for every item but used only when no stored row matches, and only then
    // is hitCount set to 0, so a stored row keeps its count.
    sql::Record fresh(items.fields());
    sql::Record* row = &fresh;
    auto found = stored.find(itemId);
    if (found != stored.end()) {
      row = found->second;
      stored.erase(found);
    } else {
      fresh.setInteger("hitCount", 0);
    }
    // The remaining columns are written for new and stored rows alike, so a reimport overwrites
    // local changes such as bookName or itemCnt_old.
    row->setInteger("libId", libId);
    row->setInteger("bookId", book.bookId);
    row->setString("bookName", ThroughAnsi(book.bookName));
    row->setString("itemId", itemId);
    row->setString("itemCnt", itemCnt);
    row->setString("itemMp3", ThroughAnsi(item.itemMp3));
    // The content came with the package; the audio follows item by item.
    row->setString("itemCnt_old", itemCnt);
    // Audio is marked absent on every import, even where MarkLibraryItemFile had recorded it
    // before.
    row->setString("itemMp3_old", "");
    row->setString("itemTags", ThroughAnsi(NormaliseTags(item.itemTags)));
    if (row == &fresh) {
      items.addRecord(row);
    } else {
      items.updateRecord(row);
    }
  }
  // Each book commits on its own, so rows of earlier books stay when a later book fails.
  return transaction.commit(handle);
}

// The text of a column as stored (UTF-8); empty for a null or missing one.
std::string TextOf(const sql::Record& record, const char* column) {
  const sql::Value* value = record.getValue(column);
  return value != nullptr && !value->isNull() ? value->asString() : "";
}

}  // namespace

std::string ImportLibraryPackage(core::RunningEngine& engine, const std::string& library,
                                 const std::string& xmlPath) {
  if (!core::PathExists(xmlPath)) return kStatusError;
  try {
    sql::Database& database = engine.openSystemDatabase();
    if (!database.isOpen()) return kStatusError;
    const webapi::LibKind* kind = LibKindOf(library);
    if (kind == nullptr) return kStatusError;
    const std::optional<core::LibraryPackage> package = core::ReadLibraryPackage(xmlPath);
    if (!package) return kStatusError;
    const int libId = package->libId;
    const sql::Handle handle = database.getHandle();
    for (const core::LibraryPackageBook& book : package->books) {
      if (!book.hasList) continue;
      // The first failing book ends the import with an error, and the catalogue row is then left
      // unmarked.
      if (!ImportBook(handle, *kind, libId, book)) return kStatusError;
    }
    sql::Table catalog(handle, kind->catalogTable, kind->catalogDefinition);
    catalog.open();
    // Only the first catalogue row with the package's libId is marked, and OK is returned right
    // after it; when no row matches, the loop ends in the error below although the items are
    // already committed.
    for (int i = 0; i < catalog.recordCount(); ++i) {
      sql::Record* row = catalog.getRecord(i);
      const sql::Value* id = row->getValue("libId");
      if (id == nullptr || id->asInteger() != libId) continue;
      const sql::Value* libXml = row->getValue("libXml");
      // A missing libXml column leaves libXml_old empty, which ClearMissingLibraryFiles skips as a
      // library never downloaded.
      row->setString("libXml_old", libXml != nullptr ? libXml->asString() : "");
      catalog.updateRecord(row);
      return kStatusOk;
    }
  } catch (const sql::Exception&) {
  }
  return kStatusError;
}

void MarkLibraryItemFile(core::RunningEngine& engine, const std::string& library, int rowId,
                         LibraryItemFile which) {
  try {
    sql::Database& database = engine.openSystemDatabase();
    if (!database.isOpen()) return;
    const webapi::LibKind* kind = LibKindOf(library);
    if (kind == nullptr) return;
    sql::Table items(database.getHandle(), kind->itemTable, kind->itemDefinition);
    items.open("_ID == " + std::to_string(rowId));
    sql::Record* row = items.getTopRecord();
    if (row == nullptr) return;
    // Any value but kContent picks the audio column; the target is that name with "_old" appended,
    // e.g. itemMp3 to itemMp3_old.
    const char* from = which == LibraryItemFile::kContent ? "itemCnt" : "itemMp3";
    const sql::Value* value = row->getValue(from);
    row->setString(std::string(from) + "_old", value != nullptr ? value->asString() : "");
    items.updateRecord(row);
  } catch (const sql::Exception&) {
  }
}

void ClearMissingLibraryFiles(core::RunningEngine& engine, const webapi::LibKind& kind) {
  // Nothing is caught here, unlike the two functions above: a closed database and every
  // sql::Exception reach the caller.
  sql::Database& database = engine.openSystemDatabase();
  if (!database.isOpen()) throw sql::Exception("the system database is not open");
  const sql::Handle handle = database.getHandle();
  const std::string programFolder = engine.getProgramFolder();
  sql::Table catalog(handle, kind.catalogTable, kind.catalogDefinition);
  catalog.open();
  for (int i = 0; i < catalog.recordCount(); ++i) {
    const sql::Record* library = catalog.getRecord(i);
    if (TextOf(*library, "libXml_old").empty()) continue;  // never downloaded
    const sql::Value* id = library->getValue("libId");
    const int64_t libId = id != nullptr ? id->asInteger() : 0;
    sql::Table items(handle, kind.itemTable, kind.itemDefinition);
    // The SQL filter already keeps only items whose content is recorded present; the same equality
    // is checked again below on the text as read.
    items.open("libId == " + std::to_string(libId) + " AND itemCnt == itemCnt_old");
    for (int j = 0; j < items.recordCount(); ++j) {
      sql::Record* item = items.getRecord(j);
      const std::string itemCnt = TextOf(*item, "itemCnt");
      const std::string itemMp3 = TextOf(*item, "itemMp3");
      bool changed = false;
      if (itemCnt == TextOf(*item, "itemCnt_old") &&
          !core::PathExists(core::UnitZipPath(programFolder, core::Utf8ToAnsi(itemCnt)))) {
        item->setString("itemCnt_old", "");
        changed = true;
      }
      // Audio is checked on disk under its WAV name, and only when the item has audio and its mark
      // equals the current itemMp3.
      if (!itemMp3.empty() && itemMp3 == TextOf(*item, "itemMp3_old") &&
          !core::PathExists(
              core::UnitZipPath(programFolder, core::WavNameOf(core::Utf8ToAnsi(itemMp3))))) {
        item->setString("itemMp3_old", "");
        changed = true;
      }
      // An item is written at most once, and only when one of its marks was cleared.
      if (changed) items.updateRecord(item);
    }
  }
}

}  // namespace handlers
