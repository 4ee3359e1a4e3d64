#include "speech/gorvane_runner.h"

#include <sndfile.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "core/bounded_regex.h"
#include "core/evaluator_folder.h"
#include "core/files.h"
#include "core/text.h"
#include "db/text_constants.h"
#include "platform/child_process.h"
#include "platform/uuid.h"

namespace speech {

const std::array<const char*, GorvaneResult::kCount> GorvaneResult::kKeys = {
    "pa_r1",  "pa_r2",  "pa_r3",  "pa_err", "pb1_r1", "pb1_r2", "pb1_r3", "pb2_r1",
    "pb2_r2", "pb2_r3", "pb3_r1", "pb3_r2", "pb3_r3", "pb4_r1", "pb4_r2", "pb4_r3",
    "pb5_r1", "pb5_r2", "pb5_r3", "pb6_r1", "pb6_r2", "pb6_r3", "pb7_r1", "pb7_r2",
    "pb7_r3", "pb8_r1", "pb8_r2", "pb8_r3", "pc_x1",  "pc_x2",  "pc_x3",  "pc_x4",
    "pc_x5",  "pc_x6",  "pc_x7",  "pc_x8",  "pc_x9",  "pc_x10", "pc_xxx", "pc_r2",
    "pc_r3",  "zz_x1",  "zz_x2",  "zz_x3",  "zz_x4",  "zz_x5"};

const std::string* GorvaneResult::find(const std::string& key) const {
  for (size_t i = 0; i < kCount; ++i) {
    if (key == kKeys[i]) return &values[i];
  }
  return nullptr;
}

namespace {

// Positions of the keys in GorvaneResult::values.
constexpr size_t kPartA = 0;       // pa_r1, pa_r2, pa_r3
constexpr size_t kPartAErr = 3;    // pa_err
constexpr size_t kPartB = 4;       // pb1_r1 .. pb8_r3, three a question
constexpr size_t kPartCX = 28;     // pc_x1 .. pc_x10
constexpr size_t kPartCRest = 38;  // pc_xxx, pc_r2, pc_r3
constexpr size_t kOutputX = 41;    // zz_x1 .. zz_x5

// The evaluator prints in code page 936 whatever the program's ANSI code page is set to, so the
// patterns are held as those bytes (the text in UTF-8 is given beside each).

// "(错漏单词:"
constexpr char kWrongWordsMarker[] = "(\xB4\xED\xC2\xA9\xB5\xA5\xB4\xCA:";
// "result:  Part A 语音语调得分：(.+)信息得分：(.+)总分：(.+)"
constexpr char kPartAPattern[] =
    "result:  Part A \xD3\xEF\xD2\xF4\xD3\xEF\xB5\xF7\xB5\xC3\xB7\xD6\xA3\xBA(.+)"
    "\xD0\xC5\xCF\xA2\xB5\xC3\xB7\xD6\xA3\xBA(.+)\xD7\xDC\xB7\xD6\xA3\xBA(.+)";
// "\(错漏单词:(.*)\)"
constexpr char kWrongWordsPattern[] = "\\(\xB4\xED\xC2\xA9\xB5\xA5\xB4\xCA:(.*)\\)";
// "result:  Part B " + one of the eight question names + kPartBTail.
constexpr char kPartBHead[] = "result:  Part B ";
// 问题一, 问题二, 问题三, 回答一, 回答二, 回答三, 回答四, 回答五
constexpr const char* kPartBQuestions[] = {
    "\xCE\xCA\xCC\xE2\xD2\xBB", "\xCE\xCA\xCC\xE2\xB6\xFE", "\xCE\xCA\xCC\xE2\xC8\xFD",
    "\xBB\xD8\xB4\xF0\xD2\xBB", "\xBB\xD8\xB4\xF0\xB6\xFE", "\xBB\xD8\xB4\xF0\xC8\xFD",
    "\xBB\xD8\xB4\xF0\xCB\xC4", "\xBB\xD8\xB4\xF0\xCE\xE5"};
// "语言：(.+)信息：(.+)得分：(.+)。"
constexpr char kPartBTail[] =
    "\xD3\xEF\xD1\xD4\xA3\xBA(.+)\xD0\xC5\xCF\xA2\xA3\xBA(.+)\xB5\xC3\xB7\xD6\xA3\xBA(.+)"
    "\xA1\xA3";
// "result:  Part C 10个信息点得分：\((.+)\)=(.+)；综合得分：(.+)。总分：(.+)。"
constexpr char kPartCPattern[] =
    "result:  Part C 10\xB8\xF6\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6\xA3\xBA\\((.+)\\)=(.+)"
    "\xA3\xBB\xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6\xA3\xBA(.+)\xA1\xA3\xD7\xDC\xB7\xD6\xA3\xBA(.+)"
    "\xA1\xA3";
constexpr char kOutputPattern[] = "output:(.+)";

constexpr size_t kPartBLines = 8;
constexpr size_t kPartCPieces = 10;
constexpr size_t kOutputPieces = 5;

// Matched in bounded time: the output is outside input, and greedy groups over a crafted line
// would otherwise backtrack for minutes.
struct Patterns {
  core::BoundedRegex partA{kPartAPattern};
  core::BoundedRegex wrongWords{kWrongWordsPattern};
  std::array<std::unique_ptr<core::BoundedRegex>, kPartBLines> partB;
  core::BoundedRegex partC{kPartCPattern};
  core::BoundedRegex output{kOutputPattern};

  Patterns() {
    for (size_t i = 0; i < kPartBLines; ++i) {
      partB[i] = std::make_unique<core::BoundedRegex>(std::string(kPartBHead) + kPartBQuestions[i] +
                                                      kPartBTail);
    }
  }
};

const Patterns& CompiledPatterns() {
  static const Patterns patterns;
  return patterns;
}

// Captures 1..count of text matched whole against pattern, trimmed; empty when it does not
// match or the match goes beyond the matcher's limits.
std::vector<std::string> WholeCaptures(const std::string& text, const core::BoundedRegex& pattern,
                                       size_t count) {
  std::vector<core::BoundedRegex::Group> groups;
  if (pattern.matchWhole(text, &groups) != core::BoundedRegex::Outcome::kMatched ||
      groups.size() <= count) {
    return {};
  }
  std::vector<std::string> captures;
  for (size_t i = 1; i <= count; ++i) {
    captures.push_back(core::BoundedRegex::groupText(text, groups[i]));
    core::Trim(captures.back());
  }
  return captures;
}

// Matches text whole against pattern; on a match stores captures 1..count, trimmed, at
// values[first..]. False (nothing stored) without a match.
bool FillCaptures(const std::string& text, const core::BoundedRegex& pattern, size_t count,
                  GorvaneResult& result, size_t first) {
  const std::vector<std::string> captures = WholeCaptures(text, pattern, count);
  if (captures.empty()) return false;
  for (size_t i = 0; i < count; ++i) result.values[first + i] = captures[i];
  return true;
}

// Splits a trimmed capture at separator (empty pieces dropped) into values[first..] when it
// gives exactly count pieces.
void FillPieces(const std::string& capture, const std::string& separator, size_t count,
                GorvaneResult& result, size_t first) {
  std::vector<std::string> pieces;
  core::SplitString(pieces, capture, separator, false);
  if (pieces.size() != count) return;
  for (size_t i = 0; i < count; ++i) result.values[first + i] = pieces[i];
}

bool IsEvaluatorFileName(const std::string& name) {
  return name == sql::kGorvaneExe || name == sql::kQuendleDll || name == sql::kBlankWav;
}

// True when path names a file (not a folder) that exists.
bool IsFile(const std::string& path) { return core::PathExists(path) && !core::IsDirectory(path); }

}  // namespace

std::vector<std::string> GorvaneOutputLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    const size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(output.substr(start));
      break;
    }
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

GorvaneResult ParseGorvaneOutput(const std::string& output) {
  GorvaneResult result;
  // Longer output never comes from a run.
  std::vector<std::string> lines = GorvaneOutputLines(output.substr(0, kGorvaneOutputBytes));
  if (lines.size() != kGorvaneOutputLines) return result;
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  const Patterns& patterns = CompiledPatterns();

  // Line 2: the scores before the wrong-words marker, the words from it on.
  const std::string& partA = lines[1];
  const size_t marker = partA.find(kWrongWordsMarker);
  FillCaptures(partA.substr(0, marker), patterns.partA, 3, result, kPartA);
  if (marker != std::string::npos) {
    FillCaptures(partA.substr(marker), patterns.wrongWords, 1, result, kPartAErr);
  }

  // Lines 4, 6, ..., 18: one question each.
  for (size_t i = 0; i < kPartBLines; ++i) {
    FillCaptures(lines[3 + 2 * i], *patterns.partB[i], 3, result, kPartB + 3 * i);
  }

  // Line 20: the ten point scores in capture 1, then three totals.
  const std::vector<std::string> captures = WholeCaptures(lines[19], patterns.partC, 4);
  if (!captures.empty()) {
    FillPieces(captures[0], " ", kPartCPieces, result, kPartCX);
    for (size_t i = 0; i < 3; ++i) result.values[kPartCRest + i] = captures[i + 1];
  }

  // Line 21: five values separated by tabs.
  const std::vector<std::string> values = WholeCaptures(lines[20], patterns.output, 1);
  if (!values.empty()) FillPieces(values[0], "\t", kOutputPieces, result, kOutputX);
  return result;
}

bool GorvaneRunner::prepare(const std::string& evaluationFile, const std::string& extraFile,
                            const std::array<std::string, 10>& answers) {
  commandLine_.clear();
  std::string folder = core::GetEvaluatorFolder();
  if (folder.empty() || !core::IsDirectory(folder)) return false;
  if (!IsFile(evaluationFile) || !IsFile(extraFile)) return false;
  const std::string evaluationName = core::FileNameOfPath(evaluationFile);
  if (IsEvaluatorFileName(evaluationName) ||
      IsEvaluatorFileName(core::FileNameOfPath(extraFile))) {
    return false;
  }
  // The child starts in the evaluator folder, where a relative program path would mean
  // something else.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  if (ec) return false;
  folder = absolute.string();

  jobId_ = platform::NewUuidText();
  const std::string jobFolder = folder + "/" + jobId_;
  if (::mkdir(jobFolder.c_str(), 0777) != 0) return false;

  // A copy that failed would leave an older file of the same name in its place, and the job
  // would be scored against another unit's task.
  if (!copyInto(evaluationFile, folder) || !copyInto(extraFile, folder)) return false;

  std::string list;
  for (const std::string& answer : answers) {
    if (answer.empty()) {
      list += std::string("./") + sql::kBlankWav + "\r\n";
    } else {
      copyAsMono(answer, jobFolder);
      list += "./" + jobId_ + "/" + core::FileNameOfPath(answer) + "\r\n";
    }
  }
  std::ofstream file(jobFolder + "/testfiles.lst", std::ios::binary | std::ios::trunc);
  file << list;
  file.close();
  if (!file) return false;

  commandLine_ = {folder + "/" + sql::kGorvaneExe, evaluationName, jobId_ + "/testfiles.lst"};
  evaluatorFolder_ = folder;
  return true;
}

bool GorvaneRunner::run() {
  if (commandLine_.empty()) return false;
  platform::ChildProcess child;
  if (!child.start(commandLine_, evaluatorFolder_, platform::ChildProcess::Output::kCapture,
                   kGorvaneOutputBytes)) {
    return false;
  }
  const int64_t timeoutMs = timeoutSeconds_ > 0 ? int64_t{timeoutSeconds_} * 1000 : 0;
  if (child.wait(timeoutMs) != platform::ChildProcess::WaitResult::kExited) {
    // An evaluator left running would hold on to the folder and keep the next job waiting.
    child.kill();
    return false;
  }
  output_ = child.output();
  return GorvaneOutputLines(output_).size() == kGorvaneOutputLines;
}

bool GorvaneRunner::copyInto(const std::string& file, const std::string& folder) {
  if (!IsFile(file) || !core::IsDirectory(folder)) return false;
  const std::string name = core::FileNameOfPath(file);
  if (name.empty() || IsEvaluatorFileName(name)) return false;
  // Written aside first, so that the evaluator never reads half a file; whatever stays behind
  // is removed with the rest of the folder at the next start.
  const std::string aside = folder + "/" + platform::NewUuidText() + ".part";
  std::error_code ec;
  std::filesystem::copy_file(file, aside, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || ::rename(aside.c_str(), (folder + "/" + name).c_str()) != 0) {
    std::filesystem::remove(aside, ec);
    return false;
  }
  return true;
}

bool GorvaneRunner::copyAsMono(const std::string& file, const std::string& folder) {
  if (!IsFile(file) || !core::IsDirectory(folder)) return false;
  const std::string name = core::FileNameOfPath(file);
  if (name.empty()) return false;
  SF_INFO inInfo{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> in(sf_open(file.c_str(), SFM_READ, &inInfo),
                                                 &sf_close);
  if (in == nullptr || inInfo.channels < 1) return false;

  SF_INFO outInfo{};
  outInfo.samplerate = 16000;
  outInfo.channels = 1;
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const std::string target = folder + "/" + name;
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> out(sf_open(target.c_str(), SFM_WRITE, &outInfo),
                                                  &sf_close);
  if (out == nullptr) return false;

  // Block by block, so a long recording never sits in memory whole.
  constexpr sf_count_t kBlockFrames = 4096;
  const auto channels = static_cast<size_t>(inInfo.channels);
  std::vector<int16_t> frames(static_cast<size_t>(kBlockFrames) * channels);
  std::vector<int16_t> mono(static_cast<size_t>(kBlockFrames));
  for (;;) {
    const sf_count_t read = sf_readf_short(in.get(), frames.data(), kBlockFrames);
    if (read <= 0) break;
    for (sf_count_t k = 0; k < read; ++k) {
      mono[static_cast<size_t>(k)] = frames[static_cast<size_t>(k) * channels];
    }
    if (sf_writef_short(out.get(), mono.data(), read) != read) return false;
  }
  sf_write_sync(out.get());
  return sf_close(out.release()) == 0;
}

}  // namespace speech
