#pragma once
// Test control of the speech engine's start; only test binaries link it. Set before any
// thread starts the engine.

#include <chrono>
#include <string>
#include <vector>

namespace speech {

// A stand-in engine for StartEvalEngine: the init calls answer answers in order (0 once they
// are used up), and every call is recorded instead of waiting or touching the engine.
class ScriptedEngineStart {
 public:
  // Replaces the engine's calls by this object's until it is destroyed.
  explicit ScriptedEngineStart(std::vector<int> answers);
  ~ScriptedEngineStart();
  ScriptedEngineStart(const ScriptedEngineStart&) = delete;
  ScriptedEngineStart& operator=(const ScriptedEngineStart&) = delete;

  // "init <model path>", "release" and "wait <ms>" in call order.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<int> answers_;
  std::vector<std::string> calls_;
};

}  // namespace speech
