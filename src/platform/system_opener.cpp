#include "platform/system_opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/system_opener_internal.h"

extern char** environ;

namespace platform {

namespace {

bool StartsWithIgnoringCase(const std::string& text, const std::string& lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

// The executable that a search of PATH finds for name, or empty.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  size_t start = 0;
  for (;;) {
    size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return std::string();
    start = end + 1;
  }
}

// Starts argv detached from this process: an intermediate child starts the program and ends
// at once, so the program belongs to the system and nothing of ours has to wait for it.
// Everything is prepared before fork: between fork and exec only async-signal-safe calls run.
bool StartDetached(const std::vector<std::string>& argv) {
  std::string program = FindOnPath(argv[0]);
  if (program.empty()) return false;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The program's start closes this pipe; a failed start writes into it first.
  int failed[2];
  if (pipe2(failed, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      execve(program.c_str(), args.data(), environ);
      char byte = 1;
      ssize_t ignored = write(failed[1], &byte, 1);
      (void)ignored;
      _exit(127);
    }
    _exit(grandchild > 0 ? 0 : 1);
  }
  close(failed[1]);
  bool started = false;
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    char byte;
    ssize_t n;
    while ((n = read(failed[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
  }
  close(failed[0]);
  return started;
}

bool OpenUtf8(const std::string& url) {
  if (!StartsWithIgnoringCase(url, "http://") && !StartsWithIgnoringCase(url, "https://")) {
    return false;
  }
  std::vector<std::string> argv = {"xdg-open", url};
  SystemLauncher custom;
  {
    detail::LauncherHook& hook = detail::launcherHook();
    std::lock_guard<std::mutex> lock(hook.mutex);
    custom = hook.launcher;
  }
  return custom ? custom(argv) : StartDetached(argv);
}

}  // namespace

bool OpenWithSystem(const std::u16string& url) {
  return OpenUtf8(WideToMultiByte(CodePage::kUtf8, url));
}

bool OpenWithSystem(const std::string& ansiUrl) {
  return OpenWithSystem(MultiByteToWide(CodePage::kAnsi, ansiUrl));
}

namespace detail {

LauncherHook& launcherHook() {
  static LauncherHook* hook = new LauncherHook;
  return *hook;
}

}  // namespace detail

}  // namespace platform
