/*
 * Keeps one instance per name: the first holds an exclusive flock on <runtime folder>/<name>.lock
 * and, after acceptHandOvers, listens on <name>.sock with a listener thread that starts up to
 * kMaxConnections worker threads. Each worker checks that the peer has the accepted uid, reads a
 * request (a fixed head, then the UTF-16 class and title, then the data), posts delivery to the UI
 * thread, waits a bounded time and writes back one status byte. A later instance calls
 * HandOverToFirstInstance to connect, send a request and read that byte. The destructor sets
 * stopping_, writes to the stop pipe and joins every thread before it closes the socket and the
 * lock.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/cef_thread.h"
#include "platform/single_instance_internal.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Connections served at once; further peers wait in the socket's backlog.
constexpr int kMaxConnections = 8;

// The request's fixed head; the class, the title (UTF-16 units) and the data follow it.
struct RequestHead {
  // Checked by ReadHandOver, so data that does not start with it is dropped.
  uint32_t magic = kHandOverMagic;
  uint32_t classUnits = 0;
  uint32_t titleUnits = 0;
  // Nonzero when the sender supplied a record; byteCount must then be 0 unless it is set.
  uint32_t hasRecord = 0;
  uint32_t byteCount = 0;
  uint64_t tag = 0;
};

using EncodedHead = std::array<char, kHandOverHeadSize>;

// Writes the five 4-byte fields, then the 8-byte tag: 28 bytes in the machine's own byte order,
// which is enough because both ends run on the same machine.
EncodedHead Encode(const RequestHead& head) {
  EncodedHead bytes;
  char* at = bytes.data();
  for (uint32_t field :
       {head.magic, head.classUnits, head.titleUnits, head.hasRecord, head.byteCount}) {
    std::memcpy(at, &field, 4);
    at += 4;
  }
  std::memcpy(at, &head.tag, 8);
  return bytes;
}

// The exact inverse of Encode, with the same field order and widths.
RequestHead Decode(const EncodedHead& bytes) {
  RequestHead head;
  const char* at = bytes.data();
  for (uint32_t* field :
       {&head.magic, &head.classUnits, &head.titleUnits, &head.hasRecord, &head.byteCount}) {
    std::memcpy(field, at, 4);
    at += 4;
  }
  std::memcpy(&head.tag, at, 8);
  return head;
}

// A folder of this user that nobody else can enter.
bool IsPrivateFolder(const std::string& path) {
  // lstat does not follow a link, so a link that points to a private folder does not pass; the
  // folder must also belong to the effective user and have no group or other permission bits.
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// Prefers the test override, then XDG_RUNTIME_DIR when it is absolute and private, then a per-user
// folder under /tmp. Answers empty when none of these passes IsPrivateFolder.
std::string RuntimeFolder() {
  {
    detail::SingleInstanceSettings& s = detail::singleInstanceSettings();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.runtimeFolder.empty()) return s.runtimeFolder;
  }
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/' && IsPrivateFolder(xdg)) return xdg;
  std::string fallback = "/tmp/brevalle-" + std::to_string(geteuid());
  // The result of mkdir is ignored, since the folder may already exist; the check that follows
  // refuses it if someone else made it or opened it up.
  mkdir(fallback.c_str(), 0700);
  return IsPrivateFolder(fallback) ? fallback : std::string();
}

// The lock's file path without extension, or empty when there is no safe runtime folder.
std::string BasePath(const std::string& name) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return std::string();
  std::string safe;
  // Every byte outside [A-Za-z0-9._-] becomes '_', so "My App/1" gives "My_App_1" and the name
  // cannot leave the folder.
  for (char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_';
    safe += keep ? c : '_';
  }
  // Prefixing keeps the name from being empty, "." or "..": "" gives "_" and ".." gives "_..".
  if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
  return folder + "/" + safe;
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero that the memset left in place, so a path as long
  // as sun_path is refused.
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

// Clamps to 0 once the deadline has passed; poll with 0 then only reports readiness that is
// already there.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd is ready for events; false on time-out, error, or a byte on wakeFd.
bool WaitFor(int fd, short events, Clock::time_point deadline, int wakeFd) {
  for (;;) {
    // The wake descriptor is watched only when it is valid (wakeFd >= 0).
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int n = poll(fds, wakeFd >= 0 ? 2 : 1, RemainingMs(deadline));
    // An interrupted poll is retried with the time left recomputed from the deadline.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (wakeFd >= 0 && fds[1].revents != 0)) return false;
    return true;
  }
}

bool ReadAll(int fd, void* data, size_t size, Clock::time_point deadline, int wakeFd) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    if (!WaitFor(fd, POLLIN, deadline, wakeFd)) return false;
    ssize_t n = recv(fd, bytes, size, 0);
    // EAGAIN retries through WaitFor; a return of 0 means the peer closed before sending
    // everything, which is a failure.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size, Clock::time_point deadline) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    if (!WaitFor(fd, POLLOUT, deadline, -1)) return false;
    // MSG_NOSIGNAL: a peer that has gone away must not end this process.
    ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The uid a peer must have: the test override when one is set, otherwise this process's effective
// uid.
uid_t AcceptedUid() {
  detail::SingleInstanceSettings& s = detail::singleInstanceSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.acceptedUid.value_or(geteuid());
}

// UI: brings the window forward and gives it the data.
uint8_t Deliver(const detail::HandOver& request) {
  // Looks up the window by the class and title the peer sent; with none found, the peer is told so
  // and nothing is sent.
  HWND window = FindWindow(request.className, request.title);
  if (window == nullptr) return kHandOverNoWindow;
  // A minimised window is restored first so that bringing it forward makes it visible.
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  if (request.hasRecord) {
    COPYDATASTRUCT record;
    record.dwData = static_cast<uintptr_t>(request.tag);
    record.cbData = static_cast<uint32_t>(request.data.size());
    // The data is handed over only when the peer sent a record; a null pointer stands for zero
    // bytes. SendMessage returns only after the window has handled it, and the caller keeps
    // request alive until then.
    record.lpData = request.data.empty() ? nullptr : const_cast<char*>(request.data.data());
    SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
  }
  return kHandOverDelivered;
}

}  // namespace

// Takes the lock only if there is a private runtime folder. O_NOFOLLOW refuses a link placed at
// the lock path, and LOCK_NB makes a held lock fail at once instead of waiting.
SingleInstanceLock::SingleInstanceLock(const std::string& name) {
  std::string base = BasePath(name);
  if (base.empty()) return;
  int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another process holds the lock; any other flock failure is reported as
    // denied access.
    error_ = errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED;
    close(fd);
    return;
  }
  lockFd_ = fd;
  // The socket path is set only for the lock holder, so acceptHandOvers can bind only after the
  // lock is held.
  socketPath_ = base + ".sock";
  error_ = ERROR_SUCCESS;
}

SingleInstanceLock::~SingleInstanceLock() {
  // stopping_ is set under the mutex and notified so that a listener waiting for a free worker
  // slot wakes up.
  if (listener_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    workerEnded_.notify_all();
    // The byte stays in the pipe, so it wakes the listener and every worker, now or later.
    char wake = 1;
    // The byte is never read, so every later poll on the read end also returns; that is what
    // releases the listener's poll and any worker's ReadAll.
    while (write(stopFds_[1], &wake, 1) < 0 && errno == EINTR) {
    }
    listener_.join();
  }
  // The socket file is unlinked before the lock is released, so a new holder never finds this
  // instance's socket.
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(socketPath_.c_str());
  }
  // The pipe is closed only after the join, because the threads poll its read end until they end.
  for (int fd : stopFds_) {
    if (fd >= 0) close(fd);
  }
  if (lockFd_ >= 0) close(lockFd_);  // releases the lock
}

// Fails when the lock is not held, when already listening, or when the socket path does not fit.
bool SingleInstanceLock::acceptHandOvers() {
  sockaddr_un address;
  if (error_ != ERROR_SUCCESS || listenFd_ >= 0 || !SocketAddress(socketPath_, &address)) {
    return false;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Holding the lock means no other listener lives: a socket file left there is stale.
  unlink(socketPath_.c_str());
  // chmod 0600 follows bind so that only the owner can connect. Any failure, the pipe included,
  // closes the socket and removes its file.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      chmod(socketPath_.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
      pipe2(stopFds_, O_CLOEXEC) != 0) {
    close(fd);
    unlink(socketPath_.c_str());
    return false;
  }
  listenFd_ = fd;
  listener_ = std::thread([this] { listen(); });
  return true;
}

// The listener thread's loop: wait for a free slot, reap ended workers, wait for a connection or
// the stop byte, then start a worker for the connection. When it leaves the loop it joins every
// worker.
void SingleInstanceLock::listen() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // At most kMaxConnections requests are served at once; further peers wait in the backlog of
      // 8.
      workerEnded_.wait(lock, [this] { return stopping_ || runningWorkers_ < kMaxConnections; });
      if (stopping_) break;
    }
    joinEndedWorkers();
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFds_[0], POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents != 0 || stopping_) break;
    int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Workers live in a list, so the reference the thread captures stays valid while other workers
    // are spliced out.
    Worker& worker = workers_.emplace_back();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counted before the thread starts, so the worker's decrement can never come first.
      ++runningWorkers_;
    }
    try {
      worker.thread = std::thread([this, connection, &worker] {
        serve(connection);
        close(connection);
        std::lock_guard<std::mutex> lock(mutex_);
        worker.ended = true;
        --runningWorkers_;
        workerEnded_.notify_all();
      });
    } catch (const std::system_error&) {
      // Undoes the count and the entry when the thread could not be created.
      close(connection);  // no thread to be had: this peer goes unserved
      workers_.pop_back();
      std::lock_guard<std::mutex> lock(mutex_);
      --runningWorkers_;
    }
  }
  // Workers end on the stop byte or on stopping_ within about 50 ms.
  for (Worker& worker : workers_) worker.thread.join();
  workers_.clear();
}

// Moves ended workers out under the mutex and joins them after releasing it. An ending worker
// still holds mutex_ when it has just set ended, so joining under the lock could deadlock.
void SingleInstanceLock::joinEndedWorkers() {
  std::list<Worker> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      auto next = std::next(it);
      if (it->ended) ended.splice(ended.end(), workers_, it);
      it = next;
    }
  }
  for (Worker& worker : ended) worker.thread.join();
}

// Runs on a worker thread. A peer with another uid, a malformed or late request, or a failed post
// gets no answer byte; the peer then reads the closed connection as refused.
void SingleInstanceLock::serve(int connection) {
  ucred peer;
  socklen_t length = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      peer.uid != AcceptedUid()) {
    return;
  }
  int requestTimeoutMs = 0;
  int uiTimeoutMs = 0;
  {
    detail::SingleInstanceSettings& settings = detail::singleInstanceSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    // Copied under the settings mutex so that the rest of the work needs no lock.
    requestTimeoutMs = settings.requestTimeoutMs;
    uiTimeoutMs = settings.uiTimeoutMs;
  }
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(requestTimeoutMs);
  auto request = std::make_shared<detail::HandOver>();
  if (!detail::ReadHandOver(connection, deadline, stopFds_[0], request.get())) return;

  // The task owns the request, so the data stays valid during the send even when this
  // listener stops waiting.
  auto answer = std::make_shared<std::promise<uint8_t>>();
  std::future<uint8_t> delivered = answer->get_future();
  if (!PostTask(TID_UI, [request, answer] { answer->set_value(Deliver(*request)); })) return;
  // Leaves the task as the promise's only owner: if the task is destroyed without running, the
  // future reports a broken promise, which is caught below.
  answer.reset();
  // A busy UI must not keep the peer waiting until it gives up; the task still runs later.
  Clock::time_point uiDeadline = Clock::now() + std::chrono::milliseconds(uiTimeoutMs);
  // Checking every 50 ms lets the destructor's stopping_ end the wait without waiting for the UI
  // deadline.
  while (delivered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (stopping_ || Clock::now() >= uiDeadline) return;
  }
  uint8_t status;
  try {
    status = delivered.get();
  } catch (const std::future_error&) {
    return;  // the engine stopped before UI got to it
  }
  // The status byte gets a fresh request timeout, because the UI wait may have used up the first
  // one.
  WriteAll(connection, &status, 1, Clock::now() + std::chrono::milliseconds(requestTimeoutMs));
}

// Called by a later instance. Input over the limits is refused before connecting; a missing lock
// folder, socket file or listener means there is no first instance.
HandOverResult HandOverToFirstInstance(const std::string& name, const std::u16string& className,
                                       const std::u16string& title, const COPYDATASTRUCT* record,
                                       int timeoutMs) {
  if (className.size() > kMaxHandOverNameUnits || title.size() > kMaxHandOverNameUnits ||
      (record != nullptr &&
       (record->cbData > kMaxHandOverBytes || (record->cbData > 0 && record->lpData == nullptr)))) {
    return HandOverResult::kRefused;
  }
  std::string base = BasePath(name);
  sockaddr_un address;
  if (base.empty() || !SocketAddress(base + ".sock", &address)) {
    return HandOverResult::kNoFirstInstance;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOverResult::kNoFirstInstance;
  // Closes the socket on every return path.
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { close(*f); });
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return HandOverResult::kNoFirstInstance;
  }

  RequestHead head;
  head.classUnits = static_cast<uint32_t>(className.size());
  head.titleUnits = static_cast<uint32_t>(title.size());
  head.hasRecord = record != nullptr ? 1 : 0;
  head.tag = record != nullptr ? record->dwData : 0;
  head.byteCount = record != nullptr ? record->cbData : 0;
  EncodedHead encoded = Encode(head);
  std::vector<char> message(encoded.begin(), encoded.end());
  auto append = [&message](const void* data, size_t size) {
    if (size > 0)
      message.insert(message.end(), static_cast<const char*>(data),
                     static_cast<const char*>(data) + size);
  };
  append(className.data(), className.size() * sizeof(char16_t));
  append(title.data(), title.size() * sizeof(char16_t));
  // Layout: the 28-byte head, then className and title as 2-byte units, then cbData bytes of data.
  if (record != nullptr) append(record->lpData, record->cbData);

  // A negative timeout counts as 0, which still lets readiness that is already there succeed.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  if (!WriteAll(fd, message.data(), message.size(), deadline)) return HandOverResult::kRefused;
  // Running out of time here means the first instance took the request but did not answer in time.
  if (!WaitFor(fd, POLLIN, deadline, -1)) return HandOverResult::kTimedOut;
  uint8_t status = 0;
  if (recv(fd, &status, 1, 0) != 1) return HandOverResult::kRefused;
  // Any byte other than kHandOverDelivered, kHandOverNoWindow included, is reported as no window.
  return status == kHandOverDelivered ? HandOverResult::kDelivered : HandOverResult::kNoWindow;
}

namespace detail {

// Checks magic and limits before resizing, so a peer cannot make the reader allocate more than the
// limits allow; a byte count without a record is refused.
bool ReadHandOver(int connection, std::chrono::steady_clock::time_point deadline, int wakeFd,
                  HandOver* request) {
  EncodedHead encoded;
  if (!ReadAll(connection, encoded.data(), encoded.size(), deadline, wakeFd)) return false;
  RequestHead head = Decode(encoded);
  if (head.magic != kHandOverMagic || head.classUnits > kMaxHandOverNameUnits ||
      head.titleUnits > kMaxHandOverNameUnits || head.byteCount > kMaxHandOverBytes ||
      (head.hasRecord == 0 && head.byteCount != 0)) {
    return false;
  }
  request->className.resize(head.classUnits);
  request->title.resize(head.titleUnits);
  request->hasRecord = head.hasRecord != 0;
  request->tag = head.tag;
  request->data.resize(head.byteCount);
  // Reads of zero bytes succeed without waiting, so empty class, title or data need no special
  // case.
  return ReadAll(connection, request->className.data(), head.classUnits * sizeof(char16_t),
                 deadline, wakeFd) &&
         ReadAll(connection, request->title.data(), head.titleUnits * sizeof(char16_t), deadline,
                 wakeFd) &&
         ReadAll(connection, request->data.data(), request->data.size(), deadline, wakeFd);
}

SingleInstanceSettings& singleInstanceSettings() {
  static SingleInstanceSettings* s = new SingleInstanceSettings;
  return *s;
}

}  // namespace detail

}  // namespace platform
