#include "pages/training/dictation_pages.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/package_readers.h"
#include "core/running_engine.h"
#include "pages/base/compact_json.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/base/query_readers.h"
#include "pages/base/shuffle_generator.h"
#include "pages/base/stored_results.h"
#include "pages/base/unit_package_paths.h"
#include "pages/training/reading_pages.h"
#include "pages/training/unit_word_list.h"

namespace pages {
namespace {

// The unit type of word units, whose neighbours a word unit's frame offers.
constexpr int kWordUnitType = 0;

void JsonString(rapidjson::Writer<rapidjson::StringBuffer>& json, const std::string& text) {
  json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// text as a JSON string, quotes included.
std::string JsonStringLiteral(const std::string& text) {
  return CompactJson(rapidjson::Value(rapidjson::StringRef(text.c_str(), text.size())));
}

}  // namespace

std::string DictationPage::render(const std::string& query) {
  return RenderPracticeFrame(*this, query, PracticeFrame::kPlain);
}

std::string ReciteIfmPage::render(const std::string& query) {
  return RenderReadingUnit(*this, query, 2, 2.0);
}

std::string RenderWordUnit(const PageModel& page, const std::string& query, WordUnitFrame frame) {
  const bool listenAndSay = frame == WordUnitFrame::kListenAndSay;
  PageRequest request(page, query);
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  const int objId = request.queryNumber("objId");
  request.param("SHOW_ANIMAL") = ShowAnimal(request.engine().getCurUserGradeName());
  if (listenAndSay) {
    request.param("EVAL_STATE") = EvalState(request.query(), request.engine().isRealTimeEvalMode());
  }
  SetUnitQueryTexts(request);

  SetUnitNavigation(request, kWordUnitType);
  std::optional<StoredResult> result;
  if (objId > 0) result = FindStoredResult(request, objId, unitId, unitType, listenAndSay ? 1 : 2);
  request.param("RESULT_SCORE") = result ? result->fraction : 0.0;
  request.param("RESULT_UUID") = result ? result->resultUuid : std::string();
  if (listenAndSay) request.param("OBJ_UNIT_SENDWAV") = TaskSendFlag(request, objId);

  // The dictation frame leaves LESSON_NO unset until the list is read.
  if (listenAndSay) request.param("LESSON_NO") = "";
  request.param("UNIT_NAME") = "";
  request.param("DISP_TITLE") = "";
  request.param("LIST_XMLDATA") = "{}";
  WordListOptions options;
  options.itemWavUrl = listenAndSay;
  SetUnitWordList(request, unitType, unitId, options);
  return request.output();
}

std::string DictationIfmPage::render(const std::string& query) {
  return RenderWordUnit(*this, query, WordUnitFrame::kDictation);
}

std::string DictationLevel2Page::render(const std::string& query) {
  PageRequest request(*this, query);
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  request.param("_CALLER_") = request.queryText("caller");
  request.param("LIST_XMLDATA") = "{}";
  request.param("LESSON_NO") = "";
  request.param("UNIT_NAME") = "";
  const std::optional<core::WordList> list = ReadUnitWordList(request, unitType, unitId);
  if (!list) return request.output();
  request.param("LESSON_NO") = list->lessonNo;
  request.param("UNIT_NAME") = list->unitName;

  // Each word goes in at a drawn position among those placed before it. One seeding per
  // rendering: seeding again for every word within the same second would give every word the
  // same draw.
  ShuffleGenerator rand(request);
  const std::vector<size_t> order = InsertionOrder(list->items.size(), rand);

  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
  json.StartObject();
  json.Key("xml");
  json.StartObject();
  json.Key("unitId");
  json.Int(unitId);
  json.Key("items");
  json.StartArray();
  for (const size_t index : order) {
    const core::WordItem* item = &list->items[index];
    json.StartObject();
    json.Key("itemId");
    json.Int(item->itemId);
    json.Key("playUrl");
    JsonString(json, UnitPackageAddress(unitType, unitId, item->playUrl));
    // The word as the file holds it; its meaning in the page's encoding, as the script shows
    // it. The meaning is escaped before it is converted, so that a double-byte character whose
    // second byte is "\" stays one character.
    json.Key("content");
    JsonString(json, item->content);
    json.Key("annotate");
    const std::string annotate = request.text(JsonStringLiteral(item->annotate));
    json.RawValue(annotate.c_str(), annotate.size(), rapidjson::kStringType);
    json.Key("itemScore");
    json.Double(0.0);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.EndObject();
  request.param("LIST_XMLDATA") = std::string(buffer.GetString(), buffer.GetSize());
  return request.output();
}

}  // namespace pages
