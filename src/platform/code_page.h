#pragma once
// Code-page conversion between byte texts and UTF-16, the pair of conversions the program's
// text layer is built on. Free functions; any thread may call them at the same time.

#include <string>
#include <string_view>

namespace platform {

// The two byte encodings the program converts from and to.
enum class CodePage {
  kAnsi,  // the ANSI code page: the setting below, "CP936" unless changed
  kUtf8,
};

// The ANSI code page used when no setting was made: the server and the installed pages
// expect GBK bytes.
inline constexpr const char kDefaultAnsiCodePage[] = "CP936";

// Makes `name` (an iconv encoding name such as "CP936" or "CP1252") the ANSI code page of the
// process. Answers false and keeps the current setting when the name is not a known encoding.
// Conversions running on other threads finish with the code page they started with.
bool SetAnsiCodePage(const std::string& name);

// The current ANSI code page name.
std::string AnsiCodePage();

// Bytes in `code_page` to UTF-16. A zero byte ends the text. Invalid UTF-8 becomes one U+FFFD
// per maximal ill-formed subsequence; a byte sequence the ANSI code page does not define
// becomes U+FFFD as well. An empty input answers an empty text.
std::u16string MultiByteToWide(CodePage code_page, std::string_view bytes);

// UTF-16 to bytes in `code_page`. A zero unit ends the text. A character the ANSI code page
// cannot hold becomes "?" (one per character, so a surrogate pair gives one "?"); an unpaired
// surrogate becomes "?" in the ANSI code page and U+FFFD in UTF-8.
std::string WideToMultiByte(CodePage code_page, std::u16string_view text);

}  // namespace platform
