/*
 * Implements the checked JSON readers and AnsiJsonText's answer. Each member reader goes through
 * Member, which answers null for a non-object or a missing name, and checks the type before
 * writing out, so a failed read leaves out untouched.
 */
#include "core/json_text.h"

#include "core/text.h"

namespace core {

bool ParseStoredArray(const std::string& stored, rapidjson::Document& document) {
  // Passing the size lets a zero byte in the text be read, and the iterative flag parses without
  // recursion.
  document.Parse<rapidjson::kParseIterativeFlag>(stored.data(), stored.size());
  return !document.HasParseError() && document.IsArray();
}

const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

bool ReadIntMember(const rapidjson::Value& object, const char* name, int& out) {
  const rapidjson::Value* member = Member(object, name);
  // IsInt is false for 3.0 and for 2147483648, so GetInt only sees values an int can hold.
  if (member == nullptr || !member->IsInt()) return false;
  out = member->GetInt();
  return true;
}

bool ReadDoubleMember(const rapidjson::Value& object, const char* name, double& out) {
  const rapidjson::Value* member = Member(object, name);
  if (member == nullptr || !member->IsNumber()) return false;
  out = member->GetDouble();
  return true;
}

bool ReadUtf8Member(const rapidjson::Value& object, const char* name, std::string& out) {
  const rapidjson::Value* member = Member(object, name);
  if (member == nullptr || !member->IsString()) return false;
  out.assign(member->GetString(), member->GetStringLength());
  return true;
}

bool ReadAnsiMember(const rapidjson::Value& object, const char* name, std::string& out) {
  std::string utf8;
  if (!ReadUtf8Member(object, name, utf8)) return false;
  out = Utf8ToAnsi(utf8);
  return true;
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name) {
  const rapidjson::Value* member = Member(object, name);
  return member != nullptr && member->IsArray() ? member : nullptr;
}

std::string AnsiJsonText::ansi() const {
  return Utf8ToAnsi(std::string(buffer_.GetString(), buffer_.GetSize()));
}

}  // namespace core
