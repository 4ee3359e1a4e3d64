#include "webapi/list_page_saver.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/record_set.h"
#include "db/transaction.h"
#include "webapi/json_reply.h"

namespace webapi {
namespace {

// A compact writer that converts each text to UTF-8 before writing it: converting the written
// JSON as a whole would let the writer escape the second byte of a double-byte character.
// Value::Accept recurses once per level, so the writer stops a value nested deeper than a
// parsed reply may be.
class Utf8ConvertingWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
 public:
  using Writer::Writer;

  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/ = false) {
    const std::string utf8 = core::AnsiToUtf8(std::string(text, length));
    return Writer::String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()), true);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool copy = false) {
    return String(text, length, copy);
  }
  bool StartObject() { return ++depth_ <= kMaxJsonDepth && Writer::StartObject(); }
  bool EndObject(rapidjson::SizeType members = 0) {
    --depth_;
    return Writer::EndObject(members);
  }
  bool StartArray() { return ++depth_ <= kMaxJsonDepth && Writer::StartArray(); }
  bool EndArray(rapidjson::SizeType elements = 0) {
    --depth_;
    return Writer::EndArray(elements);
  }

 private:
  int depth_ = 0;
};

}  // namespace

bool SaveListPage(core::RunningEngine& engine, const char* clearTable,
                  const std::function<void(const sql::Handle&)>& write) {
  const core::UserDatabase database = engine.openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Transaction transaction;
    transaction.begin(database.getHandle());
    if (clearTable != nullptr) {
      sql::RecordSet(database.getHandle()).query(std::string("delete from ") + clearTable);
    }
    write(database.getHandle());
    return transaction.commit(database.getHandle());
  } catch (const sql::Exception&) {
    return false;
  }
}

std::string CompactJsonUtf8(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  Utf8ConvertingWriter writer(buffer);
  if (!value.Accept(writer)) return std::string();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace webapi
