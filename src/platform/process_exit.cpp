/*
 * Ends the process through std::_Exit, which skips atexit handlers and destructors.
 */
#include "platform/process_exit.h"

#include <cstdlib>

namespace platform {

void TerminateCurrentProcess(int exitCode) { std::_Exit(exitCode); }

}  // namespace platform
