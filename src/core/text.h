#pragma once
// Text encodings, string, escaping and date helpers used by every subsystem. Texts are held in
// the ANSI code page (std::string); UTF-8 at the database and web boundaries, UTF-16 at the
// browser-engine boundary. No shared state: any thread may call any helper at any time.

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// --- Encodings. A zero byte or unit inside the input ends the text; an empty input answers
// an empty text. Characters the ANSI code page cannot hold become "?", invalid UTF-8 becomes
// U+FFFD (and so "?" once in the ANSI code page).

std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);
std::u16string AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::u16string& text);

// The only mode of JsonUnescapeUnicode.
inline constexpr int kJsonUnescapeMode = 2;

// Writes the UTF-16 units of the JSON-escaped C text `text` to `out`, left to right:
// "\u" and up to four characters give one unit, the value of the hexadecimal digits they begin
// with (0 when there are none); "\" and two characters c, d give the units c and d, so the
// character after an escaped one is copied unread; a "\" that ends the text gives a unit 0;
// any other byte gives one unit of the same value (0 to 255). Never reads past the text's
// terminating zero: an escape cut short by the end gives what remains of it.
// Answers the number of units written, or -1 (writing nothing) for a mode other than
// kJsonUnescapeMode. `out` may be null to count only; otherwise it must hold the counted
// units. No terminating zero is written.
int JsonUnescapeUnicode(const char* text, char16_t* out, int mode);

// The JSON-escaped C text `text` with every escape resolved by JsonUnescapeUnicode, converted
// to the ANSI code page. Stops at the first unit 0 ("\u0000" or a trailing "\").
std::string UnescapeUnicodeToAnsi(const char* text);

// --- Strings.

// `text` with every occurrence of `search`, found left to right, replaced by `replacement`;
// searching resumes after the inserted replacement, so it is never replaced again.
// An empty `search` answers `text` unchanged.
std::string ReplaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);

// Replaces `out` by the pieces of `text` between occurrences of `separator`. Empty pieces are
// kept only when `keep_empty` is true. An empty separator gives the whole text as the one
// piece (also when the text is empty).
void SplitString(std::vector<std::string>& out, const std::string& text,
                 const std::string& separator, bool keep_empty);

// SplitString for a text in the ANSI code page and an ASCII separator: the separator is looked
// for in the UTF-8 form, where no second byte of a double-byte character can match it, and each
// piece is converted back to the ANSI code page.
void SplitAnsiString(std::vector<std::string>& out, const std::string& ansi,
                     const std::string& separator, bool keep_empty);

// In place: remove the leading (TrimLeft), trailing (TrimRight) or both white-space bytes
// (space, \t, \n, \v, \f, \r; bytes of 0x80 and above never count).
void TrimLeft(std::string& text);
void TrimRight(std::string& text);
void Trim(std::string& text);

// The part of `path` after its last "\" or "/": the whole path when it has neither, the empty
// text when it ends with one.
std::string FileNameOfPath(const std::string& path);

// `text` with "a".."z" made upper case; every other byte kept.
std::string ToUpperAscii(const std::string& text);

// True when text is a UUID: 36 characters, groups of 8, 4, 4, 4 and 12 hexadecimal digits of
// either letter case joined by "-". Texts that pass are safe as one file or folder name.
bool IsUuidText(const std::string& text);

// True when the ANSI text holds "/" or "" as characters (looked for in the UTF-8 form, where no
// second byte of a double-byte character reads as ""). Texts that become file names inside a
// folder must not, or they lead out of it.
bool HoldsPathSeparator(const std::string& ansi);

// printf-style formatting; answers the whole result, however long.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decimal, with "-" for negative numbers, no padding.
std::string Int64ToString(int64_t value);

// In place: drop every "\r\n", then every remaining "\n" (a lone "\r" stays); then tab,
// vertical tab and form feed become a space and & " ' < > become their XML entities.
void XmlEscape(std::string& text);

// In place, for a text placed inside a JavaScript string literal: line breaks dropped as in
// XmlEscape; tab, vertical tab and form feed become a space; " and ' get a backslash before
// them. Backslashes are kept as they are.
void JsStringEscape(std::string& text);

// Every byte of 0x80 and above as "%" and two upper-case hex digits, the space as "%20";
// every other byte kept, "%" and "&" included.
std::string UrlEncodeHigh(const std::string& text);

// A text as the value of a query item or form field: "%", "&", "+", "=", "#", the control
// bytes (below 0x20, and 0x7F) and, when inUrl, the space become "%" and two upper-case hex
// digits; every other byte is kept, so digits, letters and bytes of 0x80 and above pass
// unchanged. The server reads the value back exactly as given.
std::string EncodeQueryValue(const std::string& text, bool inUrl);

// --- Dates in the process's local time; a 14-digit text is YYYYMMDDhhmmss.

// Reads a 14-byte text as local time with daylight-saving time off into seconds since 1970.
// Each field is read with atoi (no digit check). Answers false, leaving `out` untouched, when
// the text is not exactly 14 bytes long.
bool ParseDateTime14(const std::string& text, int64_t& out);

// Year in decimal, then month, day, hour, minute and second each with a leading "0" below 10.
std::string MakeDateTime14(int year, int month, int day, int hour, int minute, int second);

// "YYYY-MM-DD hh:mm" from a 14-byte text (seconds dropped); any other text unchanged.
std::string FormatDateTime14(const std::string& text);

// YYYYMMDD: the year, then month and day each with a leading "0" below 10.
std::string FormatDate8(int year, int month, int day);

// MakeDateTime14 of the local time of seconds since 1970; empty when they have no calendar date.
std::string LocalDateTime14(int64_t seconds);

// The local date of a decimal count of milliseconds since 1970 as year "." month (two digits)
// "." day (no leading zero), e.g. "2015.03.7". A text that is not a number reads as 0; a count
// too large for a calendar date answers the empty text.
std::string FormatMillisDate(const std::string& text);

// "h:m:s" as seconds (pieces read with atoi; empty pieces dropped); -1 unless there are
// exactly three pieces.
int ParseHmsSeconds(const std::string& text);

}  // namespace core
