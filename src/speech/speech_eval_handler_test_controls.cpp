#include "speech/speech_eval_handler_test_controls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "speech/speech_eval_handler_internal.h"
#include "speech/tarnwick_call.h"

namespace speech {
namespace {

ScoringEngineCalls SavedScoringCalls() {
  static const ScoringEngineCalls saved = ScoringEngineCallsInUse();
  return saved;
}

TarnwickFunction SavedTarnwick() {
  static const TarnwickFunction saved = TarnwickInUse();
  return saved;
}

// Formats with "%g", so 0.5 gives "0.5" and 1 gives "1", the form calls() records.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

ScriptedScoringEngine::ScriptedScoringEngine() {
  // Called only for its side effect: it captures the engine calls before the assignment below
  // overwrites them; without it the destructor's first call would capture this object's own
  // lambdas.
  SavedScoringCalls();
  // A negative index or one past words answers a default Word, so every word result is 0.
  auto wordAt = [this](int w) {
    return w >= 0 && static_cast<size_t>(w) < words.size() ? words[static_cast<size_t>(w)] : Word{};
  };
  ScoringEngineCallsInUse() = ScoringEngineCalls{
      [this](const std::string& path) {
        note("load " + path);
        return 1;
      },
      [this](int item) {
        note("text " + std::to_string(item));
        return itemText;
      },
      [this](int item) {
        note("count " + std::to_string(item));
        return wordCount;
      },
      [this](float phone, float word) { note("thresholds " + Number(phone) + " " + Number(word)); },
      [this](int16_t* samples, int count) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // Copies the samples before noting, so trimmedSamples() holds the last trim's input; the
          // samples are left untouched and count is answered as the trimmed length.
          trimmedSamples_.assign(samples, samples + count);
        }
        note("trim " + std::to_string(count));
        return count;
      },
      [this](int16_t* /*samples*/, int count, int item, int /*unused*/) {
        note("score " + std::to_string(count) + " " + std::to_string(item));
        // Runs after the call is recorded and before the score is answered, so a test can hold the
        // scoring thread mid-call.
        if (whileScoring) whileScoring();
        return score;
      },
      [this] {
        note("ratio");
        return wordsPassedRatio;
      },
      [wordAt](int w) { return wordAt(w).meanScore; },
      [wordAt](int w) { return wordAt(w).verdict; },
      [wordAt](int w) { return wordAt(w).phoneCount; },
      [wordAt](int w) { return wordAt(w).goodPhones; },
      [this] { return scoringFailed; }};
}

// Restores the calls captured at the first construction, which need not be those in use when this
// object was built.
ScriptedScoringEngine::~ScriptedScoringEngine() { ScoringEngineCallsInUse() = SavedScoringCalls(); }

std::vector<std::string> ScriptedScoringEngine::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void ScriptedScoringEngine::note(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(text);
}

std::vector<int16_t> ScriptedScoringEngine::trimmedSamples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trimmedSamples_;
}

ScriptedTarnwick::ScriptedTarnwick() {
  // Captures the export in use before the assignment below replaces it, as ScriptedScoringEngine
  // does.
  SavedTarnwick();
  // Under the call lock, so that a call still on its way out never sees the exchange.
  std::lock_guard<std::mutex> calling(TarnwickCallMutex());
  TarnwickInUse() = [this](tarnwickType type, short* samples, int count, float factor,
                           const std::vector<std::string>& templates, const std::string& dictPath,
                           const std::string& modelPath, const std::string& cacheDir, char* result,
                           char* message) {
    Call call;
    call.type = type;
    // A null pointer or a count of 0 or less records no samples, while count keeps the value
    // given.
    if (samples != nullptr && count > 0) call.samples.assign(samples, samples + count);
    call.count = count;
    call.factor = factor;
    call.templates = templates;
    call.dictionary = dictPath;
    call.model = modelPath;
    call.cache = cacheDir;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(call);
      // inside_ counts the calls between here and the decrement below; mostAtOnce_ keeps the
      // highest count seen.
      mostAtOnce_ = std::max(mostAtOnce_, ++inside_);
    }
    if (whileCalling) whileCalling();
    bool ok = failure.empty();
    if (ok) {
      auto found = results.find(type);
      if (found != results.end()) {
        // Copies at most kTarnwickTextBytes - 1 bytes, leaving the buffer's last byte as the
        // caller set it.
        std::strncpy(result, found->second.c_str(), kTarnwickTextBytes - 1);
      }
    } else {
      std::strncpy(message, failure.c_str(), kTarnwickTextBytes - 1);
    }
    // Decrements only after the answer is written, so a call stays counted through whileCalling
    // and the copy.
    std::lock_guard<std::mutex> lock(mutex_);
    --inside_;
    return ok;
  };
}

ScriptedTarnwick::~ScriptedTarnwick() {
  // Restores under the call lock, so no call is inside this object's lambda while it is swapped
  // out.
  std::lock_guard<std::mutex> calling(TarnwickCallMutex());
  TarnwickInUse() = SavedTarnwick();
}

std::vector<ScriptedTarnwick::Call> ScriptedTarnwick::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int ScriptedTarnwick::mostAtOnce() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mostAtOnce_;
}

}  // namespace speech
