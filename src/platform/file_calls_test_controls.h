#pragma once
// Test control of the process's file-system calls; only test binaries link it. A test binary
// that uses it gets rename, unlinkat, remove, fdopendir, readdir, lstat and sendfile (the calls
// through which the standard library renames, deletes, lists, reads entry types and copies file
// bytes) interposed: each call passes a hook first, which may fail it, end the process or hold
// its thread, and passes it again once it ran. Any thread.

#include <functional>
#include <string>
#include <utility>

namespace platform {

enum class FileCallKind {
  kRename,        // rename(path, to)
  kDeleteFile,    // unlinkat of a file
  kDeleteFolder,  // unlinkat of a folder
  kRemove,        // remove(path), a file or an empty folder
  kOpenFolder,    // fdopendir: a folder opened for listing
  kReadType,      // lstat(path), or a listing giving the entry at path with its type
  kCopyBytes,     // sendfile: path is the file written
};

// One call as the hook sees it.
struct FileCall {
  FileCallKind kind;
  std::string path;  // absolute where the call named it relative to an open folder
  std::string to;    // a rename's new path as given; empty for the others
  bool done;         // false before the call, true after a call that ran
};

// Before a call (done false) answers 0 for it to run, or the errno it fails with instead, in
// which case it is not seen again; after it (done true) the answer is not used. A listing's entry
// whose kReadType fails comes without its type, as on file systems that keep none, so that the
// type is read through lstat.
using FileCallHook = std::function<int(const FileCall& call)>;

// Puts hook in place of the one before, which it answers; an empty hook lets every call run.
FileCallHook SetFileCallHookForTesting(FileCallHook hook);

// The hook for one scope; the one before comes back at its end.
class ScopedFileCallHook {
 public:
  explicit ScopedFileCallHook(FileCallHook hook)
      : before_(SetFileCallHookForTesting(std::move(hook))) {}
  ~ScopedFileCallHook() { SetFileCallHookForTesting(std::move(before_)); }
  ScopedFileCallHook(const ScopedFileCallHook&) = delete;
  ScopedFileCallHook& operator=(const ScopedFileCallHook&) = delete;

 private:
  FileCallHook before_;
};

}  // namespace platform
