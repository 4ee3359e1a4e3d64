/*
 * Reads typed members of one reply element in two styles. The required readers clear complete_ and
 * return a default when a member is missing or of another type, so a caller can read every member
 * and check once at the end. The fallback readers leave complete_ untouched. LeadingInt turns the
 * decimal prefix of a text into an int, giving 0 when the value does not fit.
 */
#include "webapi/element_reader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "webapi/json_reply.h"

namespace webapi {
namespace {

const rapidjson::Value& EmptyArray() {
  // A static empty array lets array() return a reference for an absent member, so a caller's loop
  // over it runs zero times.
  static const rapidjson::Value empty(rapidjson::kArrayType);
  return empty;
}

}  // namespace

int64_t ElementReader::integer(const char* name) {
  int64_t value = 0;
  // A failure gives 0 and marks the element incomplete, but reading carries on.
  if (!ReadInt64(element_, name, value)) complete_ = false;
  return value;
}

double ElementReader::number(const char* name) {
  double value = 0;
  if (!ReadNumber(element_, name, value)) complete_ = false;
  return value;
}

std::string ElementReader::text(const char* name) {
  std::string value;
  if (!ReadString(element_, name, value)) complete_ = false;
  return value;
}

const rapidjson::Value& ElementReader::array(const char* name) {
  const rapidjson::Value* value = ArrayMember(element_, name);
  if (value == nullptr) {
    complete_ = false;
    return EmptyArray();
  }
  return *value;
}

int64_t ElementReader::integer(const char* name, int64_t fallback) const {
  int64_t value = fallback;
  // On failure the fallback is returned as given, whatever ReadInt64 left in value.
  return ReadInt64(element_, name, value) ? value : fallback;
}

std::string ElementReader::text(const char* name, const std::string& fallback) const {
  std::string value;
  return ReadString(element_, name, value) ? value : fallback;
}

bool ElementReader::boolean(const char* name, bool fallback) const {
  bool value = fallback;
  return ReadBool(element_, name, value) ? value : fallback;
}

const rapidjson::Value* ElementReader::optionalArray(const char* name) const {
  // Null for an absent or non-array member, without touching complete_.
  return ArrayMember(element_, name);
}

int LeadingInt(const std::string& text) {
  // errno is cleared first, because strtol only sets it on overflow.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Both out-of-long and out-of-int values give 0; a text without leading digits also gives 0 from
  // strtol.
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

}  // namespace webapi
