#pragma once
// The folder of the program file. Any thread.

#include <string>

namespace platform {

// The folder that holds the running program file, without a trailing "/"; the folder a test
// has set (program_folder_test_controls.h) while one is set. Empty when the program file
// cannot be found.
std::string ProgramFolder();

}  // namespace platform
