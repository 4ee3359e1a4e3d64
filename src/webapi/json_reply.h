#pragma once
// JsonReply: a reply text parsed as JSON once and kept, with the service's two reply
// conventions and typed member readers that never touch a member of another type.
// Owned by its request object and used by that object's thread only.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace webapi {

// Bounds of a parsed reply. The deepest reply of the service nests about eight levels (a book
// list: object, list, book, lessons, lesson, units, unit, unit members); the recursive readers
// and writers of parsed replies then never go deeper than this.
inline constexpr int kMaxJsonDepth = 64;
// Values of a parsed reply, member names included. A value takes 16 bytes in the document and
// up to as much again on the parser's stack while its container is open, so a parse holds at
// most about 128 MB besides the texts; the largest real lists have about one value per 8 to 20
// bytes of text, so every reply under the reply cap fits.
inline constexpr size_t kMaxJsonValues = size_t{4} << 20;

// Parses text as JSON into document without recursion, refusing a text nested deeper than
// kMaxJsonDepth or holding more than kMaxJsonValues values. True when it parsed; false, with a
// null document, for a refused or broken text.
bool ParseBoundedJson(const std::string& text, rapidjson::Document& document);

class JsonReply {
 public:
  // The document of text: parsed on the first call after construction or reset(), then kept
  // (later texts are ignored). A text that does not parse, or that ParseBoundedJson refuses,
  // gives a null root.
  const rapidjson::Document& parse(const std::string& text);
  // Forgets the parsed document; the next parse() reads its text.
  void reset();

  // "result" convention: the root is an object whose member "result" is a boolean; answers
  // its value. False for anything else (no parse, other root, missing or other type).
  bool isResultOk(const std::string& text);
  // "code" convention: the root is an object whose member "code" is an integer; true exactly
  // when it is 0.
  bool isCodeOk(const std::string& text);

 private:
  rapidjson::Document document_;
  bool parsed_ = false;
};

// Typed member readers: each answers true and sets `out` when `object` is an object holding
// the member `name` with the JSON type read; otherwise false with `out` untouched.
bool ReadString(const rapidjson::Value& object, const char* name, std::string& out);
// An integer that fits a signed 32-bit int.
bool ReadInt(const rapidjson::Value& object, const char* name, int& out);
// An integer that fits a signed 64-bit int.
bool ReadInt64(const rapidjson::Value& object, const char* name, int64_t& out);
// Any JSON number, integer or floating.
bool ReadNumber(const rapidjson::Value& object, const char* name, double& out);
bool ReadBool(const rapidjson::Value& object, const char* name, bool& out);
// The member when it is an array; nullptr otherwise.
const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name);

}  // namespace webapi
