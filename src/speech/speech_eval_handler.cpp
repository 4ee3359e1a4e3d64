#include "speech/speech_eval_handler.h"

#include <muParser.h>
#include <sndfile.h>

#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/engine_user_maps.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/uuid.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine_start.h"
#include "speech/part_abc_eval_job.h"
#include "speech/speech_eval_handler_internal.h"

namespace speech {
namespace {

using handlers::ArgumentPattern;
using handlers::ArgumentType;
using handlers::HopToFile;

constexpr ArgumentType kText = ArgumentType::kText;
constexpr ArgumentType kInteger = ArgumentType::kInteger;

constexpr ArgumentPattern kSaveAudioPattern{kText};
// Recording id, unit id, unit type, exercise file, item index; the custom exercises read two
// integers of their own in place of the unit.
constexpr ArgumentPattern kSpeechEvalPattern{kText, kInteger, kInteger, kText, kInteger};
// Recording id, activity folder, exercise file, item index.
constexpr ArgumentPattern kPlusActivityPattern{kText, kText, kText, kInteger};
// Recording id, unit id, unit type, record key.
constexpr ArgumentPattern kPartAbcPattern{kText, kInteger, kInteger, kText};

constexpr int kRecordingRate = 16000;
constexpr int kRecordingChannels = 2;

// The samples of a Base64 text of 16-bit little-endian bytes; a byte that ends the text
// without its partner belongs to no sample and is dropped.
std::vector<int16_t> DecodeSamples(const std::u16string& payload) {
  // Base64 is ASCII: the low byte of each unit is its character.
  std::string text(payload.size(), '\0');
  for (size_t i = 0; i < payload.size(); ++i) text[i] = static_cast<char>(payload[i] & 0xFF);
  std::vector<char> bytes(static_cast<size_t>(core::Base64DecodedLength(text.c_str())), '\0');
  const int count = core::Base64Decode(bytes.data(), text.c_str());
  std::vector<int16_t> samples(static_cast<size_t>(count / 2));
  for (size_t k = 0; k < samples.size(); ++k) {
    const auto low = static_cast<uint8_t>(bytes[2 * k]);
    const auto high = static_cast<uint8_t>(bytes[2 * k + 1]);
    samples[k] = static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
  }
  return samples;
}

// Writes samples to a new WAV file at path, each sample in both channels. False when the
// file could not be created, written whole or closed; a file left behind is then removed, so
// that no answer ever names a file that is not whole.
bool WriteRecording(const std::string& path, const std::vector<int16_t>& samples) {
  std::vector<int16_t> frames(samples.size() * kRecordingChannels);
  for (size_t k = 0; k < samples.size(); ++k) {
    frames[2 * k] = samples[k];
    frames[2 * k + 1] = samples[k];
  }
  SF_INFO info{};
  info.samplerate = kRecordingRate;
  info.channels = kRecordingChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const auto count = static_cast<sf_count_t>(samples.size());
  bool whole = sf_writef_short(file, frames.data(), count) == count;
  sf_write_sync(file);
  whole = sf_close(file) == 0 && whole;
  if (!whole) std::remove(path.c_str());
  return whole;
}

// --- Scoring

constexpr std::chrono::milliseconds kEngineStartWait(200);
constexpr float kDefaultThreshold = 0.65f;
// The minimum passed-word ratio without a keyword entry: the words-passed rule is off.
constexpr float kNoPassedWordMinimum = -999.0f;
// A minimum below this switches the words-passed rule off.
constexpr float kPassedWordRuleFloor = -10.0f;
// Below this score (before mapping) no word of the list counts.
constexpr float kWordListFloor = 20.0f;
// A word whose share of good phones is below this counts 0 in the list.
constexpr double kGoodPhoneShareFloor = 0.3;
// A word verdict above this marks a wrong word.
constexpr int kWrongWordVerdict = 50;

// What one scoring request names. The exercise file lies in the package of (unitType, unitId),
// in the contest resource folder named resource, or below the program folder itself; the page
// chose resource and exerciseFile, so both are held to the folder they name.
struct ScoringRequest {
  enum class Folder { kUnitPackage, kContestResource, kProgram };
  std::string recordingId;
  Folder folder = Folder::kProgram;
  int unitType = 0;
  int unitId = 0;
  std::string resource;
  std::string exerciseFile;
  int item = 0;
  bool wordList = false;  // the Plus requests: the words-passed rule and the word list
};

// The path of the request's exercise file; "" when its resource folder is not one folder name
// or its exercise file would lead out of the folder.
std::string ExercisePath(const std::string& programFolder, const ScoringRequest& request) {
  std::string folder = programFolder;
  if (request.folder == ScoringRequest::Folder::kUnitPackage) {
    folder = core::UnitPackageFolder(programFolder, request.unitType, request.unitId);
  } else if (request.folder == ScoringRequest::Folder::kContestResource) {
    folder = core::ActivityResFolder(programFolder, request.resource);
  }
  return core::PackageFilePath(folder, request.exerciseFile);
}

struct ScoringParameters {
  float phoneThreshold = kDefaultThreshold;
  float wordThreshold = kDefaultThreshold;
  float minPassedRatio = kNoPassedWordMinimum;
  std::string formula;
};

// The keyword entry of the item's text, else the "N" entry stored under its word count, else
// the entry of "*"; the defaults when none exists. Thresholds of 0 or below keep their default.
ScoringParameters ChooseParameters(const core::RunningEngine& engine, std::string itemText,
                                   int wordCount) {
  core::KeyWordEntry entry = engine.getWordKeyWord(itemText);
  if (core::IsDefaultKeyWordEntry(entry)) entry = engine.getIdKeyWord(wordCount);
  if (core::IsDefaultKeyWordEntry(entry)) {
    std::string any = "*";
    entry = engine.getWordKeyWord(any);
  }
  ScoringParameters parameters;
  if (core::IsDefaultKeyWordEntry(entry)) return parameters;
  if (entry.pvValue > 0) parameters.phoneThreshold = entry.pvValue;
  if (entry.wvValue > 0) parameters.wordThreshold = entry.wvValue;
  parameters.minPassedRatio = entry.wcValue;
  parameters.formula = entry.formula;
  return parameters;
}

float ClampScore(float score) { return score < 0 ? 0 : score > 100 ? 100 : score; }

// The page's score of the raw score s: the formula's value with x and X standing for s, or
//   0.0009 s² + 0.97 s
// without a formula or when the formula cannot be parsed, evaluated or gives no number. Held as
// a float, as the score text is rounded from it.
float MapScore(float score, const std::string& formula) {
  const auto fallback = static_cast<float>(0.0009 * score * score + 0.97 * score);
  if (formula.empty()) return fallback;
  try {
    double x = score;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.DefineVar("X", &x);
    parser.SetExpr(formula);
    const auto value = static_cast<float>(parser.Eval());
    // A NaN would pass the clamp and be answered as "nan".
    return std::isnan(value) ? fallback : value;
  } catch (const mu::Parser::exception_type&) {
    return fallback;
  }
}

// A recording as the saver writes it: 16000 samples a second of 16-bit PCM in one channel, or in
// two of which the first is scored.
bool IsRecordingFormat(const SF_INFO& info) {
  return info.samplerate == kRecordingRate &&
         (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && info.channels >= 1 &&
         info.channels <= kRecordingChannels;
}

// One value per word the item declares (words), joined by ",": the word's mean score, or 0 for
// a wrong word, a word with too few good phones, or any word when the item's score is below
// kWordListFloor. Each value is printed as a stream prints a float.
std::string WordList(const ScoringEngineCalls& eval, int words, float score) {
  std::ostringstream list;
  list.imbue(std::locale::classic());
  for (int w = 0; w < words; ++w) {
    float value = eval.wordMeanScore(w);
    if (eval.wordVerdict(w) > kWrongWordVerdict) value = 0;
    const int phones = eval.wordPhoneCount(w);
    if (phones > 0) {
      // Rounded to a float first: 3 good phones of 10 then lie just above the floor.
      const auto share = static_cast<float>(static_cast<double>(eval.wordGoodPhones(w)) / phones);
      if (static_cast<double>(share) < kGoodPhoneShareFloor) value = 0;
    }
    if (score < kWordListFloor) value = 0;
    if (w > 0) list << ',';
    list << value;
  }
  return list.str();
}

// The answer texts of request: the score text and, for the Plus requests, the word list. ""
// (and "") when the request names a recording or an exercise file that it may not, the recording
// is not in the recording format, or the engine cannot be started; "0.0" for a recording without
// samples or when reading or scoring fails (the word list then stays "", also when the engine
// lost its trellis).
std::vector<std::string> ScoreRecording(core::RunningEngine& engine,
                                        const ScoringRequest& request) {
  std::vector<std::string> texts(request.wordList ? 2 : 1);
  // Checked before anything starts: the page's texts become file names.
  const std::string folder = engine.getProgramFolder();
  const std::string exercise = ExercisePath(folder, request);
  if (!core::IsUuidText(request.recordingId) || exercise.empty()) return texts;
  std::vector<int16_t> samples;
  try {
    if (!ReadFirstChannel(folder + "/" + sql::kTempDir + "/" + request.recordingId + ".wav",
                          &samples)) {
      return texts;
    }
  } catch (const std::exception&) {
    texts[0] = "0.0";
    return texts;
  }
  // From the engine start to the last word result, no other caller may use the engine; the
  // items are cleared when the session ends, also after an exception.
  EngineSession session;
  if (!EnsureEvalEngineStarted(engine, kEngineStartWait)) return texts;
  const ScoringEngineCalls& eval = ScoringEngineCallsInUse();
  try {
    eval.loadExercise(exercise);
    const std::string itemText = eval.itemText(request.item);
    const int words = eval.wordCount(request.item);
    const ScoringParameters parameters = ChooseParameters(engine, itemText, words);
    eval.setThresholds(parameters.phoneThreshold, parameters.wordThreshold);
    const int count = eval.trimSilence(samples.data(), static_cast<int>(samples.size()));
    float score = ClampScore(eval.scoreItem(samples.data(), count, request.item, 1));
    // A trellis the engine lost gave no score: answered as a failure while scoring is.
    if (eval.scoringFailed()) {
      texts[0] = "0.0";
      return texts;
    }
    if (request.wordList) {
      if (score > 0 && parameters.minPassedRatio >= kPassedWordRuleFloor &&
          parameters.minPassedRatio >= eval.wordsPassedRatio()) {
        score = 0;
      }
      texts[1] = WordList(eval, words, score);
    }
    // Without samples the engine scores 0, which a formula could map to anything.
    const float result = samples.empty() ? 0.0f : ClampScore(MapScore(score, parameters.formula));
    texts[0] = core::FormatString("%.1f", result);
  } catch (const std::exception&) {
    texts[0] = "0.0";
  }
  return texts;
}

// The request of arguments that match kSpeechEvalPattern: the exercise file of the installed
// unit named by unit id and unit type.
ScoringRequest UnitRequest(const CefListValue& arguments, bool wordList) {
  ScoringRequest request;
  request.recordingId = core::WideToAnsi(arguments.GetString(0));
  request.folder = ScoringRequest::Folder::kUnitPackage;
  request.unitType = arguments.GetInt(2);
  request.unitId = arguments.GetInt(1);
  request.exerciseFile = core::WideToAnsi(arguments.GetString(3));
  request.item = arguments.GetInt(4);
  request.wordList = wordList;
  return request;
}

// Answers message with the texts of ScoreRecording when its arguments match pattern (on FILE),
// else with the empty texts at once.
void AnswerScoring(const CefRefPtr<CefClient>& client, const CefRefPtr<CefBrowser>& browser,
                   const CefRefPtr<CefProcessMessage>& message, const ArgumentPattern& pattern,
                   bool wordList, ScoringRequest (*read)(const CefListValue&, bool)) {
  std::vector<std::string> texts(wordList ? 2 : 1);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (pattern.matches(*arguments)) {
    assert(CurrentlyOn(TID_FILE));
    texts = ScoreRecording(handlers::EngineOf(client), read(*arguments, wordList));
  }
  handlers::SendAnswerTexts(browser, message, texts);
}

}  // namespace

bool ReadFirstChannel(const std::string& path, std::vector<int16_t>* samples) {
  samples->clear();
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info),
                                                   &sf_close);
  if (file == nullptr) return true;
  if (!IsRecordingFormat(info)) return false;
  const auto channels = static_cast<size_t>(info.channels);
  std::vector<int16_t> frames(static_cast<size_t>(info.frames) * channels);
  const sf_count_t read = sf_readf_short(file.get(), frames.data(), info.frames);
  samples->resize(static_cast<size_t>(read));
  for (size_t k = 0; k < samples->size(); ++k) (*samples)[k] = frames[k * channels];
  return true;
}

ScoringEngineCalls& ScoringEngineCallsInUse() {
  static ScoringEngineCalls calls{&EvalLoadExercise,     &EvalItemText,       &EvalWordCount,
                                  &EvalSetThresholds,    &EvalTrimSilence,    &EvalScoreItem,
                                  &EvalWordsPassedRatio, &EvalWordMeanScore,  &EvalWordVerdict,
                                  &EvalWordPhoneCount,   &EvalWordGoodPhones, &EvalScoringFailed};
  return calls;
}

void SpeechEvalHandler::onSaveAudio(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                    CefProcessId sourceProcess,
                                    CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSaveAudio, kSaveAudioPattern, client, browser,
                sourceProcess, message)) {
    return;
  }
  std::string id;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (kSaveAudioPattern.matches(*arguments)) {
    core::RunningEngine& engine = handlers::EngineOf(client);
    const std::vector<int16_t> samples = DecodeSamples(engine.takeMessagePayload(
        platform::WideToMultiByte(platform::CodePage::kUtf8, arguments->GetString(0))));
    if (!samples.empty()) {
      const std::string candidate = platform::NewUuidText();
      const std::string path =
          engine.getProgramFolder() + "/" + sql::kTempDir + "/" + candidate + ".wav";
      if (WriteRecording(path, samples)) id = candidate;
    }
  }
  handlers::SendAnswerTexts(browser, message, {id});
}

void SpeechEvalHandler::onSpeechEval(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                     CefProcessId sourceProcess,
                                     CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEval, kSpeechEvalPattern, client, browser,
                sourceProcess, message)) {
    return;
  }
  AnswerScoring(client, browser, message, kSpeechEvalPattern, false, &UnitRequest);
}

void SpeechEvalHandler::onSpeechEvalPlus(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEvalPlus, kSpeechEvalPattern, client, browser,
                sourceProcess, message)) {
    return;
  }
  AnswerScoring(client, browser, message, kSpeechEvalPattern, true, &UnitRequest);
}

void SpeechEvalHandler::onSpeechEvalPlusActivity(CefRefPtr<CefClient> client,
                                                 CefRefPtr<CefBrowser> browser,
                                                 CefProcessId sourceProcess,
                                                 CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEvalPlusActivity, kPlusActivityPattern, client,
                browser, sourceProcess, message)) {
    return;
  }
  // Recording id, activity folder, exercise file, item index.
  AnswerScoring(client, browser, message, kPlusActivityPattern, true,
                [](const CefListValue& arguments, bool wordList) {
                  ScoringRequest request;
                  request.recordingId = core::WideToAnsi(arguments.GetString(0));
                  request.folder = ScoringRequest::Folder::kContestResource;
                  request.resource = core::WideToAnsi(arguments.GetString(1));
                  request.exerciseFile = core::WideToAnsi(arguments.GetString(2));
                  request.item = arguments.GetInt(3);
                  request.wordList = wordList;
                  return request;
                });
}

void SpeechEvalHandler::onSpeechEvalCustom(CefRefPtr<CefClient> client,
                                           CefRefPtr<CefBrowser> browser,
                                           CefProcessId sourceProcess,
                                           CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEvalCustom, kSpeechEvalPattern, client, browser,
                sourceProcess, message)) {
    return;
  }
  // The exercise file lies below the program folder; the two integers are not used.
  AnswerScoring(client, browser, message, kSpeechEvalPattern, false,
                [](const CefListValue& arguments, bool wordList) {
                  ScoringRequest request;
                  request.recordingId = core::WideToAnsi(arguments.GetString(0));
                  request.exerciseFile = core::WideToAnsi(arguments.GetString(3));
                  request.item = arguments.GetInt(4);
                  request.wordList = wordList;
                  return request;
                });
}

void SpeechEvalHandler::onSpeechEvalPartAbc(CefRefPtr<CefClient> client,
                                            CefRefPtr<CefBrowser> browser,
                                            CefProcessId /*sourceProcess*/,
                                            CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (!kPartAbcPattern.matches(*arguments)) return;
  core::RunningEngine& engine = handlers::EngineOf(client);
  core::JobFunction job = [&engine](int jobId) { PartAbcEvalJob(engine, jobId); };
  // Recording id, unit id, unit type, record key; the record keeps the unit type first.
  if (engine.addEvalJob(handlers::MessageName(message), browser, job, arguments->GetInt(2),
                        arguments->GetInt(1), core::WideToAnsi(arguments->GetString(0)),
                        core::WideToAnsi(arguments->GetString(3)))) {
    return;
  }
  // The pool refused it (full or shutting down): the page must not wait for an answer.
  handlers::SendAnswerTexts(browser, message, {"0.0", "", ""});
}

void RegisterSpeechEvalHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<SpeechEvalHandler>(set);
}

}  // namespace speech
