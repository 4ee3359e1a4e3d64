#include "pages/tmpl/template.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "pages/tmpl/template_program.h"

namespace tmpl {
namespace {

// What a default-configured output stream writes.
template <typename T>
std::string FormatValue(T value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatValue(bool value) { return value ? "1" : "0"; }

// Six significant digits, the shortest of fixed and exponent form, as "%g" writes it.
std::string FormatValue(double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

// Names are short: comparing their bytes in place is cheaper than a call.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The text under the empty name in the first row; empty when there is none.
std::string_view RowsText(const Rows& rows) {
  if (rows.empty()) return {};
  const Cell* cell = rows.front().find("");
  return cell == nullptr ? std::string_view() : std::string_view(cell->text());
}

// A plain value has no rows, or exactly one with a cell under the empty name.
bool RowsArePlain(const Rows& rows) {
  if (rows.empty()) return true;
  return rows.size() == 1 && rows.front().find("") != nullptr;
}

// What a name stands for where it is used: a parameter, a row's cell or a loop variable.
struct Value {
  bool found = false;
  std::string_view text;
  bool plain = true;
  // The rows a loop over the value walks; null for one row without visible cells, which is
  // what a plain value given by a cell or a loop variable amounts to.
  const Rows* rows = nullptr;
};

Value ParamValue(const Param& param) {
  return {true, param.text(), param.isPlain(), &param.rows()};
}

// A cell with a text, or without inner rows, is a plain value; otherwise its rows are a loop.
Value CellValue(const Cell& cell) {
  if (!cell.text().empty() || cell.rows() == nullptr) return {true, cell.text(), true, nullptr};
  return {true, RowsText(*cell.rows()), RowsArePlain(*cell.rows()), cell.rows()};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Truth for TMPL_IF and TMPL_UNLESS: after trimming and dropping the first ".", a text with
// another "." or any character other than "0" is true; a text of only zeros is false for a
// plain value and true for a loop value; an empty plain value is false.
bool IsTrue(const Value& value) {
  if (value.plain && value.text.empty()) return false;
  std::size_t begin = 0;
  std::size_t end = value.text.size();
  while (begin < end && IsBlank(value.text[begin])) ++begin;
  while (end > begin && IsBlank(value.text[end - 1])) --end;
  bool dotSeen = false;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = value.text[i];
    if (c == '.' && !dotSeen) {
      dotSeen = true;
    } else if (c != '0') {
      return true;  // a second "." counts as well
    }
  }
  return !value.plain;
}

void AppendJs(std::string* out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\'':
        *out += "\\'";
        break;
      case '"':
        *out += "\\\"";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      default:
        *out += c;
    }
  }
}

// The apostrophe keeps its ";": without it a digit after it would extend the reference.
void AppendHtml(std::string* out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&#39;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        continue;
    }
    out->append(text.data() + from, i - from);
    out->append(entity.data(), entity.size());
    from = i + 1;
  }
  out->append(text.data() + from, text.size() - from);
}

void AppendUrl(std::string* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z')) {
      *out += c;
    } else if (byte == ' ') {
      *out += '+';
    } else {
      *out += '%';
      *out += kHex[byte >> 4];
      *out += kHex[byte & 0x0F];
    }
  }
}

void AppendEscaped(std::string* out, std::string_view text, EscapeMode mode) {
  switch (mode) {
    case kEscapeNone:
      out->append(text);
      break;
    case kEscapeJs:
      AppendJs(out, text);
      break;
    case kEscapeHtml:
      AppendHtml(out, text);
      break;
    case kEscapeUrl:
      AppendUrl(out, text);
      break;
  }
}

// One pass of a loop: the row's cells hide the enclosing scope's names, and the loop
// variables hide both.
struct Scope {
  const Scope* parent = nullptr;
  const Row* row = nullptr;  // null for a row without visible cells
  std::size_t index = 0;     // from 1
  std::size_t total = 0;
  std::string_view count;
  std::string_view totalText;
};

using Params = std::map<std::string, Param, std::less<>>;

// Renders a program's nodes into one output text in a single walk; the text of the
// template and of the values is copied once and never scanned again.
class Renderer {
 public:
  Renderer(const Program& program, const Params& params, std::string* out)
      : program_(program), params_(params), out_(out) {}

  void run(std::size_t from, std::size_t to, const Scope* scope) {
    for (std::size_t i = from; i < to; ++i) {
      const Node& node = program_.nodes[i];
      switch (node.kind) {
        case Node::Kind::kText:
          out_->append(program_.text, node.textBegin, node.textLength);
          break;
        case Node::Kind::kVar:
          AppendEscaped(out_, lookup(node, scope).text, node.escape);
          break;
        case Node::Kind::kIf:
        case Node::Kind::kUnless: {
          const Value value = lookup(node, scope);
          bool condition = value.found && IsTrue(value);
          if (node.kind == Node::Kind::kUnless) condition = !condition;
          if (condition) {
            run(i + 1, node.elseAt, scope);
          } else {
            run(node.elseAt, node.end, scope);
          }
          i = node.end - 1;
          break;
        }
        case Node::Kind::kLoop:
          loop(i, lookup(node, scope), scope);
          i = node.end - 1;
          break;
      }
    }
  }

 private:
  Value lookup(const Node& node, const Scope* scope) const {
    if (scope != nullptr && node.loopVariable != kNotLoopVariable) {
      return {true, loopVariable(*scope, node.loopVariable), true, nullptr};
    }
    for (const Scope* s = scope; s != nullptr; s = s->parent) {
      if (s->row == nullptr) continue;
      if (const Cell* cell = s->row->find(node.name)) return CellValue(*cell);
    }
    auto it = params_.find(node.name);
    if (it == params_.end()) return {};
    return ParamValue(it->second);
  }

  static std::string_view loopVariable(const Scope& scope, LoopVariable variable) {
    const auto flag = [](bool on) { return std::string_view(on ? "1" : "0"); };
    switch (variable) {
      case kLoopFirst:
        return flag(scope.index == 1);
      case kLoopLast:
        return flag(scope.index == scope.total);
      case kLoopInner:
        return flag(scope.index >= 2 && scope.index < scope.total);
      case kLoopOdd:
        return flag(scope.index % 2 == 1);
      case kLoopEven:
        return flag(scope.index % 2 == 0);
      case kLoopCount:
      case kLoopCounter:
        return scope.count;
      case kLoopTotal:
        return scope.totalText;
      case kNotLoopVariable:
        break;
    }
    return {};
  }

  // Renders the body once per row, each pass followed by one LF.
  void loop(std::size_t at, const Value& value, const Scope* parent) {
    if (!value.found) return;
    const Node& node = program_.nodes[at];
    Scope scope;
    scope.parent = parent;
    scope.total = value.rows == nullptr ? 1 : value.rows->size();
    const std::string totalText = FormatValue(scope.total);
    scope.totalText = totalText;
    char count[24];
    const auto pass = [&](const Row* row) {
      ++scope.index;
      scope.row = row;
      scope.count = std::string_view(
          count, std::to_chars(count, count + sizeof count, scope.index).ptr - count);
      run(at + 1, node.end, &scope);
      *out_ += '\n';
    };
    if (value.rows == nullptr) {
      pass(nullptr);
    } else {
      for (const Row& row : *value.rows) pass(&row);
    }
  }

  const Program& program_;
  const Params& params_;
  std::string* out_;
};

}  // namespace

// ---- Cell

Cell::Cell() = default;
Cell::Cell(const Cell& other)
    : text_(other.text_), rows_(other.rows_ ? std::make_unique<Rows>(*other.rows_) : nullptr) {}
Cell::Cell(Cell&& other) noexcept = default;
Cell& Cell::operator=(const Cell& other) {
  if (this != &other) *this = Cell(other);
  return *this;
}
Cell& Cell::operator=(Cell&& other) noexcept = default;
Cell::~Cell() = default;

Cell& Cell::operator=(int value) { return *this = FormatValue(value); }
Cell& Cell::operator=(unsigned int value) { return *this = FormatValue(value); }
Cell& Cell::operator=(long value) { return *this = FormatValue(value); }
Cell& Cell::operator=(long long value) { return *this = FormatValue(value); }
Cell& Cell::operator=(bool value) { return *this = FormatValue(value); }
Cell& Cell::operator=(double value) { return *this = FormatValue(value); }
Cell& Cell::operator=(const char* value) { return *this = std::string(value); }
Cell& Cell::operator=(const std::string& value) {
  text_ = value;
  return *this;
}
Cell& Cell::operator=(const Rows& rows) {
  rows_ = std::make_unique<Rows>(rows);
  return *this;
}

// ---- Row

Row::Row(const Row& other) {
  cells_.reserve(other.cells_.size());
  for (const Entry& entry : other.cells_) {
    cells_.push_back({entry.name, std::make_unique<Cell>(*entry.cell)});
  }
}

Row& Row::operator=(const Row& other) {
  if (this != &other) *this = Row(other);
  return *this;
}

Row::~Row() = default;

Cell& Row::operator[](const std::string& name) {
  std::string upper = UpperAscii(name);
  for (Entry& entry : cells_) {
    if (SameName(entry.name, upper)) return *entry.cell;
  }
  cells_.push_back({std::move(upper), std::make_unique<Cell>()});
  return *cells_.back().cell;
}

const Cell* Row::find(std::string_view upperName) const {
  for (const Entry& entry : cells_) {
    if (SameName(entry.name, upperName)) return entry.cell.get();
  }
  return nullptr;
}

// ---- Param

Param::~Param() = default;

Param& Param::operator=(int value) { return append(FormatValue(value)); }
Param& Param::operator=(unsigned int value) { return append(FormatValue(value)); }
Param& Param::operator=(long value) { return append(FormatValue(value)); }
Param& Param::operator=(long long value) { return append(FormatValue(value)); }
Param& Param::operator=(bool value) { return append(FormatValue(value)); }
Param& Param::operator=(double value) { return append(FormatValue(value)); }
Param& Param::operator=(const char* value) { return append(value); }
Param& Param::operator=(const std::string& value) { return append(value); }
Param& Param::operator=(const Rows& rows) {
  rows_ = rows;
  return *this;
}

Param& Param::operator=(Rows&& rows) {
  rows_ = std::move(rows);
  return *this;
}

Param& Param::append(std::string text) {
  rows_.emplace_back()[""] = std::move(text);
  return *this;
}

std::string_view Param::text() const { return RowsText(rows_); }

bool Param::isPlain() const { return RowsArePlain(rows_); }

// ---- Exceptions

syntax_ex::syntax_ex(const std::string& message, std::string fileName, int line, std::string detail)
    : std::runtime_error(message),
      fileName_(std::move(fileName)),
      line_(line),
      detail_(std::move(detail)) {}

runtime_ex::runtime_ex(const std::string& message, std::string fileName)
    : std::runtime_error(message), fileName_(std::move(fileName)) {}

// ---- Template

Template::Template(const std::string& fileName) : fileName_(fileName) {
  if (fileName_.empty()) throw "Template file name not specified";
}

Template::~Template() = default;

Param& Template::param(const std::string& name) {
  std::string upper = UpperAscii(name);
  Param& param = params_[upper];
  param.rows_.clear();
  param.name_ = std::move(upper);
  return param;
}

std::string Template::output() {
  const Program program = LoadProgram(fileName_);
  std::string out;
  out.reserve(program.text.size());
  Renderer(program, params_, &out).run(0, program.nodes.size(), nullptr);
  return out;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendHtml(&out, text);
  return out;
}

}  // namespace tmpl
