#include "speech/part_abc_eval_job.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <locale>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/jobs.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"
#include "platform/code_page.h"
#include "speech/engine_start.h"
#include "speech/speech_eval_handler_internal.h"
#include "speech/tarnwick_call.h"

namespace speech {
namespace {

// The result texts of the three types as the job reads them back, in code page 936; the third
// group is the total.
//   "语音语调得分: (.+)信息得分: (.+)总分: (.+)"
constexpr char kPartAResult[] =
    "\xD3\xEF\xD2\xF4\xD3\xEF\xB5\xF7\xB5\xC3\xB7\xD6: (.+)\xD0\xC5\xCF\xA2\xB5\xC3\xB7\xD6: "
    "(.+)\xD7\xDC\xB7\xD6: (.+)";
//   "发音: (.+)信息: (.+)总分: (.+)"
constexpr char kPartBResult[] =
    "\xB7\xA2\xD2\xF4: (.+)\xD0\xC5\xCF\xA2: (.+)\xD7\xDC\xB7\xD6: (.+)";
//   "信息点得分: (.+)综合得分: (.+)总分: (.+)"
constexpr char kInfoPointsResult[] =
    "\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6: (.+)\xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6: "
    "(.+)\xD7\xDC\xB7\xD6: (.+)";

constexpr char kNoScore[] = "0.0";

// Exactly "PA" and "PB" (case-sensitive) name Parts A and B; every other text the information
// points.
tarnwickType TypeOf(const std::string& evalType) {
  if (evalType == "PA") return tarnwickPartA;
  if (evalType == "PB") return tarnwickPartB;
  return tarnwickInfoPoints;
}

// The total of result, the whole text matched against the form of type: its third group with
// the white space around it removed, read as a decimal number; 0 when the text is not of the
// form or the total is no number.
double ResultTotal(tarnwickType type, const std::string& result) {
  // Built once; matching on a const pattern is safe from both pool threads.
  static const std::regex kPatterns[] = {
      std::regex(kPartAResult, std::regex::ECMAScript),
      std::regex(kPartBResult, std::regex::ECMAScript),
      std::regex(kInfoPointsResult, std::regex::ECMAScript),
  };
  std::smatch match;
  if (!std::regex_match(result, match, kPatterns[type])) return 0;
  std::string total = match[3].str();
  core::Trim(total);
  return core::PackageNumber(total);
}

// The slot's score s for the library's total t and the full mark m:
//   Part A  s = t / 20 · m      (t out of 20)
//   Part B  s = t · 0.5 · m     (t out of 2)
//   info    s = t / 24 · m      (t out of 24)
double ScaledScore(tarnwickType type, double total, double fullMark) {
  switch (type) {
    case tarnwickPartA:
      return total / 20 * fullMark;
    case tarnwickPartB:
      return total * 0.5 * fullMark;
    case tarnwickInfoPoints:
      break;
  }
  return total / 24 * fullMark;
}

// As a default stream prints a double: at most six significant digits, no trailing zeros.
std::string ScoreText(double score) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << score;
  return text.str();
}

// The answer slot of list.xml whose record key is key (ANSI).
struct AnswerSlot {
  std::string evalType;  // UTF-8 as stored; "" when no slot was found
  double fullMark = -1.0;
  std::vector<std::string> texts;  // UTF-8 as stored
};

// Walks the sections, their items and each item's slots in document order. The first slot of an
// item whose key matches gives the type and full mark and adds its texts; the walk goes on past
// that item only while the type is still empty.
AnswerSlot FindSlot(const core::PaperList& list, const std::string& key) {
  AnswerSlot slot;
  for (const core::PaperSection& section : list.sections) {
    for (const core::PaperItem& item : section.items) {
      for (const core::PaperRecording& recording : item.mp3Recs) {
        // Compared in the key's code page, where the page's key was converted.
        if (core::Utf8ToAnsi(core::PaperSlotKey(section.secId, item.itemId, recording.recId)) !=
            key) {
          continue;
        }
        slot.evalType = recording.evalType;
        slot.fullMark = recording.recScore;
        slot.texts.insert(slot.texts.end(), recording.evalTxts.begin(), recording.evalTxts.end());
        break;
      }
      if (!slot.evalType.empty()) return slot;
    }
  }
  return slot;
}

// What one job works on, copied out of its record.
struct PartAbcRequest {
  std::string replyName;  // UTF-8
  CefRefPtr<CefBrowser> browser;
  int unitType = 0;
  int unitId = 0;
  std::string recordingId;  // ANSI
  std::string recordKey;    // ANSI
};

struct PartAbcAnswer {
  std::string score = kNoScore;  // ANSI
  std::string evalType;          // UTF-8
  std::string message;           // ANSI, the library's
};

// Fills answer for request; answer->score is left as it is unless a score was made.
void Score(const core::RunningEngine& engine, const PartAbcRequest& request,
           PartAbcAnswer* answer) {
  const std::string programFolder = engine.getProgramFolder();
  const std::string unitFolder =
      core::UnitPackageFolder(programFolder, request.unitType, request.unitId);
  const std::optional<core::PaperList> list = core::ReadPaperList(unitFolder);
  if (!list) return;
  const AnswerSlot slot = FindSlot(*list, request.recordKey);
  answer->evalType = slot.evalType;
  // A name that would lead out of the unit folder names no dictionary.
  const std::string dictionary = core::PackageFilePath(unitFolder, core::Utf8ToAnsi(list->dicUrl));
  if (slot.evalType.empty() || slot.texts.empty() || dictionary.empty()) return;

  const tarnwickType type = TypeOf(slot.evalType);
  std::vector<std::string> templates;
  for (const std::string& text : slot.texts) templates.push_back(core::Utf8ToAnsi(text));
  // An id that is not a UUID names no file of "temp"; its call gets no samples, as does a
  // recording of another format, whose samples scored at 16000 Hz would score speech at another
  // speed.
  std::vector<int16_t> samples;
  if (core::IsUuidText(request.recordingId) &&
      !ReadFirstChannel(programFolder + "/" + sql::kTempDir + "/" + request.recordingId + ".wav",
                        &samples)) {
    samples.clear();
  }
  std::vector<char> result(kTarnwickTextBytes, '\0');
  std::vector<char> message(kTarnwickTextBytes, '\0');
  const bool scored = CallTarnwick(
      type, samples.empty() ? nullptr : samples.data(), static_cast<int>(samples.size()), 1.0f,
      templates, dictionary, programFolder + "/" + kModelFileName,
      programFolder + "/" + sql::kGorvaneDir, result.data(), message.data());
  // Bounded by the buffer, whatever the library left in it.
  const std::string resultText(result.data(), strnlen(result.data(), result.size()));
  const std::string messageText(message.data(), strnlen(message.data(), message.size()));
  if (scored && slot.fullMark > 0) {
    answer->score = ScoreText(ScaledScore(type, ResultTotal(type, resultText), slot.fullMark));
    answer->message.clear();
  } else {
    answer->message = messageText;
  }
}

void SendPartAbcAnswer(const PartAbcRequest& request, const PartAbcAnswer& answer) {
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(
      platform::MultiByteToWide(platform::CodePage::kUtf8, request.replyName));
  CefRefPtr<CefListValue> texts = reply->GetArgumentList();
  texts->SetString(0, core::AnsiToWide(answer.score));
  texts->SetString(1, platform::MultiByteToWide(platform::CodePage::kUtf8, answer.evalType));
  texts->SetString(2, core::AnsiToWide(answer.message));
  handlers::SendAnswer(request.browser, reply);
}

}  // namespace

void PartAbcEvalJob(core::RunningEngine& engine, int jobId) {
  PartAbcRequest request;
  {
    const core::EvalJob* record = engine.getEvalJob(jobId);
    if (record == nullptr) return;
    request.replyName = record->messageName;
    request.browser = record->browser;
    request.unitType = record->firstNumber;
    request.unitId = record->secondNumber;
    request.recordingId = record->firstText;
    request.recordKey = record->secondText;
  }
  PartAbcAnswer answer;
  try {
    Score(engine, request, &answer);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", request.replyName.c_str(), e.what());
    answer.score = kNoScore;
  } catch (...) {
    std::fprintf(stderr, "%s: unknown exception\n", request.replyName.c_str());
    answer.score = kNoScore;
  }
  SendPartAbcAnswer(request, answer);
  engine.removeEvalJob(jobId);
}

}  // namespace speech
