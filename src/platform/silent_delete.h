#pragma once
// Silent deletion of a file or a folder with everything in it: no prompts, no progress, no
// error display. Stateless; any thread.

#include <string>

namespace platform {

// Deletes the file or folder at path; a symbolic link is removed, never followed.
// Answers 0 on success, otherwise a nonzero system error number: ENOENT when nothing exists
// at path (an empty path included), or the error that stopped the deletion part-way.
int DeleteSilently(const std::string& path);

}  // namespace platform
