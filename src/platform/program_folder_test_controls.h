#pragma once
// Test control of the program folder; only test binaries link it. Any thread.

#include <string>

namespace platform {

// Makes ProgramFolder answer folder; an empty text goes back to the real one.
void SetProgramFolderForTesting(const std::string& folder);

}  // namespace platform
