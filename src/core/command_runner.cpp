#include "core/command_runner.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/files.h"
#include "core/text.h"
#include "db/text_constants.h"
#include "platform/child_process.h"

namespace core {

namespace {

// The mixing options, in the tool's order, between the inputs and the output.
constexpr const char* kMixOptions[] = {"-vcodec",
                                       "copy",
                                       "-acodec",
                                       "libvorbis",
                                       "-ab",
                                       "32k",
                                       "-ar",
                                       "16000",
                                       "-map",
                                       "0:a",
                                       "-map",
                                       "1:a",
                                       "-map",
                                       "2:v",
                                       "-filter_complex",
                                       "amix=inputs=2:duration=first",
                                       "-shortest",
                                       "-y",
                                       "-loglevel",
                                       "quiet"};

// The process-wide texts the runner shares across callers.
struct ToolState {
  std::mutex mutex;
  std::string programFolder;   // guarded by mutex
  std::string workingFolder;   // guarded by mutex; empty until the tool's folder was found
  std::string lastOutputName;  // guarded by mutex
};

ToolState& State() {
  static ToolState state;
  return state;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The path as the tool gets it: absolute, so that a name beginning with "-" is not read as an
// option nor one like "pipe:1" as an address. Empty when it cannot be made absolute.
std::string ToolPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::string() : absolute.string();
}

}  // namespace

bool PrepareFfmpegFolder(const std::string& programFolder) {
  const std::string folder = programFolder + "/" + sql::kFfmpegDir;
  {
    ToolState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.programFolder = programFolder;
    state.workingFolder = IsDirectory(folder) ? folder : std::string();
    if (state.workingFolder.empty()) return false;
  }

  bool toolSeen = false;
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string full = folder + "/" + entry.name;
    if (entry.isFolder) {
      DeleteTree(full);
    } else if (entry.name == sql::kFfmpegExe) {
      toolSeen = true;
    } else {
      // The extension is taken from the full path, so a name without "." is kept only when
      // no folder above it has one either.
      const size_t dot = full.rfind('.');
      if (dot != std::string::npos && ToUpperAscii(full.substr(dot + 1)) != "DLL") {
        DeleteTree(full);
      }
    }
  }
  return toolSeen;
}

CommandRunner::CommandRunner(int timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

bool CommandRunner::buildDubbingMixCommand(const std::string& background, const std::string& voice,
                                           const std::string& video, const std::string& output) {
  commandLine_.clear();
  arguments_.clear();
  std::string workingFolder;
  {
    ToolState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.lastOutputName.empty() && !state.programFolder.empty()) {
      // unlink never removes a folder, whatever the remembered name is.
      const std::string previous =
          state.programFolder + "/" + sql::kTempDir + "/" + state.lastOutputName;
      if (PathExists(previous)) ::unlink(previous.c_str());
    }
    state.lastOutputName = FileNameOfPath(output);
    workingFolder = state.workingFolder;
  }
  if (!IsDirectory(workingFolder) || !PathExists(background) || !PathExists(voice) ||
      !PathExists(video)) {
    return false;
  }
  // Taken from this process's working folder, as the checks above took them, and not from the
  // tool's.
  const std::string inputs[] = {ToolPath(background), ToolPath(voice), ToolPath(video)};
  const std::string target = ToolPath(output);
  if (target.empty() || inputs[0].empty() || inputs[1].empty() || inputs[2].empty()) {
    return false;
  }

  const std::string tool = workingFolder + "/" + sql::kFfmpegExe;
  arguments_ = {tool};
  commandLine_ = tool;
  for (const std::string& input : inputs) {
    arguments_.insert(arguments_.end(), {"-i", input});
    commandLine_ += " -i " + Quoted(input);
  }
  for (const char* option : kMixOptions) {
    arguments_.emplace_back(option);
    commandLine_ += std::string(" ") + option;
  }
  arguments_.push_back(target);
  commandLine_ += " " + Quoted(target);
  return true;
}

bool CommandRunner::run() {
  exitCode_ = -1;
  if (arguments_.empty()) return false;
  std::string workingFolder;
  {
    ToolState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    workingFolder = state.workingFolder;
  }
  platform::ChildProcess tool;
  if (!tool.start(arguments_, workingFolder)) return false;
  const int64_t timeoutMs = timeoutSeconds_ > 0 ? int64_t{timeoutSeconds_} * 1000 : 0;
  if (tool.wait(timeoutMs) == platform::ChildProcess::WaitResult::kExited) {
    exitCode_ = tool.exitCode();
    return true;
  }
  // A tool still running at the time-out would go on writing an output the caller has given
  // up on; it goes, with everything it started.
  tool.kill();
  return false;
}

}  // namespace core
