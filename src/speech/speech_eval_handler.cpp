#include "speech/speech_eval_handler.h"

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/uuid.h"

namespace speech {
namespace {

using handlers::ArgumentPattern;
using handlers::ArgumentType;

constexpr ArgumentType kText = ArgumentType::kText;
constexpr ArgumentType kInteger = ArgumentType::kInteger;

constexpr ArgumentPattern kSaveAudioPattern{kText};
// Recording id, unit id, unit type, exercise file, item index; the custom exercises read two
// integers of their own in place of the unit.
constexpr ArgumentPattern kSpeechEvalPattern{kText, kInteger, kInteger, kText, kInteger};
// Recording id, activity folder, exercise file, item index.
constexpr ArgumentPattern kPlusActivityPattern{kText, kText, kText, kInteger};

constexpr int kRecordingRate = 16000;
constexpr int kRecordingChannels = 2;

// Posts a well-formed request that arrived off FILE to FILE and answers true: the caller
// returns and body runs again there. A malformed request stays on the calling thread (false),
// where the body answers its failure answer.
bool HopToFile(SpeechEvalHandler* handler, handlers::MessageBody<SpeechEvalHandler> body,
               const ArgumentPattern& pattern, const CefRefPtr<CefClient>& client,
               const CefRefPtr<CefBrowser>& browser, CefProcessId source,
               const CefRefPtr<CefProcessMessage>& message) {
  if (!pattern.matches(*message->GetArgumentList())) return false;
  return handlers::PostUnlessOn(TID_FILE, handler, body, client, browser, source,
                                pattern.copy(message));
}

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

}  // namespace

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

// The four scoring bodies below wait for the recording scorer of the pages (engine start,
// exercise loading, keyword mapping); until it arrives each answers its failure texts, after
// the same argument check and hop as the scorer will make.

void SpeechEvalHandler::onSpeechEval(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                     CefProcessId sourceProcess,
                                     CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEval, kSpeechEvalPattern, client, browser,
                sourceProcess, message)) {
    return;
  }
  handlers::SendAnswerTexts(browser, message, {""});
}

void SpeechEvalHandler::onSpeechEvalPlus(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEvalPlus, kSpeechEvalPattern, client, browser,
                sourceProcess, message)) {
    return;
  }
  handlers::SendAnswerTexts(browser, message, {"", ""});
}

void SpeechEvalHandler::onSpeechEvalPlusActivity(CefRefPtr<CefClient> client,
                                                 CefRefPtr<CefBrowser> browser,
                                                 CefProcessId sourceProcess,
                                                 CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEvalPlusActivity, kPlusActivityPattern, client,
                browser, sourceProcess, message)) {
    return;
  }
  handlers::SendAnswerTexts(browser, message, {"", ""});
}

void SpeechEvalHandler::onSpeechEvalCustom(CefRefPtr<CefClient> client,
                                           CefRefPtr<CefBrowser> browser,
                                           CefProcessId sourceProcess,
                                           CefRefPtr<CefProcessMessage> message) {
  if (HopToFile(this, &SpeechEvalHandler::onSpeechEvalCustom, kSpeechEvalPattern, client, browser,
                sourceProcess, message)) {
    return;
  }
  handlers::SendAnswerTexts(browser, message, {""});
}

// Waits for the scoring job of oral-test parts A and B on the evaluation pool; until then no
// request is answered.
void SpeechEvalHandler::onSpeechEvalPartAbc(CefRefPtr<CefClient> /*client*/,
                                            CefRefPtr<CefBrowser> /*browser*/,
                                            CefProcessId /*sourceProcess*/,
                                            CefRefPtr<CefProcessMessage> /*message*/) {}

void RegisterSpeechEvalHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<SpeechEvalHandler>(set);
}

}  // namespace speech
