/*
 * Implements the text helpers declared in core/text.h as free functions, none of which keeps state
 * between calls. Encoding conversions call the platform's UTF-16 routines, so going between the
 * ANSI code page and UTF-8 takes two steps through UTF-16. Escaping, splitting, trimming and URL
 * encoding work byte by byte on std::string. SplitAnsiString and HoldsPathSeparator first move the
 * text to UTF-8, so a double-byte character cannot be mistaken for an ASCII separator.
 * UnescapeUnicodeToAnsi calls JsonUnescapeUnicode twice, first to count units and then to fill a
 * buffer of exactly that size, and the date helpers go through the C library's local-time
 * functions.
 */
#include "core/text.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/code_page.h"
#include "platform/uuid.h"

namespace core {

using platform::CodePage;

// Two steps: the UTF-8 bytes become UTF-16 units, which are then written in the ANSI code page.
std::string Utf8ToAnsi(const std::string& text) {
  return platform::WideToMultiByte(CodePage::kAnsi,
                                   platform::MultiByteToWide(CodePage::kUtf8, text));
}

std::string AnsiToUtf8(const std::string& text) {
  return platform::WideToMultiByte(CodePage::kUtf8,
                                   platform::MultiByteToWide(CodePage::kAnsi, text));
}

std::u16string AnsiToWide(const std::string& text) {
  return platform::MultiByteToWide(CodePage::kAnsi, text);
}

std::string WideToAnsi(const std::u16string& text) {
  return platform::WideToMultiByte(CodePage::kAnsi, text);
}

namespace {

int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// One pass over the bytes. `emit` counts every unit and stores it only when out is not null, so a
// counting call with null and a writing call give the same count for the same text.
int JsonUnescapeUnicode(const char* text, char16_t* out, int mode) {
  assert(text != nullptr);
  // Checked before anything is emitted, so a wrong mode leaves out untouched.
  if (mode != kJsonUnescapeMode) return -1;
  int count = 0;
  auto emit = [&](unsigned value) {
    if (out != nullptr) out[count] = static_cast<char16_t>(value);
    ++count;
  };
  // Read as unsigned bytes so that bytes of 0x80 and above become units 128..255 rather than
  // negative values.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    if (*p != '\\') {
      emit(*p++);
      continue;
    }
    if (p[1] == 0) {  // a backslash that ends the text
      emit(0);
      break;
    }
    if (p[1] == 'u') {
      // Up to four characters, none past the end; the value is the hex digits they begin with.
      p += 2;
      unsigned value = 0;
      bool digits = true;
      for (int i = 0; i < 4 && *p != 0; ++i, ++p) {
        int digit = HexDigitValue(*p);
        if (digit < 0) digits = false;
        if (digits) value = value * 16 + static_cast<unsigned>(digit);
      }
      emit(value);
      continue;
    }
    emit(p[1]);
    if (p[2] == 0) break;  // "\" and one character end the text
    emit(p[2]);
    p += 3;
  }
  return count;
}

// Counts with a null buffer first, then sizes the UTF-16 string to exactly that count before the
// second call writes into it; the count is not -1 because the accepted mode is passed.
std::string UnescapeUnicodeToAnsi(const char* text) {
  int count = JsonUnescapeUnicode(text, nullptr, kJsonUnescapeMode);
  std::u16string wide(static_cast<size_t>(count), u'\0');
  JsonUnescapeUnicode(text, wide.data(), kJsonUnescapeMode);
  // WideToAnsi stops at the first unit 0, as a zero-terminated buffer would.
  return WideToAnsi(wide);
}

std::string ReplaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement) {
  // An empty search is found at every position without advancing from, so the loop would not end;
  // the text is answered as it is instead.
  if (search.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // Each search resumes at from, just past the previous match, so matches never overlap and
  // inserted text is never rescanned: "aaaa" searched for "aa" matches at 0 and 2 and gives "bb".
  for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
    out.append(text, from, at - from);
    out += replacement;
    from = at + search.size();
  }
  // Copies whatever follows the last match, or the whole text when nothing matched.
  out.append(text, from, std::string::npos);
  return out;
}

void SplitString(std::vector<std::string>& out, const std::string& text,
                 const std::string& separator, bool keep_empty) {
  // Cleared first, so the pieces replace what the caller's vector held rather than following it.
  out.clear();
  if (separator.empty()) {
    out.push_back(text);
    return;
  }
  size_t from = 0;
  for (;;) {
    size_t at = text.find(separator, from);
    // The last piece runs to the end of the text; it is empty when the text ends with a separator,
    // as in "x;y;".
    size_t end = at == std::string::npos ? text.size() : at;
    // end > from drops empty pieces unless keep_empty is set; an empty text with keep_empty still
    // yields one empty piece.
    if (keep_empty || end > from) out.emplace_back(text, from, end - from);
    if (at == std::string::npos) break;
    from = at + separator.size();
  }
}

void SplitAnsiString(std::vector<std::string>& out, const std::string& ansi,
                     const std::string& separator, bool keep_empty) {
  // In UTF-8 every byte of a non-ASCII character is 0x80 or above and cannot match an ASCII
  // separator; each piece is then converted back separately.
  SplitString(out, AnsiToUtf8(ansi), separator, keep_empty);
  for (std::string& piece : out) piece = Utf8ToAnsi(piece);
}

namespace {

// The C library's white space in the "C" locale; bytes of 0x80 and above never count.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void TrimLeft(std::string& text) {
  size_t n = 0;
  while (n < text.size() && IsSpace(text[n])) ++n;
  text.erase(0, n);
}

void TrimRight(std::string& text) {
  size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  text.resize(n);
}

void Trim(std::string& text) {
  TrimRight(text);
  TrimLeft(text);
}

std::string FileNameOfPath(const std::string& path) {
  // Either slash counts, so "a/b\c" gives "c"; a path ending in a separator gives the empty text
  // because substr starts at the end.
  size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string ToUpperAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // Only ASCII letters change, so both bytes of a double-byte character stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsUuidText(const std::string& text) {
  // The platform's check knows the lower-case form it writes; a digit's case does not change
  // the UUID.
  std::string lower = text;
  // Only A..F are lowered; other upper-case letters stay, so a G still fails the platform check.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return platform::IsUuidText(lower);
}

bool HoldsPathSeparator(const std::string& ansi) {
  // Searched in UTF-8 for the same reason as in SplitAnsiString: a trailing byte of a double-byte
  // character can equal "\" in the ANSI form.
  return AnsiToUtf8(ansi).find_first_of("/\\") != std::string::npos;
}

std::string FormatString(const char* format, ...) {
  // Results shorter than 512 bytes are written here; vsnprintf still returns the full length when
  // they are longer.
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // A va_list cannot be read twice, so this copy serves the second vsnprintf when the result is
  // longer than the buffer.
  va_copy(again, args);
  int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  // out stays empty when vsnprintf reports an error with a negative count.
  std::string out;
  // needed excludes the terminating zero, so the result fits only when needed is at most 511: 511
  // x's fit here, 512 take the second call.
  if (needed >= 0 && static_cast<size_t>(needed) < sizeof small) {
    out.assign(small, static_cast<size_t>(needed));
  } else if (needed > 0) {
    out.resize(static_cast<size_t>(needed));
    // size + 1 lets vsnprintf write its zero onto the terminator that std::string keeps after its
    // content.
    std::vsnprintf(out.data(), out.size() + 1, format, again);
  }
  va_end(again);
  return out;
}

std::string Int64ToString(int64_t value) { return std::to_string(value); }

namespace {

// Drops every "\r\n", then every remaining "\n"; then writes tab, vertical tab and form feed
// as a space and every other byte as `escape` answers (nullptr keeps the byte).
void EscapeOneLine(std::string& text, const char* (*escape)(char)) {
  // Pairs go before lone line feeds, so "\r\r\n\n" loses its pair first, then the last \n, leaving
  // one \r.
  std::string flat = ReplaceAll(ReplaceAll(text, "\r\n", ""), "\n", "");
  std::string out;
  out.reserve(flat.size());
  for (char c : flat) {
    if (c == '\t' || c == '\v' || c == '\f') {
      out += ' ';
    } else if (const char* replacement = escape(c)) {
      out += replacement;
    } else {
      out += c;
    }
  }
  text.swap(out);
}

const char* XmlEntity(char c) {
  // Called on every byte, so each & is replaced and an existing entity such as "&amp;" is escaped
  // again.
  switch (c) {
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

const char* JsQuoteEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\'':
      return "\\'";
    default:
      return nullptr;
  }
}

}  // namespace

void XmlEscape(std::string& text) { EscapeOneLine(text, XmlEntity); }

void JsStringEscape(std::string& text) { EscapeOneLine(text, JsQuoteEscape); }

// Only high bytes and the space are encoded; %, & and = pass unchanged, so an already encoded
// "%41" stays "%41".
std::string UrlEncodeHigh(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      out += '%';
      // High nibble, then low nibble: byte 0xB2 becomes "%B2".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else if (c == ' ') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

std::string EncodeQueryValue(const std::string& text, bool inUrl) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Control bytes are tested on the unsigned value, so high bytes are never special; a zero byte
    // inside the text becomes "%00".
    const bool special = c == '%' || c == '&' || c == '+' || c == '=' || c == '#' || byte < 0x20 ||
                         byte == 0x7F || (inUrl && c == ' ');
    if (special) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

bool ParseDateTime14(const std::string& text, int64_t& out) {
  // Checked before out is touched, so a failing call leaves the caller's value.
  if (text.size() != 14) return false;
  auto field = [&text](size_t at, size_t length) {
    // atoi stops at the first non-digit and gives 0 when none leads, so fields are not validated.
    return std::atoi(text.substr(at, length).c_str());
  };
  std::tm tm{};
  tm.tm_year = field(0, 4) - 1900;
  tm.tm_mon = field(4, 2) - 1;
  tm.tm_mday = field(6, 2);
  tm.tm_hour = field(8, 2);
  tm.tm_min = field(10, 2);
  tm.tm_sec = field(12, 2);
  // mktime normalizes out-of-range fields, so month 13 rolls into January of the following year.
  tm.tm_isdst = 0;
  out = static_cast<int64_t>(std::mktime(&tm));
  return true;
}

namespace {

// Decimal with a leading "0" below 10.
std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string MakeDateTime14(int year, int month, int day, int hour, int minute, int second) {
  // The year is not padded, so a year below 1000 gives fewer than 14 digits.
  return std::to_string(year) + TwoDigits(month) + TwoDigits(day) + TwoDigits(hour) +
         TwoDigits(minute) + TwoDigits(second);
}

std::string FormatDateTime14(const std::string& text) {
  if (text.size() != 14) return text;
  return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2) + " " +
         text.substr(8, 2) + ":" + text.substr(10, 2);
}

std::string FormatDate8(int year, int month, int day) {
  return std::to_string(year) + TwoDigits(month) + TwoDigits(day);
}

std::string LocalDateTime14(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // localtime_r fills the caller's tm and returns null when the seconds have no calendar date.
  if (localtime_r(&time, &tm) == nullptr) return "";
  return MakeDateTime14(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec);
}

std::string FormatMillisDate(const std::string& text) {
  // strtoll gives 0 for a text that does not start with a number; the division truncates, so
  // 1425657599999 ms becomes 1425657599 s.
  auto seconds = static_cast<std::time_t>(std::strtoll(text.c_str(), nullptr, 10) / 1000);
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return "";
  // The month is padded, the day is not: day 7 gives "7".
  return std::to_string(tm.tm_year + 1900) + "." + TwoDigits(tm.tm_mon + 1) + "." +
         std::to_string(tm.tm_mday);
}

int ParseHmsSeconds(const std::string& text) {
  std::vector<std::string> pieces;
  // Empty pieces are dropped, so leading, trailing or doubled colons do not count: "::1:02:03:"
  // still gives three pieces.
  SplitString(pieces, text, ":", false);
  if (pieces.size() != 3) return -1;
  // Summed in 64 bits so that absurd pieces cannot overflow.
  int64_t seconds = int64_t{std::atoi(pieces[0].c_str())} * 3600 +
                    int64_t{std::atoi(pieces[1].c_str())} * 60 + std::atoi(pieces[2].c_str());
  // For "1:02:03": 1*3600 + 2*60 + 3 = 3723.
  return static_cast<int>(seconds);
}

}  // namespace core
