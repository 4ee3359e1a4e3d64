#include "platform/file_calls_test_controls.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct HookSlot {
  std::mutex mutex;
  FileCallHook hook;             // guarded by mutex
  std::atomic<bool> set{false};  // whether hook is set, read without the lock
};

// Never destroyed: calls come until the process ends.
HookSlot& Slot() {
  static HookSlot* slot = new HookSlot;
  return *slot;
}

FileCallHook CurrentHook() {
  HookSlot& slot = Slot();
  if (!slot.set.load()) return nullptr;
  std::lock_guard<std::mutex> lock(slot.mutex);
  return slot.hook;
}

// The path of an open file descriptor; "" when it cannot be read.
std::string PathOfDescriptor(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = ::readlink(link, path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string PathAt(int folder, const char* name) {
  if (folder == AT_FDCWD || name[0] == '/') return name;
  return PathOfDescriptor(folder) + "/" + name;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Runs real() between hook's two looks at call, unless the hook fails it; answers failed (with
// errno set) then.
template <typename Result, typename Real>
Result Interposed(const FileCallHook& hook, FileCall call, Result failed, Real real) {
  if (const int error = hook(call)) {
    errno = error;
    return failed;
  }
  const Result result = real();
  const int saved = errno;
  call.done = true;
  hook(call);
  errno = saved;
  return result;
}

}  // namespace

FileCallHook SetFileCallHookForTesting(FileCallHook hook) {
  HookSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.set.store(static_cast<bool>(hook));
  std::swap(slot.hook, hook);
  return hook;
}

}  // namespace platform

using platform::FileCall;
using platform::FileCallHook;
using platform::FileCallKind;

extern "C" int rename(const char* from, const char* to) noexcept {
  using Rename = int (*)(const char*, const char*);
  static const auto real = platform::Real<Rename>("rename");
  const FileCallHook hook = platform::CurrentHook();
  if (!hook) return real(from, to);
  return platform::Interposed(hook, FileCall{FileCallKind::kRename, from, to, false}, -1,
                              [&] { return real(from, to); });
}

// Folder trees are deleted entry by entry through unlinkat.
extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
  using Unlinkat = int (*)(int, const char*, int);
  static const auto real = platform::Real<Unlinkat>("unlinkat");
  const FileCallHook hook = platform::CurrentHook();
  if (!hook) return real(folder, name, flags);
  const FileCallKind kind =
      (flags & AT_REMOVEDIR) != 0 ? FileCallKind::kDeleteFolder : FileCallKind::kDeleteFile;
  return platform::Interposed(hook, FileCall{kind, platform::PathAt(folder, name), "", false}, -1,
                              [&] { return real(folder, name, flags); });
}

extern "C" int remove(const char* path) noexcept {
  using Remove = int (*)(const char*);
  static const auto real = platform::Real<Remove>("remove");
  const FileCallHook hook = platform::CurrentHook();
  if (!hook) return real(path);
  return platform::Interposed(hook, FileCall{FileCallKind::kRemove, path, "", false}, -1,
                              [&] { return real(path); });
}

// The standard library lists a folder through a descriptor that it opened itself, and closes
// that again when this fails.
extern "C" DIR* fdopendir(int fd) {
  using Fdopendir = DIR* (*)(int);
  static const auto real = platform::Real<Fdopendir>("fdopendir");
  const FileCallHook hook = platform::CurrentHook();
  if (!hook) return real(fd);
  return platform::Interposed(
      hook, FileCall{FileCallKind::kOpenFolder, platform::PathOfDescriptor(fd), "", false},
      static_cast<DIR*>(nullptr), [&] { return real(fd); });
}

// The standard library takes an entry's type from the listing where it has one, and reads it
// through lstat where not.
extern "C" struct dirent* readdir(DIR* folder) {
  using Readdir = struct dirent* (*)(DIR*);
  static const auto real = platform::Real<Readdir>("readdir");
  struct dirent* entry = real(folder);
  const FileCallHook hook = platform::CurrentHook();
  if (!hook || entry == nullptr || entry->d_type == DT_UNKNOWN) return entry;
  const int saved = errno;
  FileCall call{FileCallKind::kReadType, platform::PathAt(::dirfd(folder), entry->d_name), "",
                false};
  if (hook(call) != 0) {
    entry->d_type = DT_UNKNOWN;
  } else {
    call.done = true;
    hook(call);
  }
  errno = saved;
  return entry;
}

extern "C" int lstat(const char* path, struct stat* status) noexcept {
  using Lstat = int (*)(const char*, struct stat*);
  static const auto real = platform::Real<Lstat>("lstat");
  const FileCallHook hook = platform::CurrentHook();
  if (!hook) return real(path, status);
  return platform::Interposed(hook, FileCall{FileCallKind::kReadType, path, "", false}, -1,
                              [&] { return real(path, status); });
}

// The standard library copies a file's bytes with it.
extern "C" ssize_t sendfile(int out, int in, off_t* offset, size_t count) noexcept {
  using Sendfile = ssize_t (*)(int, int, off_t*, size_t);
  static const auto real = platform::Real<Sendfile>("sendfile");
  const FileCallHook hook = platform::CurrentHook();
  if (!hook) return real(out, in, offset, count);
  return platform::Interposed(
      hook, FileCall{FileCallKind::kCopyBytes, platform::PathOfDescriptor(out), "", false},
      static_cast<ssize_t>(-1), [&] { return real(out, in, offset, count); });
}
