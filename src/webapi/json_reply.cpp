/*
 * Parses reply texts into rapidjson documents with rapidjson's iterative reader, through a handler
 * that counts values and nesting and refuses a text beyond kMaxJsonDepth or kMaxJsonValues.
 * ParseBoundedJson drives this through Document::Populate. JsonReply caches one parsed document
 * until reset(), and its two convention checks, like the typed readers, accept a member only when
 * its JSON type matches.
 */
#include "webapi/json_reply.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "core/json_text.h"

namespace webapi {
namespace {

// Passes the parser's events on to the document while the text stays within the bounds; the
// first event beyond them ends the parse.
class BoundedHandler {
 public:
  explicit BoundedHandler(rapidjson::Document& document) : document_(document) {}

  bool Null() { return take() && document_.Null(); }
  bool Bool(bool b) { return take() && document_.Bool(b); }
  bool Int(int i) { return take() && document_.Int(i); }
  bool Uint(unsigned i) { return take() && document_.Uint(i); }
  bool Int64(int64_t i) { return take() && document_.Int64(i); }
  bool Uint64(uint64_t i) { return take() && document_.Uint64(i); }
  bool Double(double d) { return take() && document_.Double(d); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
    return take() && document_.RawNumber(text, length, copy);
  }
  bool String(const char* text, rapidjson::SizeType length, bool copy) {
    return take() && document_.String(text, length, copy);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) {
    return take() && document_.Key(text, length, copy);
  }
  // Opening a container counts one depth level and one value; depth is checked first, so a
  // too-deep text fails even when the value count has room left.
  bool StartObject() { return open() && document_.StartObject(); }
  // Closing lowers the depth without counting anything, so only scalars, keys and opened
  // containers count toward kMaxJsonValues.
  bool EndObject(rapidjson::SizeType members) {
    --depth_;
    return document_.EndObject(members);
  }
  bool StartArray() { return open() && document_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth_;
    return document_.EndArray(elements);
  }

 private:
  // Each scalar, key and container adds one; with kMaxJsonValues at 4 << 20 (4194304), the
  // 4194305th event returns false and the reader stops with an error.
  bool take() { return ++values_ <= kMaxJsonValues; }
  // Depth counts open containers: a root array is depth 1, so 64 nested arrays pass and opening
  // the 65th fails.
  bool open() { return ++depth_ <= kMaxJsonDepth && take(); }

  rapidjson::Document& document_;
  int depth_ = 0;
  size_t values_ = 0;
};

// The generator Document::Populate runs: the iterative parser keeps its state on the heap, so
// the bound on depth is the only limit on nesting.
struct BoundedParse {
  const std::string& text;
  bool parsed = false;

  bool operator()(rapidjson::Document& document) {
    // MemoryStream reads the text's bytes in place, and the UTF8 encoded stream reads them as
    // UTF-8.
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
    BoundedHandler handler(document);
    rapidjson::Reader reader;
    // kParseIterativeFlag keeps the parser's state off the call stack, so a deeply nested text
    // reaches the depth bound instead of exhausting the stack.
    parsed = !reader.Parse<rapidjson::kParseIterativeFlag>(input, handler).IsError();
    return parsed;
  }
};

}  // namespace

bool ParseBoundedJson(const std::string& text, rapidjson::Document& document) {
  // Resetting first matters because Populate leaves the document unchanged on failure: a refused
  // text then ends as null, not as whatever the document held before.
  document.SetNull();
  BoundedParse parse{text};
  // Populate keeps the document as it was (null) unless the whole text parsed.
  document.Populate(parse);
  return parse.parsed;
}

const rapidjson::Document& JsonReply::parse(const std::string& text) {
  // parsed_ is set even when the parse fails, so a broken text is not parsed again and later calls
  // get the null root.
  if (!parsed_) {
    ParseBoundedJson(text, document_);
    parsed_ = true;
  }
  return document_;
}

void JsonReply::reset() {
  // Swapping with a fresh Document hands the old values and their allocator to the temporary,
  // which frees them on destruction.
  rapidjson::Document().Swap(document_);
  parsed_ = false;
}

bool JsonReply::isResultOk(const std::string& text) {
  // result starts false, and ReadBool fails on a missing or non-boolean member, so only a literal
  // true answers true.
  bool result = false;
  return ReadBool(parse(text), "result", result) && result;
}

bool JsonReply::isCodeOk(const std::string& text) {
  // code is compared only after ReadInt64 has set it; a value such as 0.0, or an integer above the
  // int64 range, is not Int64 and fails.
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
  // A member such as 1.5 or "0" fails the IsInt64 test and leaves out as it was.
  if (member == nullptr || !member->IsInt64()) return false;
  out = member->GetInt64();
  return true;
}

bool ReadNumber(const rapidjson::Value& object, const char* name, double& out) {
  return core::ReadDoubleMember(object, name, out);
}

bool ReadBool(const rapidjson::Value& object, const char* name, bool& out) {
  const rapidjson::Value* member = core::Member(object, name);
  // Numbers and strings such as 1 or "true" are not booleans here and fail.
  if (member == nullptr || !member->IsBool()) return false;
  out = member->GetBool();
  return true;
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* name) {
  return core::ArrayMember(object, name);
}

}  // namespace webapi
