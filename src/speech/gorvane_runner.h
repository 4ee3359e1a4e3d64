#pragma once
// One job of the outside oral-test evaluator: copies of the unit's two task files and of up to
// ten answer recordings in the evaluator folder, the list file, one run of the evaluator as a
// child process, and its 23 output lines read into 46 texts. One runner per job, built and used
// by one thread (FILE); jobs run one after another.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace speech {

// The 46 texts of one evaluation, each under its result key; all empty when constructed. The
// texts are in the ANSI code page, as the evaluator printed them.
struct GorvaneResult {
  static constexpr size_t kCount = 46;
  // The result keys in their order: pa_r1..pa_r3, pa_err, pb1_r1..pb8_r3, pc_x1..pc_x10,
  // pc_xxx, pc_r2, pc_r3, zz_x1..zz_x5.
  static const std::array<const char*, kCount> kKeys;

  std::array<std::string, kCount> values;

  // The text under key; nullptr for a name that is no result key.
  const std::string* find(const std::string& key) const;
};

// The bytes of the evaluator's output that are kept.
inline constexpr size_t kGorvaneOutputBytes = 4095;
// The number of output lines of a complete evaluation.
inline constexpr size_t kGorvaneOutputLines = 23;

// The lines of output split at LF: a last piece without LF is a line, a final LF adds no empty
// line (so "" has none). Lines keep any CR they end with.
std::vector<std::string> GorvaneOutputLines(const std::string& output);

// The result read from the evaluator's output (only its first kGorvaneOutputBytes bytes): empty
// unless it has exactly 23 lines; then lines 2, 4, ..., 18, 20 and 21, each with one final CR
// removed, are matched whole against their patterns, and each pattern that matches fills its
// keys with its captures, trimmed. Never fails: what does not match stays empty, as does a line
// whose match would go beyond core::BoundedRegex's limits.
GorvaneResult ParseGorvaneOutput(const std::string& output);

class GorvaneRunner {
 public:
  // timeoutSeconds bounds the evaluator's run; 0 or less waits without a limit.
  explicit GorvaneRunner(int timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}
  GorvaneRunner(const GorvaneRunner&) = delete;
  GorvaneRunner& operator=(const GorvaneRunner&) = delete;

  // Prepares the job in the evaluator folder (core::GetEvaluatorFolder): a new job folder named
  // after a new UUID, the two task files copied into the evaluator folder (replacing older
  // copies of the same names), each non-empty answer copied as a one-channel recording into the
  // job folder, and "testfiles.lst" there naming the ten slots in order ("./blank.wav" for an
  // empty one), every line ending in CR LF. A failed answer copy still gets its line.
  // False, with nothing created, when the evaluator folder is not a folder, a task file is
  // missing or carries the name of one of the evaluator's own files ("Gorvane.exe",
  // "Quendle.dll", "blank.wav"); false as well when a task file cannot be copied or the job
  // folder or the list file cannot be written.
  bool prepare(const std::string& evaluationFile, const std::string& extraFile,
               const std::array<std::string, 10>& answers);

  // Runs the evaluator prepared by prepare() in the evaluator folder and keeps the first
  // kGorvaneOutputBytes of what it prints on standard output and error, draining the rest.
  // Any exit code is accepted. False before a successful prepare(), when the evaluator cannot
  // be started, at the time-out (the evaluator and its process group are killed and reaped
  // first), and when its output is not exactly 23 lines.
  bool run();

  // ParseGorvaneOutput of the output kept by run().
  GorvaneResult parseOutput() const { return ParseGorvaneOutput(output_); }

  // Copies file into folder under its own name: written beside it first, then renamed over an
  // older copy. False when file is not a file, folder is not a folder, the name is one of the
  // evaluator's own files, or the copy fails (an older copy then stays untouched).
  static bool copyInto(const std::string& file, const std::string& folder);

  // Writes channel 0 of the sound file file, any channel count, as a one-channel 16-bit WAV of
  // 16000 Hz (whatever the input's rate) into folder under the file's name. False when file
  // cannot be read as sound, folder is not a folder, or the copy cannot be written.
  static bool copyAsMono(const std::string& file, const std::string& folder);

  // The job's UUID; empty until prepare() has made one.
  const std::string& jobId() const { return jobId_; }
  // The evaluator's argument vector (program, evaluation file name, list file); empty until
  // prepare() answered true.
  const std::vector<std::string>& commandLine() const { return commandLine_; }
  // What the evaluator printed (at most kGorvaneOutputBytes); set by a run that ended.
  const std::string& output() const { return output_; }

 private:
  std::string jobId_;
  std::vector<std::string> commandLine_;
  std::string evaluatorFolder_;  // absolute; set with commandLine_
  int timeoutSeconds_;
  std::string output_;
};

}  // namespace speech
