#include "scoring/tarnwick.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "scoring/answer_templates.h"
#include "scoring/export_support.h"
#include "scoring/part_scorers.h"
#include "scoring/variant_engine.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"

namespace {

namespace engine = SPEECH_ENGINE_NAMESPACE;

// The failure texts in code page 936.
constexpr char kNoSamples[] =
    "WAV\xC2\xBC\xD2\xF4\xCA\xFD\xBE\xDD\xCE\xAA\xBF\xD5";  // WAV录音数据为空
constexpr char kNoTemplates[] = "\xC6\xC0\xB2\xE2\xD1\xF9\xB1\xBE\xCE\xAA\xBF\xD5";  // 评测样本为空
constexpr char kBadPaths[] = "\xCE\xC4\xBC\xFE\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3";  // 文件参数错误
// 语音评测引擎初始化失败
constexpr char kNoEngine[] =
    "\xD3\xEF\xD2\xF4\xC6\xC0\xB2\xE2\xD2\xFD\xC7\xE6\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC";
constexpr char kNoDictionary[] =
    "\xBC\xD3\xD4\xD8\xB4\xCA\xB5\xE4\xCA\xA7\xB0\xDC";  // 加载词典失败
// 添加评测模版失败
constexpr char kBadTemplate[] = "\xCC\xED\xBC\xD3\xC6\xC0\xB2\xE2\xC4\xA3\xB0\xE6\xCA\xA7\xB0\xDC";
// "测评异常 lasterr:%d\n"
constexpr char kUnexpected[] = "\xB2\xE2\xC6\xC0\xD2\xEC\xB3\xA3 lasterr:%d\n";

constexpr int kFileKind = 1;
constexpr int kFolderKind = 2;
constexpr int kMostPartBTemplates = 20;

// The thread's last error in the text of an unexpected failure, also on standard error; written
// into text (kUnexpectedBytes), without allocating, since it may run after a bad_alloc.
constexpr int kUnexpectedBytes = 1024;
const char* UnexpectedFailure(char* text) {
  std::snprintf(text, kUnexpectedBytes, kUnexpected, errno);
  std::fputs(text, stderr);
  return text;
}

// The templates as items; false when one cannot be added or the type is unknown.
bool AddTemplates(tarnwickType type, const std::vector<std::string>& templates) {
  switch (type) {
    case tarnwickPartA:
    case tarnwickInfoPoints:
      return engine::AddEvalTemplate(templates[0]) == nullptr;
    case tarnwickPartB:
      for (size_t i = 0; i < templates.size() && i < kMostPartBTemplates; ++i) {
        if (engine::AddEvalTemplate(templates[i]) != nullptr) return false;
      }
      return true;
  }
  return false;
}

// The scorer of the type over the items AddTemplates made.
std::string Score(tarnwickType type, short* samples, int count, int templates, float factor) {
  switch (type) {
    case tarnwickPartA:
      return engine::ScorePartA(samples, count, 0, factor);
    case tarnwickPartB: {
      int items[kMostPartBTemplates] = {};
      const int entries = std::min(templates, kMostPartBTemplates);
      for (int i = 0; i < entries; ++i) items[i] = i;
      return engine::ScorePartB(samples, count, items, entries, factor);
    }
    case tarnwickInfoPoints:
      return engine::ScoreInfoPoints(samples, count, 0, factor);
  }
  return std::string();
}

// Runs once the engine is started and leaves it started; false with *failure set on a failure.
// The text of an unexpected failure is formatted into unexpected (kUnexpectedBytes).
bool ScoreWithStartedEngine(tarnwickType type, short* samples, int count, float factor,
                            const std::vector<std::string>& templates, const std::string& dictPath,
                            std::string* text, const char** failure, char* unexpected) {
  engine::LimitDecoderMemory();
  if (engine::LoadPronDictionary(dictPath) <= 0) {
    *failure = kNoDictionary;
    return false;
  }
  if (!AddTemplates(type, templates)) {
    *failure = kBadTemplate;
    return false;
  }
  // A network whose trellis would outgrow the call's memory, or whose whole trellis over this
  // recording would outgrow its bound on disk, is refused before anything is decoded.
  const size_t nodes = engine::ScoringNetworkNodes();
  if (!engine::FitDecoderToBudget(nodes) || !engine::WholeTrellisFitsBudget(nodes, count)) {
    *failure = kBadTemplate;
    return false;
  }
  try {
    *text = Score(type, samples, count, static_cast<int>(templates.size()), factor);
  } catch (...) {
    // A scorer that fails gives no score: the call fails rather than answer true without one.
    *failure = UnexpectedFailure(unexpected);
    return false;
  }
  // Nor is a decoding that lost its trellis a score of 0.
  if (engine::Variant().decoderFailed) {
    *failure = UnexpectedFailure(unexpected);
    return false;
  }
  return true;
}

}  // namespace

bool Tarnwick(tarnwickType type, short* samples, int count, float factor,
              const std::vector<std::string>& templates, const std::string& dictPath,
              const std::string& modelPath, const std::string& cacheDir, char* result,
              char* message) {
  // The engine is module state: one call at a time, also from the evaluation pool's threads.
  std::lock_guard<std::recursive_mutex> lock(engine::EngineMutex());
  const char* failure = nullptr;
  char unexpected[kUnexpectedBytes];
  std::string text;
  bool started = false;
  bool scored = false;
  try {
    if (samples == nullptr || count <= 0) {
      failure = kNoSamples;
    } else if (templates.empty()) {
      failure = kNoTemplates;
    } else if (dictPath.empty() || modelPath.empty() || cacheDir.empty() ||
               engine::PathKind(dictPath) != kFileKind ||
               engine::PathKind(modelPath) != kFileKind ||
               engine::PathKind(cacheDir) != kFolderKind) {
      failure = kBadPaths;
    } else if (engine::EvalEngineInit(modelPath, cacheDir) != 0) {
      // A start that fails, or throws, leaves nothing to release; another caller's engine is
      // not this call's to release.
      failure = kNoEngine;
    } else {
      started = true;
      scored = ScoreWithStartedEngine(type, samples, count, engine::NormalizeFactor(factor),
                                      templates, dictPath, &text, &failure, unexpected);
    }
  } catch (...) {
    failure = UnexpectedFailure(unexpected);
  }
  // Whatever ended the call, an engine it started is released, so the next call can start one.
  if (started) engine::ReleaseScoringEngine();
  if (scored) {
    if (!text.empty()) engine::WriteText(result, kTarnwickTextBytes, text);
    return true;
  }
  engine::WriteText(message, kTarnwickTextBytes, failure != nullptr ? failure : "");
  return false;
}
