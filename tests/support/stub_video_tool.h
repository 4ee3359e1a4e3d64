#pragma once
// A stand-in for the outside video tool: a shell script installed as "ffmpeg/ffmpeg.exe" of a
// test's program folder. The caller then prepares the folder (core::PrepareFfmpegFolder) as the
// program does at start-up. Test thread only.

#include <sys/stat.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace testsupport {

// Script lines that log the tool's arguments, one a line, to args.txt in its working folder
// ("ffmpeg") and leave the last argument (the output) in $last.
inline constexpr char kStubVideoToolLog[] =
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n"
    "for last; do :; done\n";

// The tool that logs its arguments and writes "webm" to its output: a composition that worked.
inline std::string StubVideoToolThatWrites() {
  return std::string(kStubVideoToolLog) + "printf webm > \"$last\"\n";
}

// Writes "#!/bin/sh" and body as programFolder's ffmpeg/ffmpeg.exe, executable. False when it
// could not be made executable.
inline bool InstallStubVideoTool(const TempDir& programFolder, const std::string& body) {
  const std::string tool = programFolder.write("ffmpeg/ffmpeg.exe", "#!/bin/sh\n" + body);
  return ::chmod(tool.c_str(), 0755) == 0;
}

}  // namespace testsupport
