#include "webapi/json_reply.h"

#include "core/json_text.h"

namespace webapi {

const rapidjson::Document& JsonReply::parse(const std::string& text) {
  if (!parsed_) {
    document_.Parse(text.data(), text.size());
    // A failed parse may leave part of a value behind; readers must see a plain null root.
    if (document_.HasParseError()) document_.SetNull();
    parsed_ = true;
  }
  return document_;
}

void JsonReply::reset() {
  rapidjson::Document().Swap(document_);
  parsed_ = false;
}

bool JsonReply::isResultOk(const std::string& text) {
  bool result = false;
  return ReadBool(parse(text), "result", result) && result;
}

bool JsonReply::isCodeOk(const std::string& text) {
  int64_t code = -1;
  return ReadInt64(parse(text), "code", code) && code == 0;
}

bool ReadString(const rapidjson::Value& object, const char* name, std::string& out) {
  return core::ReadUtf8Member(object, name, out);
}

bool ReadInt(const rapidjson::Value& object, const char* name, int& out) {
  return core::ReadIntMember(object, name, out);
}

bool ReadInt64(const rapidjson::Value& object, const char* name, int64_t& out) {
  const rapidjson::Value* member = core::Member(object, name);
  if (member == nullptr || !member->IsInt64()) return false;
  out = member->GetInt64();
  return true;
}

bool ReadNumber(const rapidjson::Value& object, const char* name, double& out) {
  return core::ReadDoubleMember(object, name, out);
}

bool ReadBool(const rapidjson::Value& object, const char* name, bool& out) {
  const rapidjson::Value* member = core::Member(object, name);
  if (member == nullptr || !member->IsBool()) return false;
  out = member->GetBool();
  return true;
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name) {
  return core::ArrayMember(object, name);
}

}  // namespace webapi
