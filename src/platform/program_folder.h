#pragma once
// The folder of the program file. Any thread.

#include <string>

namespace platform {

// The folder that holds the running program file, without a trailing "/"; the folder set by
// SetProgramFolderForTesting while one is set. Empty when the program file cannot be found.
std::string ProgramFolder();

// Test control: makes ProgramFolder answer folder; an empty text goes back to the real one.
void SetProgramFolderForTesting(const std::string& folder);

}  // namespace platform
