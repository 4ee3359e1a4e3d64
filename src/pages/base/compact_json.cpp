#include "pages/base/compact_json.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace pages {

std::string CompactJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  // Source and target encodings are the same and unvalidated, so bytes of any code page pass
  // through as they are.
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  if (!value.Accept(writer)) return std::string();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace pages
