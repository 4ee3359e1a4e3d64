#pragma once
// The user's documents folder. Any thread.

#include <string>

namespace platform {

// The documents folder the desktop names (XDG_DOCUMENTS_DIR in the environment, else in the
// user-dirs file of $XDG_CONFIG_HOME or ~/.config), else $HOME/Documents; created when
// missing. Empty when neither can be had (no home folder, not absolute, or not creatable).
std::string DocumentsFolder();

}  // namespace platform
