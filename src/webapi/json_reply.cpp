#include "webapi/json_reply.h"

namespace webapi {
namespace {

// The member `name` of `object`, or nullptr when `object` is no object or lacks it.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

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
  const rapidjson::Value* member = Member(object, name);
  if (member == nullptr || !member->IsString()) return false;
  out.assign(member->GetString(), member->GetStringLength());
  return true;
}

bool ReadInt(const rapidjson::Value& object, const char* name, int& out) {
  const rapidjson::Value* member = Member(object, name);
  if (member == nullptr || !member->IsInt()) return false;
  out = member->GetInt();
  return true;
}

bool ReadInt64(const rapidjson::Value& object, const char* name, int64_t& out) {
  const rapidjson::Value* member = Member(object, name);
  if (member == nullptr || !member->IsInt64()) return false;
  out = member->GetInt64();
  return true;
}

bool ReadNumber(const rapidjson::Value& object, const char* name, double& out) {
  const rapidjson::Value* member = Member(object, name);
  if (member == nullptr || !member->IsNumber()) return false;
  out = member->GetDouble();
  return true;
}

bool ReadBool(const rapidjson::Value& object, const char* name, bool& out) {
  const rapidjson::Value* member = Member(object, name);
  if (member == nullptr || !member->IsBool()) return false;
  out = member->GetBool();
  return true;
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name) {
  const rapidjson::Value* member = Member(object, name);
  return member != nullptr && member->IsArray() ? member : nullptr;
}

}  // namespace webapi
