/*
 * Fetches the scoring parameters of a user's keywords and reloads the engine's word and id keyword
 * maps from them. saveKeyWords checks the result flag and the "resultList" array before it clears
 * the maps, so a refused reply keeps the old entries. Each element is then read in full, its three
 * numbers are narrowed to float through ToFloat, and it is stored according to its keyType.
 */
#include "webapi/get_key_word_request.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <utility>

#include "core/engine_user_maps.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"

namespace webapi {
namespace {

// value as a float; values beyond the float range become its largest finite value, since
// converting them directly is undefined.
float ToFloat(double value) {
  // E.g. 1e300 is stored as FLT_MAX.
  return static_cast<float>(std::clamp(value, -double{FLT_MAX}, double{FLT_MAX}));
}

}  // namespace

GetKeyWordRequest::GetKeyWordRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void GetKeyWordRequest::setUserId(int userId) { userId_ = userId; }

std::string GetKeyWordRequest::url() {
  return baseUrl() + sql::kActionGetKeyWord + "&userId=" + std::to_string(userId_);
}

bool GetKeyWordRequest::saveKeyWords() {
  if (!isResultOk()) return false;
  const rapidjson::Value* list = ArrayMember(replyDocument(), "resultList");
  if (list == nullptr) return false;

  // Reached only with a usable list, so an empty list leaves both maps empty yet answers true.
  engine().clearKeyWords();
  for (const rapidjson::Value& element : list->GetArray()) {
    int64_t kid = 0;
    std::string keyType;
    std::string word;
    double pvValue = 0;
    double wvValue = 0;
    double wcValue = 0;
    core::KeyWordEntry entry;
    // The first failing read skips the element; kid is only checked, never stored.
    if (!ReadInt64(element, "kid", kid) || !ReadString(element, "keyType", keyType) ||
        !ReadString(element, "word", word) || !ReadNumber(element, "pvValue", pvValue) ||
        !ReadNumber(element, "wvValue", wvValue) || !ReadNumber(element, "wcValue", wcValue) ||
        !ReadString(element, "formula", entry.formula)) {
      continue;
    }
    entry.pvValue = ToFloat(pvValue);
    entry.wvValue = ToFloat(wvValue);
    entry.wcValue = ToFloat(wcValue);
    // Tested after narrowing; a pvValue of 0 passes and wcValue may be negative.
    if (word.empty() || entry.pvValue < 0 || entry.wvValue < 0) continue;
    if (keyType == "V") {
      engine().addWordKeyWord(word, entry);
    } else if (keyType == "N") {
      // "7x" gives 7; "abc", "0" and "-5" give nothing above 0 and are dropped.
      const int id = LeadingInt(word);
      if (id > 0) engine().addIdKeyWord(id, entry);
    }
  }
  return true;
}

}  // namespace webapi
