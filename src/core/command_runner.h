#pragma once
// The runner of the outside video tool ("ffmpeg.exe" in the program folder's "ffmpeg") and the
// start-up cleaning of its folder. A CommandRunner belongs to one caller; the process-wide
// working folder and last output name it uses are guarded and may be touched from any thread.

#include <string>
#include <vector>

namespace core {

// Start-up step: cleans programFolder + "/ffmpeg" and makes it the video tool's working
// folder. Subfolders are deleted; "ffmpeg.exe" (exact spelling) is kept; of the other files
// those whose full path ends in a "." followed by "dll" in any letter case, and those whose
// full path holds no ".", are kept and the rest deleted. Answers true when "ffmpeg.exe" was
// there; false, leaving the working folder empty, when the folder does not exist.
bool PrepareFfmpegFolder(const std::string& programFolder);

class CommandRunner {
 public:
  // timeoutSeconds: how long run() waits for the tool; 0 (or less) waits without a limit.
  explicit CommandRunner(int timeoutSeconds);

  // Prepares the command that mixes the background audio and the voice under the video into
  // output. Deletes the output file of the previous preparation from the program folder's
  // "temp" and remembers the file name of this output for the next one. Answers false, with
  // no command prepared, when the working folder is not a folder, an input file is missing or
  // a path is empty. Relative paths are taken from the process's working folder; the tool
  // gets every path absolute, so it reads each one as a local file.
  bool buildDubbingMixCommand(const std::string& background, const std::string& voice,
                              const std::string& video, const std::string& output);

  // Runs the prepared command in the working folder, its output discarded, and waits for it.
  // True when the tool ended within the time-out, whatever its exit code (see exitCode()).
  // False without a command, when the tool cannot be started, or at the time-out, when the tool
  // and anything it started are killed before run() returns.
  bool run();

  // The exit code of the tool after run() answered true (128 + the signal number for a tool
  // ended by a signal); -1 before that and after a run that answered false.
  int exitCode() const { return exitCode_; }

  // The prepared command as one line, each path in double quotes (for logs); empty when none.
  const std::string& commandLine() const { return commandLine_; }
  // The arguments run() starts the tool with, the tool's path first; empty when none.
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  int timeoutSeconds_;
  int exitCode_ = -1;
  std::string commandLine_;
  std::vector<std::string> arguments_;
};

}  // namespace core
