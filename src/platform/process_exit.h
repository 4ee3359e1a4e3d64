#pragma once
// Ending the own process at once. Any thread.

namespace platform {

// Ends the process with exitCode (as the system reports it: -1 is seen as 255) without
// running exit handlers, destructors or anything else of the program.
[[noreturn]] void TerminateCurrentProcess(int exitCode);

}  // namespace platform
