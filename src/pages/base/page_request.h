#pragma once
// PageRequest: what one rendering of a page works with. A page's render() makes one at its top
// and answers its output() at the end: the page's template, the parsed query, the engine and
// its clock, the page's text encoding, and reads of the user and system databases that never
// let a database error out. It belongs to that one rendering and its thread (IO, or UI for the
// load-error page, which reads no database).
//
// A render body (a UTF-8 page that answers "" when its database read fails):
//
//   std::string MainMsgCentrePage::render(const std::string& query) {
//     PageRequest request(*this, query, PageEncoding::kUtf8);
//     const int openMsgId = request.queryNumber("openMsgId");
//     const DbRead read = request.readUser([&](sql::Handle db) {
//       sql::Table notices(db, "ovt_noticelist", sql::kOvtNoticeList);
//       notices.open(" isDel == 0 ", " msgId DESC ");
//       tmpl::Rows rows;
//       for (const PageRow& row : request.rows(notices)) {
//         tmpl::Row cells;
//         cells["IS_OPEN"] = row.int32("msgId") == openMsgId;
//         cells["TITLE"] = row.text("title");
//         cells["NUM"] = row.index() + 1;
//         rows.push_back(cells);
//       }
//       request.param("NOTICE_LIST") = rows;
//     });
//     if (read == DbRead::kFailed) return "";
//     return request.output();
//   }
//
// A page that goes on after a failed read simply ignores the answer: the values it set before
// the failure stay, as the page's defaults do when nobody is logged in. Reads may nest (a user
// read that needs the system database too calls readSystem inside), and databaseFailed() tells
// whether any read of the request failed. A single value with a stated default:
//
//   const std::string sendDat = request.userValue("N", [&](sql::Handle db) {
//     sql::Table tests(db, "ovt_testTimeInfo", sql::kOvtTestTimeInfo);
//     tests.open(" testId == " + std::to_string(testId));
//     const std::optional<PageRow> first = request.firstRow(tests);
//     return first ? first->stored("sendDat") : std::string("N");
//   });
//
// Texts. A page renders in the encoding of its template file, chosen when the request is made:
// ANSI (the rule) or UTF-8. Inside a render every text is held in the page's encoding, and
// texts cross into it at three places only:
//   - text(utf8): database and package texts, and texts spelled in this source code (UTF-8,
//     such as "[未命名]"); PageRow::text does this for a column;
//   - ansiText(ansi): the engine's texts (grade name, area, user name), which are ANSI;
//   - utf8(pageText): a page text going into an SQL statement (as a literal through
//     sql::SqlTextLiteral, or a whole condition the page built).
// JSON: write it from UTF-8 texts and pass the finished text through text(); read a JSON
// column as stored (PageRow::stored), parse it, and pass each text taken from it through
// text(). Converting before writing or parsing would let a double-byte character whose second
// byte is 0x5C ("\") be read as an escape and break.
//
// Query values are taken byte for byte as the address holds them (not decoded or converted).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/database.h"
#include "pages/base/page_model.h"
#include "pages/tmpl/template.h"

namespace core {
class RunningEngine;
}  // namespace core

namespace sql {
class Record;
class Table;
class Value;
}  // namespace sql

namespace pages {

// The encoding of a page's template file, in which the page produces its texts.
enum class PageEncoding { kAnsi, kUtf8 };

// What a database read came to.
enum class DbRead {
  kDone,     // the read ran to its end
  kNotOpen,  // nobody is logged in, or the database could not be opened: the read did not run
  kFailed,   // a statement threw sql::Exception: the read stopped there; it was written to
             // standard error (the first failure of a request only)
};

// One loaded row of a table, its values read by column name in the page's encoding. Every
// reader answers its empty value (empty text, 0, false) for a NULL value and for a column the
// row does not have (a table made before the column was added). Borrows the record, which
// lives until its table's next load.
class PageRow {
 public:
  PageRow(const sql::Record& record, PageEncoding encoding, int index);

  // The text in the page's encoding (converted from UTF-8 for an ANSI page).
  std::string text(const std::string& column) const;
  // The text as stored (UTF-8), for values the page passes on unchanged or parses as JSON.
  std::string stored(const std::string& column) const;
  // The 64-bit integer (sql::Value::asInteger).
  int64_t integer(const std::string& column) const;
  // The low 32 bits of integer(), for columns the page reads as int.
  int int32(const std::string& column) const;
  double real(const std::string& column) const;
  // True exactly when the text is "1" (sql::Value::asBool).
  bool flag(const std::string& column) const;
  // True for a NULL value and for a missing column.
  bool isNull(const std::string& column) const;

  // The row's position among the rows loaded, from 0.
  int index() const { return index_; }
  const sql::Record& record() const { return *record_; }

 private:
  const sql::Value* value(const std::string& column) const;

  const sql::Record* record_;
  PageEncoding encoding_;
  int index_;
};

class PageRequest {
 public:
  // The type a database read callback answers.
  template <typename Read>
  using ReadAnswer = std::invoke_result_t<Read&, sql::Handle>;

  // Parses query (PageModel::parseQuery) and makes the template of page's template path; the
  // file is read when output() runs. Reads the engine (PageEngine()) and its clock once.
  // Throws what tmpl::Template's constructor throws for an empty path.
  PageRequest(const PageModel& page, const std::string& query,
              PageEncoding encoding = PageEncoding::kAnsi);
  PageRequest(const PageRequest&) = delete;
  PageRequest& operator=(const PageRequest&) = delete;

  // --- The query.

  const QueryMap& query() const { return query_; }
  // The value of name, byte for byte; empty when the query has none (QueryText).
  std::string queryText(const std::string& name) const;
  // The value of name as a leading decimal number; 0 when there is none (QueryNumber).
  int queryNumber(const std::string& name) const;

  // --- Texts (see the header comment).

  PageEncoding encoding() const { return encoding_; }
  // A UTF-8 text in the page's encoding.
  std::string text(const std::string& utf8) const;
  // An ANSI text (the engine's) in the page's encoding.
  std::string ansiText(const std::string& ansi) const;
  // A text in the page's encoding as UTF-8, for SQL.
  std::string utf8(const std::string& pageText) const;

  // --- The engine and the clock.

  core::RunningEngine& engine() const { return engine_; }
  // Now, in seconds since 1970: the engine's localNow() (the clock of the natives too), read
  // once when the request was made, so that a whole rendering sees one time.
  int64_t now() const { return now_; }

  // --- The databases. Reads only: writes go through the engine's operations.

  // Runs read on the current user's database when it is open (RunningEngine::
  // openUserDatabase). Catches sql::Exception; lets everything else out.
  DbRead readUser(const std::function<void(sql::Handle)>& read);
  // The same on the system database (RunningEngine::openSystemDatabase).
  DbRead readSystem(const std::function<void(sql::Handle)>& read);
  // What read answers on the user (system) database; fallback when the database is not open
  // or the read failed. read's answer gives the type; fallback converts to it.
  template <typename Read>
  ReadAnswer<Read> userValue(ReadAnswer<Read> fallback, Read&& read);
  template <typename Read>
  ReadAnswer<Read> systemValue(ReadAnswer<Read> fallback, Read&& read);
  // True once a read of this request has failed: the way to tell a database error from a
  // default after userValue or systemValue.
  bool databaseFailed() const { return failed_; }

  // The rows table has loaded, in order, read in the page's encoding.
  std::vector<PageRow> rows(sql::Table& table) const;
  // Its first loaded row; none when it loaded none.
  std::optional<PageRow> firstRow(sql::Table& table) const;

  // --- The template.

  tmpl::Template& page() { return page_; }
  // page().param(name): the parameter to assign.
  tmpl::Param& param(const std::string& name) { return page_.param(name); }
  // The page's HTML: the template read, parsed and rendered with the parameters set. Throws
  // what tmpl::Template::output throws (RenderPage turns it into the empty text).
  std::string output() { return page_.output(); }

 private:
  DbRead guarded(sql::Handle handle, const std::function<void(sql::Handle)>& read);

  const QueryMap query_;
  const PageEncoding encoding_;
  core::RunningEngine& engine_;
  const int64_t now_;
  tmpl::Template page_;
  bool failed_ = false;  // a read failed; only the first failure is written out
};

template <typename Read>
PageRequest::ReadAnswer<Read> PageRequest::userValue(ReadAnswer<Read> fallback, Read&& read) {
  readUser([&](sql::Handle db) { fallback = read(db); });
  return fallback;
}

template <typename Read>
PageRequest::ReadAnswer<Read> PageRequest::systemValue(ReadAnswer<Read> fallback, Read&& read) {
  readSystem([&](sql::Handle db) { fallback = read(db); });
  return fallback;
}

}  // namespace pages
