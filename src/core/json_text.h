#pragma once
// Compact JSON texts for the pages: written from UTF-8 texts and answered in the ANSI code
// page. Converting the whole text at the end keeps double-byte characters intact: converting
// each text first would let the writer escape a second byte 0x5C and break the character.
// One object per text; used by one thread.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace core {

class AnsiJsonText {
 public:
  AnsiJsonText() : writer_(buffer_) {}
  AnsiJsonText(const AnsiJsonText&) = delete;
  AnsiJsonText& operator=(const AnsiJsonText&) = delete;

  // The writer, for objects, arrays, keys and numbers.
  rapidjson::Writer<rapidjson::StringBuffer>& writer() { return writer_; }
  // Writes a UTF-8 text as a JSON string.
  void string(const std::string& utf8) {
    writer_.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
  }
  // The text written so far, in the ANSI code page.
  std::string ansi() const;

 private:
  rapidjson::StringBuffer buffer_;
  rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

}  // namespace core
