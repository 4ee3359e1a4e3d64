#pragma once
// The template engine's values and entry point: a page builds one Template for its file,
// assigns parameters and renders once. A Template owns everything it holds and shares nothing
// with other templates, so each thread may render its own template at the same time.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tmpl {

class Row;

// The rows of one loop, in the order they are rendered.
using Rows = std::list<Row>;

// The value of one name in a loop row: a text, and optionally the rows of an inner loop.
// Copying a cell copies its inner rows deeply.
class Cell {
 public:
  Cell();
  Cell(const Cell& other);
  Cell(Cell&& other) noexcept;
  Cell& operator=(const Cell& other);
  Cell& operator=(Cell&& other) noexcept;
  ~Cell();

  // Each replaces the text by the value's text; the inner rows stay.
  Cell& operator=(int value);
  Cell& operator=(unsigned int value);
  Cell& operator=(long value);       // a 64-bit value as std::int64_t spells it
  Cell& operator=(long long value);  // a 64-bit value as database ids spell it
  Cell& operator=(bool value);
  Cell& operator=(double value);
  Cell& operator=(const char* value);
  Cell& operator=(const std::string& value);
  // Gives the cell its own copy of `rows` as an inner loop; the text stays.
  Cell& operator=(const Rows& rows);

  const std::string& text() const { return text_; }
  // The inner loop's rows; null when none were assigned.
  const Rows* rows() const { return rows_.get(); }

 private:
  std::string text_;
  std::unique_ptr<Rows> rows_;
};

// One loop row: cells under unique upper-case names. Rows hold few cells and are read far more
// often than filled, so a short list searched in turn beats a tree; each cell has its own
// allocation so that a reference to it stays valid while others are added.
class Row {
 public:
  Row() = default;
  Row(const Row& other);
  Row(Row&&) noexcept = default;
  Row& operator=(const Row& other);
  Row& operator=(Row&&) noexcept = default;
  ~Row();

  // The cell under the upper-cased `name` (ASCII a-z only), inserted empty when absent.
  Cell& operator[](const std::string& name);
  // The cell under `upperName` exactly; null when absent.
  const Cell* find(std::string_view upperName) const;

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<Cell> cell;
  };
  std::vector<Entry> cells_;
};

// The value of one template parameter: a plain value is one row holding its text under the
// empty name; a loop value is its rows.
class Param {
 public:
  Param() = default;
  Param(const Param&) = default;
  Param(Param&&) = default;
  Param& operator=(const Param&) = default;
  Param& operator=(Param&&) = default;
  virtual ~Param();

  // Each appends one row holding the value's text under the empty name; earlier rows stay.
  Param& operator=(int value);
  Param& operator=(unsigned int value);
  Param& operator=(long value);
  Param& operator=(long long value);
  Param& operator=(bool value);
  Param& operator=(double value);
  Param& operator=(const char* value);
  Param& operator=(const std::string& value);
  // Replaces the rows by a copy of `rows` (a loop); the name stays.
  Param& operator=(const Rows& rows);
  // Replaces the rows by `rows` themselves, for a loop built only to be rendered: a long list
  // is not copied cell by cell.
  Param& operator=(Rows&& rows);

  const std::string& name() const { return name_; }
  const Rows& rows() const { return rows_; }
  // The text under the empty name in the first row; empty when there is none.
  std::string_view text() const;
  // True with no rows, or with exactly one row that has a cell under the empty name.
  bool isPlain() const;

 private:
  friend class Template;
  Param& append(std::string text);

  Rows rows_;
  std::string name_;
};

// A tag or block error: what() is the message ("Malformed tag", ...), with the template's
// file name, the line (0 when it cannot be told) and a detail text.
class syntax_ex : public std::runtime_error {
 public:
  syntax_ex(const std::string& message, std::string fileName, int line, std::string detail);
  const std::string& fileName() const { return fileName_; }
  int line() const { return line_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string fileName_;
  int line_;
  std::string detail_;
};

// A file that could not be read (or includes nested too deeply): what() is the message,
// with the template's own file name.
class runtime_ex : public std::runtime_error {
 public:
  runtime_ex(const std::string& message, std::string fileName);
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// One template file being filled and rendered; used by one thread at a time.
class Template {
 public:
  // Stores the path; the file is read only by output(). Throws the bare text
  // "Template file name not specified" (a const char*) when `fileName` is empty.
  explicit Template(const std::string& fileName);
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;
  virtual ~Template();

  // The parameter under the upper-cased `name` (ASCII a-z only), created when absent and
  // emptied when present, so the value rendered is the one assigned after the last call.
  Param& param(const std::string& name);

  // Reads the file, expands its includes and renders it with the parameters. Every call
  // starts afresh. Throws runtime_ex when a file cannot be read and syntax_ex when a tag or
  // block is malformed; nothing is returned then.
  std::string output();

  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::map<std::string, Param, std::less<>> params_;
};

// text as HTML character data: "&", '"', "'", "<" and ">" become "&amp;", "&quot;", "&#39;",
// "&lt;" and "&gt;", as ESCAPE=HTML writes them. The one escaper of the program: pages use it for
// texts that people type or that come from outside before they reach markup.
std::string HtmlEscape(std::string_view text);

}  // namespace tmpl
