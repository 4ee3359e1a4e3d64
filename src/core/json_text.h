#pragma once
// JSON texts of the stored catalogues and lists: checked member readers for the JSON the
// databases hold (UTF-8), and compact JSON written from UTF-8 texts and answered in the ANSI
// code page. Parse a stored JSON text as it is stored and convert each text taken from it:
// converted first, a double-byte character whose second byte is 0x5C ("\") would be read as an
// escape. Converting a written text whole at the end keeps such characters intact for the
// same reason. Stateless readers, any thread; one AnsiJsonText per text, used by one thread.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace core {

// Parses stored (a stored JSON text, UTF-8 as stored) into document, iteratively so that a deeply
// nested text cannot exhaust the thread's stack; true when it is a JSON array.
bool ParseStoredArray(const std::string& stored, rapidjson::Document& document);

// --- Member readers. Each reads the member name of object only when object is a JSON object
// holding name with the type read: a missing member, a member of another type or an object
// that is no object reads as absent, and the reader answers false leaving out untouched.

// The member name of object; nullptr when object is no object or lacks it.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name);
// An integer that fits a signed 32-bit int (3.0, 2147483648 and "3" are absent).
bool ReadIntMember(const rapidjson::Value& object, const char* name, int& out);
// Any JSON number, integer or not.
bool ReadDoubleMember(const rapidjson::Value& object, const char* name, double& out);
// A string as stored (UTF-8), embedded zero bytes included.
bool ReadUtf8Member(const rapidjson::Value& object, const char* name, std::string& out);
// A string converted to the ANSI code page (Utf8ToAnsi).
bool ReadAnsiMember(const rapidjson::Value& object, const char* name, std::string& out);
// The member when it is an array; nullptr otherwise.
const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name);

// Writes compact JSON from UTF-8 texts and answers it in the ANSI code page.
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
