/*
 * Turns the contest lists' reply into a kept JSON array. The text is parsed once with the bounded
 * parser. Only when the root is an array is every string in it, member names included, rewritten
 * in place from UTF-8 to the ANSI code page, using the document's own allocator. A failed or
 * non-array parse leaves array() returning one shared, static empty array.
 */
#include "webapi/escaped_array_reply.h"

#include "core/text.h"
#include "webapi/json_reply.h"

namespace webapi {
namespace {

void SetAnsiText(rapidjson::Value& text, rapidjson::Document::AllocatorType& allocator) {
  const std::string ansi = core::Utf8ToAnsi(std::string(text.GetString(), text.GetStringLength()));
  text.SetString(ansi.data(), static_cast<rapidjson::SizeType>(ansi.size()), allocator);
}

// The parser yields UTF-8; the savers and the JSON writers of this folder take ANSI texts.
// Recursive, as deep as the parse allowed (kMaxJsonDepth).
void ConvertTextsToAnsi(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator) {
  if (value.IsString()) {
    SetAnsiText(value, allocator);
  } else if (value.IsArray()) {
    for (rapidjson::Value& item : value.GetArray()) ConvertTextsToAnsi(item, allocator);
  } else if (value.IsObject()) {
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
      SetAnsiText(member->name, allocator);
      ConvertTextsToAnsi(member->value, allocator);
    }
  }
}

const rapidjson::Value& EmptyArray() {
  static const rapidjson::Value empty(rapidjson::kArrayType);
  return empty;
}

}  // namespace

bool EscapedArrayReply::parse(const std::string& text) {
  if (!parsed_) {
    // Set before parsing, so a failed parse is also final and later calls never parse again.
    parsed_ = true;
    isArray_ = ParseBoundedJson(text, document_) && document_.IsArray();
    if (isArray_) ConvertTextsToAnsi(document_, document_.GetAllocator());
  }
  return isArray_;
}

const rapidjson::Value& EscapedArrayReply::array() const {
  return isArray_ ? static_cast<const rapidjson::Value&>(document_) : EmptyArray();
}

}  // namespace webapi
