/*
 * Reads rows and databases for one rendering. PageRow reads one record's cells by column, converts
 * texts to the page's encoding and gives empty values for NULL or missing cells. PageRequest
 * parses the query, reads the engine and its clock once, and converts texts between the page
 * encoding, ANSI and UTF-8. Every database read passes through guarded, which turns sql::Exception
 * into DbRead::kFailed. rows and firstRow wrap loaded records without copying them, so a PageRow
 * is valid only until its table loads again.
 */
#include "pages/base/page_request.h"

#include <cstdio>

#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/table.h"
#include "db/value.h"
#include "pages/base/page_context.h"
#include "pages/base/query_readers.h"

namespace pages {

// --- PageRow

PageRow::PageRow(const sql::Record& record, PageEncoding encoding, int index)
    : record_(&record), encoding_(encoding), index_(index) {}

// Every reader goes through here and treats a null cell as a column the record lacks.
const sql::Value* PageRow::value(const std::string& column) const {
  return record_->getValue(column);
}

std::string PageRow::text(const std::string& column) const {
  const std::string stored_text = stored(column);
  return encoding_ == PageEncoding::kAnsi ? core::Utf8ToAnsi(stored_text) : stored_text;
}

std::string PageRow::stored(const std::string& column) const {
  const sql::Value* cell = value(column);
  return cell != nullptr ? cell->asString() : std::string();
}

int64_t PageRow::integer(const std::string& column) const {
  const sql::Value* cell = value(column);
  return cell != nullptr ? cell->asInteger() : 0;
}

// For example 4294967301, which is 2^32 + 5, reads as 5.
int PageRow::int32(const std::string& column) const {
  // Through the unsigned type: the low 32 bits, whatever the high ones hold.
  return static_cast<int>(static_cast<uint32_t>(integer(column)));
}

double PageRow::real(const std::string& column) const {
  const sql::Value* cell = value(column);
  return cell != nullptr ? cell->asDouble() : 0.0;
}

bool PageRow::flag(const std::string& column) const {
  const sql::Value* cell = value(column);
  return cell != nullptr && cell->asBool();
}

bool PageRow::isNull(const std::string& column) const {
  const sql::Value* cell = value(column);
  return cell == nullptr || cell->isNull();
}

// --- PageRequest

PageRequest::PageRequest(const PageModel& page, const std::string& query, PageEncoding encoding)
    : query_(PageModel::parseQuery(query)),
      encoding_(encoding),
      engine_(PageEngine()),
      now_(engine_.localNow()),
      page_(page.templatePath()) {}

std::string PageRequest::queryText(const std::string& name) const {
  return QueryText(query_, name);
}

int PageRequest::queryNumber(const std::string& name) const { return QueryNumber(query_, name); }

// text converts only on an ANSI page and ansiText only on a UTF-8 page. utf8 reverses text on an
// ANSI page, so SQL always receives UTF-8.
std::string PageRequest::text(const std::string& utf8) const {
  return encoding_ == PageEncoding::kAnsi ? core::Utf8ToAnsi(utf8) : utf8;
}

std::string PageRequest::ansiText(const std::string& ansi) const {
  return encoding_ == PageEncoding::kUtf8 ? core::AnsiToUtf8(ansi) : ansi;
}

std::string PageRequest::utf8(const std::string& pageText) const {
  return encoding_ == PageEncoding::kAnsi ? core::AnsiToUtf8(pageText) : pageText;
}

DbRead PageRequest::readUser(const std::function<void(sql::Handle)>& read) {
  // The user database is held only for this read. A closed one answers kNotOpen without calling
  // read and without setting failed_, so nobody being logged in is no failure.
  const core::UserDatabase database = engine_.openUserDatabase();
  if (!database.isOpen()) return DbRead::kNotOpen;
  return guarded(database.getHandle(), read);
}

DbRead PageRequest::readSystem(const std::function<void(sql::Handle)>& read) {
  // Unlike the user database, the system database is used by reference to the engine's own object.
  sql::Database& database = engine_.openSystemDatabase();
  if (!database.isOpen()) return DbRead::kNotOpen;
  return guarded(database.getHandle(), read);
}

// Only sql::Exception is caught; anything else read throws leaves through the caller. Values that
// read set before the throw stay set.
DbRead PageRequest::guarded(sql::Handle handle, const std::function<void(sql::Handle)>& read) {
  try {
    read(handle);
    return DbRead::kDone;
  } catch (const sql::Exception& e) {
    // A page may read once per row of a list; a broken database writes one line, not one per
    // row.
    if (!failed_) {
      std::fprintf(stderr, "page %s: database read dropped: %s\n", page_.fileName().c_str(),
                   e.what());
    }
    // failed_ stays set for the rest of the request, so later or nested failures write nothing and
    // databaseFailed reports the failure.
    failed_ = true;
    return DbRead::kFailed;
  }
}

std::vector<PageRow> PageRequest::rows(sql::Table& table) const {
  std::vector<PageRow> loaded;
  // A null record is skipped, but the row keeps its table position i as its index, so indexes can
  // skip a number.
  loaded.reserve(static_cast<size_t>(table.recordCount()));
  for (int i = 0; i < table.recordCount(); ++i) {
    const sql::Record* record = table.getRecord(i);
    if (record != nullptr) loaded.emplace_back(*record, encoding_, i);
  }
  return loaded;
}

std::optional<PageRow> PageRequest::firstRow(sql::Table& table) const {
  // The first loaded record is always given index 0.
  const sql::Record* record = table.getTopRecord();
  if (record == nullptr) return std::nullopt;
  return PageRow(*record, encoding_, 0);
}

}  // namespace pages
