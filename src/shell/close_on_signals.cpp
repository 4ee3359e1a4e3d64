/*
 * Blocks SIGINT and SIGTERM and reads them through a signalfd on a watcher thread, which posts
 * WM_CLOSE to the engine's main window for each one. The destructor writes the eventfd to wake the
 * watcher's poll, joins the thread, closes both descriptors and restores the saved mask last.
 */
#include "shell/close_on_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/window.h"

namespace shell {

CloseOnSignals::CloseOnSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  // The signals must be blocked before signalfd is made; otherwise they would take their default
  // action instead of waiting to be read.
  pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
}

CloseOnSignals::~CloseOnSignals() {
  if (watcher_.joinable()) {
    const uint64_t one = 1;
    while (write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  for (int fd : {signalFd_, stopFd_}) {
    if (fd >= 0) close(fd);
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool CloseOnSignals::watch(core::RunningEngine& engine) {
  if (watcher_.joinable()) return false;
  signalFd_ = signalfd(-1, &signals_, SFD_CLOEXEC);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (signalFd_ < 0 || stopFd_ < 0) return false;
  watcher_ = std::thread([this, &engine] { run(engine); });
  return true;
}

void CloseOnSignals::run(core::RunningEngine& engine) {
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request wins over a pending signal, so the destructor's join does not wait on one
    // more WM_CLOSE.
    if (fds[1].revents != 0) return;
    signalfd_siginfo info;
    if (read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    // The window's procedure asks about waiting uploads and closes the browser on UI.
    auto window = static_cast<platform::HWND>(engine.mainWindow.load());
    if (window != nullptr) platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
  }
}

}  // namespace shell
