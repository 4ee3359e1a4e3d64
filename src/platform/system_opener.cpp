#include "platform/system_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>
#include <utility>

#include "platform/code_page.h"

extern char** environ;

namespace platform {

namespace {

struct Launcher {
  std::mutex mutex;
  SystemLauncher launcher;  // guarded by mutex; null: start the process
};

Launcher& launcher() {
  static Launcher* l = new Launcher;
  return *l;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

bool Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // The opener ends on its own; reaping it keeps it from lingering as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool OpenUtf8(const std::string& url) {
  if (!StartsWithIgnoringCase(url, "http://") && !StartsWithIgnoringCase(url, "https://")) {
    return false;
  }
  std::vector<std::string> argv = {"xdg-open", url};
  SystemLauncher custom;
  {
    std::lock_guard<std::mutex> lock(launcher().mutex);
    custom = launcher().launcher;
  }
  return custom ? custom(argv) : Spawn(argv);
}

}  // namespace

bool OpenWithSystem(const std::u16string& url) {
  return OpenUtf8(WideToMultiByte(CodePage::kUtf8, url));
}

bool OpenWithSystem(const std::string& ansiUrl) {
  return OpenWithSystem(MultiByteToWide(CodePage::kAnsi, ansiUrl));
}

void SetSystemLauncherForTesting(SystemLauncher custom) {
  std::lock_guard<std::mutex> lock(launcher().mutex);
  launcher().launcher = std::move(custom);
}

}  // namespace platform
