#pragma once
// JsonReply: a reply text parsed as JSON once and kept, with the service's two reply
// conventions and typed member readers that never touch a member of another type.
// Owned by its request object and used by that object's thread only.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

namespace webapi {

class JsonReply {
 public:
  // The document of text: parsed on the first call after construction or reset(), then kept
  // (later texts are ignored). A text that does not parse gives a document whose
  // HasParseError() is true and whose root is null.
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
