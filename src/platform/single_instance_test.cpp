/*
 * Tests the single-instance lock and its hand-over by playing both starts. The first instance is
 * this test process with a lock, a listener and a real window. The second is either a direct call
 * to HandOverToFirstInstance or this same binary spawned again, which reads its environment
 * variables before main and exits with a code carrying the result. Each test points the runtime
 * folder at a fresh temporary folder and restores the process-wide settings afterwards. Whenever
 * the listener must reach UI, the caller's wait runs on a helper thread while this thread runs the
 * message loop.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_thread.h"
#include "platform/engine_test_controls.h"
#include "platform/single_instance_test_controls.h"
#include "platform/window.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using platform::HandOverResult;
using platform::HandOverToFirstInstance;
using platform::SingleInstanceLock;

constexpr char kLockName[] = "Global\\{7F90A6D7-FD15-4216-88C0-20C5EC0E45B9}";
// The lock name reduced for file names: the backslash and both braces each become "_", then
// ".sock" is added; the lock file checked in the first test takes ".lock" instead.
constexpr char kSocketFile[] = "Global__7F90A6D7-FD15-4216-88C0-20C5EC0E45B9_.sock";
constexpr char16_t kMainClass[] = u"BREVALLE";
constexpr char16_t kTitle[] = u"Orvinta\u6559\u5E08\u7AEF";
constexpr uintptr_t kTokenTag = 123456;

// ---- The second instance, played by this same program in a process of its own ----

constexpr char kRuntimeVariable[] = "BREVALLE_TEST_SECOND_INSTANCE";  // its runtime folder
constexpr char kTokenVariable[] = "BREVALLE_TEST_TOKEN";              // absent: no token
constexpr char kUidVariable[] = "BREVALLE_TEST_AS_UID";               // the user to run as
constexpr char kTimeOutVariable[] = "BREVALLE_TEST_TIME_OUT_MS";      // absent: 15000
// kDelivered is the third enumerator and so 2, giving exit code 22; kRefused gives 23. Set-up
// failures use 10 and 11, below the base, so they never pass for a result.
constexpr int kExitBase = 20;  // exit code: kExitBase + the hand-over's result

// The second start's steps: switch user when asked, check the lock is taken, hand the token
// over. Answers the exit code.
int PlaySecondInstance(const char* runtime) {
  // setgid comes before setuid, since once the user id has been dropped the process may no longer
  // change its group.
  if (const char* uid = std::getenv(kUidVariable)) {
    uid_t id = static_cast<uid_t>(std::atoi(uid));
    if (setgid(id) != 0 || setuid(id) != 0) return 10;
  }
  platform::SetRuntimeFolderForTesting(runtime);
  // When running as another user the lock check is skipped, and only the listener's refusal of
  // that user is looked at.
  if (std::getenv(kUidVariable) == nullptr) {
    SingleInstanceLock lock(kLockName);
    if (lock.lastError() != platform::ERROR_ALREADY_EXISTS) return 11;
  }
  const char* token = std::getenv(kTokenVariable);
  std::string bytes = token ? std::string(token) : std::string();
  platform::COPYDATASTRUCT record;
  record.dwData = kTokenTag;
  // For the token "token" this is 6 bytes, the count that the window-side checks compare against
  // std::string("token", 6).
  record.cbData = static_cast<uint32_t>(bytes.size() + 1);  // with its terminating zero
  record.lpData = bytes.data();
  const char* timeOut = std::getenv(kTimeOutVariable);
  // Without a token the record pointer is null, so only activation is asked for; 15000 ms is the
  // program's own wait.
  HandOverResult result =
      HandOverToFirstInstance(kLockName, kMainClass, kTitle, token ? &record : nullptr,
                              timeOut ? std::atoi(timeOut) : 15000);
  return kExitBase + static_cast<int>(result);
}

// Started as the second instance, this program plays it before any test runs and ends.
const bool kPlayedSecondInstance = [] {
  // std::_Exit ends the process at once, without static destructors or atexit handlers, so the
  // test harness never starts in the child.
  if (const char* runtime = std::getenv(kRuntimeVariable)) std::_Exit(PlaySecondInstance(runtime));
  return false;
}();

// Starts the second instance with these extra environment entries ("NAME=value").
pid_t StartSecondInstance(const std::vector<std::string>& extra) {
  // /proc/self/exe names this very binary, so the child runs the same code and takes the branch in
  // kPlayedSecondInstance.
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> entries(extra);
  for (char** e = environ; *e != nullptr; ++e) entries.push_back(*e);
  std::vector<char*> envp;
  // envp points into the strings held by entries, which are not changed after this point, so the
  // pointers stay valid through posix_spawn.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn reports failure through its return value rather than errno; callers then see -1,
  // and their ASSERT_GT fails.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  // A signal arriving during the wait is not a failure; only other errors give -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child killed by a signal yields -1, which matches no expected exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- The first instance's main window ----

struct Received {
  uintptr_t tag;
  std::string bytes;  // all cbData bytes
  bool onUi;
};
// It is a global because the window procedure is a plain function with no context; SetUp clears it
// for each test.
std::vector<Received> received;  // UI only

platform::LRESULT MainWindowProc(platform::HWND window, uint32_t message, platform::WPARAM w,
                                 platform::LPARAM l) {
  if (message == platform::WM_COPYDATA) {
    const auto* record = reinterpret_cast<const platform::COPYDATASTRUCT*>(l);
    // onUi records whether delivery came on UI, which the listener is meant to guarantee.
    received.push_back({record->dwData,
                        std::string(static_cast<const char*>(record->lpData), record->cbData),
                        CurrentlyOn(TID_UI)});
    return 1;
  }
  return platform::DefWindowProc(window, message, w, l);
}

// The listener's time-outs in the program.
constexpr int kRequestTimeoutMs = 2000;
// TearDown puts these values back, since the settings are process-wide and outlive each test.
constexpr int kUiTimeoutMs = 5000;

class HandOver : public testing::Test {
 protected:
  void SetUp() override {
    // The lock file and the socket land in this test's own temporary folder.
    platform::SetRuntimeFolderForTesting(runtime_.path());
    platform::RegisterWindowClass(kMainClass, MainWindowProc);
    received.clear();
  }
  void TearDown() override {
    if (main_) platform::DestroyWindow(main_);
    platform::SetAcceptedPeerUidForTesting(std::nullopt);
    // An empty folder means the system's runtime folder again.
    platform::SetRuntimeFolderForTesting("");
    platform::SetHandOverTimeoutsForTesting(kRequestTimeoutMs, kUiTimeoutMs);
  }

  // The listener looks a window up by both class and title, so a different title here makes
  // hand-overs answer kNoWindow.
  platform::HWND createMainWindow(const std::u16string& title = kTitle) {
    main_ = platform::CreateWindowEx(0, kMainClass, title, platform::WS_VISIBLE, 0, 0, 700, 450,
                                     nullptr, 0);
    return main_;
  }

  // Runs UI until work (on a thread of its own, so that it may wait for UI) is done.
  template <typename T>
  T whileUiRuns(const std::function<T()>& work) {
    T result{};
    // The work runs on its own thread and then quits the loop that this thread runs, because the
    // listener carries each hand-over out on UI. Waiting here instead would block UI, and the
    // listener would give up after its UI time-out.
    std::thread worker([&] {
      result = work();
      CefQuitMessageLoop();
    });
    CefRunMessageLoop();
    // result is captured by reference, so the join must come before it is returned.
    worker.join();
    return result;
  }

  // The first instance is this same process, so the listener and the UI it needs both run here.
  HandOverResult handOver(const platform::COPYDATASTRUCT* record, int timeoutMs = 15000) {
    return whileUiRuns<HandOverResult>(
        [&] { return HandOverToFirstInstance(kLockName, kMainClass, kTitle, record, timeoutMs); });
  }

  testsupport::TempDir runtime_;
  testsupport::ScopedEngine engine_;
  platform::HWND main_ = nullptr;
};

TEST_F(HandOver, ASecondHolderOfTheLockSeesAlreadyExists) {
  {
    // Both objects end with this block, so the lock and the socket are released before again is
    // made.
    SingleInstanceLock first(kLockName);
    EXPECT_EQ(first.lastError(), platform::ERROR_SUCCESS);
    // A second object in the same process does not get the lock, because an flock belongs to each
    // open of the file rather than to the process.
    SingleInstanceLock second(kLockName);
    EXPECT_EQ(second.lastError(), platform::ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(second.acceptHandOvers()) << "only the holder listens";
    EXPECT_TRUE(first.acceptHandOvers());
    EXPECT_FALSE(first.acceptHandOvers()) << "already listening";
  }
  SingleInstanceLock again(kLockName);
  EXPECT_EQ(again.lastError(), platform::ERROR_SUCCESS) << "released with its holder";
  // The lock file stays behind after release; only the socket is removed.
  EXPECT_TRUE(
      std::filesystem::exists(runtime_.file("Global__7F90A6D7-FD15-4216-88C0-20C5EC0E45B9_.lock")));
  EXPECT_FALSE(std::filesystem::exists(runtime_.file(kSocketFile))) << "the socket went with it";
}

TEST_F(HandOver, ConcurrentTheTokenReachesTheFirstInstancesWindowOnUiFromASecondProcess) {
  createMainWindow();
  // The window is minimised first so that its restore can be checked.
  platform::ShowWindow(main_, platform::SW_MINIMIZE);
  SingleInstanceLock lock(kLockName);
  ASSERT_EQ(lock.lastError(), platform::ERROR_SUCCESS);
  ASSERT_TRUE(lock.acceptHandOvers());

  pid_t second = StartSecondInstance({std::string(kRuntimeVariable) + "=" + runtime_.path(),
                                      std::string(kTokenVariable) + "=token"});
  ASSERT_GT(second, 0);
  // UI runs while the helper thread waits for the child, so the listener can deliver.
  int exitCode = whileUiRuns<int>([second] { return ExitCodeOf(second); });

  EXPECT_EQ(exitCode, kExitBase + static_cast<int>(HandOverResult::kDelivered));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].tag, kTokenTag);
  EXPECT_EQ(received[0].bytes, std::string("token", 6)) << "with its terminating zero";
  EXPECT_TRUE(received[0].onUi);
  EXPECT_FALSE(platform::IsIconic(main_)) << "restored";
  EXPECT_EQ(platform::GetForegroundWindow(), main_);
}

TEST_F(HandOver, WithoutATokenTheWindowOnlyComesToTheFront) {
  createMainWindow();
  platform::ShowWindow(main_, platform::SW_MINIMIZE);
  SingleInstanceLock lock(kLockName);
  ASSERT_TRUE(lock.acceptHandOvers());
  // A null record still answers kDelivered, because activation alone counts as delivery.
  EXPECT_EQ(handOver(nullptr), HandOverResult::kDelivered);
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(platform::IsIconic(main_));
  EXPECT_EQ(platform::GetForegroundWindow(), main_);
}

TEST_F(HandOver, NothingIsHandedOverWithoutAListenerOrAWindow) {
  // cbData 6 counts the terminating zero of "token".
  platform::COPYDATASTRUCT record{kTokenTag, 6, const_cast<char*>("token")};
  EXPECT_EQ(handOver(&record), HandOverResult::kNoFirstInstance) << "no first instance";

  SingleInstanceLock lock(kLockName);
  // Holding the lock without listening leaves no socket, so a second start finds no first
  // instance.
  EXPECT_EQ(handOver(&record), HandOverResult::kNoFirstInstance) << "not listening yet";
  ASSERT_TRUE(lock.acceptHandOvers());
  EXPECT_EQ(handOver(&record), HandOverResult::kNoWindow) << "no main window yet";
  createMainWindow(u"another title");
  // The class matches but the title does not, so no window is chosen.
  EXPECT_EQ(handOver(&record), HandOverResult::kNoWindow);
  EXPECT_TRUE(received.empty());
}

TEST_F(HandOver, APeerOfAnotherUserIsRefused) {
  createMainWindow();
  SingleInstanceLock lock(kLockName);
  ASSERT_TRUE(lock.acceptHandOvers());
  // Plays the other user: the listener now accepts only a uid that is not this process's.
  platform::SetAcceptedPeerUidForTesting(geteuid() + 1);
  platform::COPYDATASTRUCT record{kTokenTag, 6, const_cast<char*>("token")};
  // kRefused means the listener closed the connection without an answer, because the peer's uid is
  // not the accepted one.
  EXPECT_EQ(handOver(&record), HandOverResult::kRefused);
  platform::SetAcceptedPeerUidForTesting(std::nullopt);
  // Once the setting is reset, the same listener serves the next peer.
  EXPECT_EQ(handOver(&record), HandOverResult::kDelivered) << "the listener still serves";
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(HandOver, ConcurrentAPeerRunningAsAnotherUserIsRefused) {
  // Only root can switch the child to another user with setuid.
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  createMainWindow();
  SingleInstanceLock lock(kLockName);
  ASSERT_TRUE(lock.acceptHandOvers());
  // Let the other user reach the socket at all, so that the listener's own check is tested.
  chmod(runtime_.path().c_str(), 0711);
  chmod(runtime_.file(kSocketFile).c_str(), 0666);
  pid_t second = StartSecondInstance({std::string(kRuntimeVariable) + "=" + runtime_.path(),
                                      std::string(kTokenVariable) + "=token",
                                      std::string(kUidVariable) + "=65534"});
  ASSERT_GT(second, 0);
  int exitCode = whileUiRuns<int>([second] { return ExitCodeOf(second); });
  // File access allowed the connection, but the child connects under another uid, so the listener
  // itself refuses it.
  EXPECT_EQ(exitCode, kExitBase + static_cast<int>(HandOverResult::kRefused));
  EXPECT_TRUE(received.empty());
}

// A socket connected to socketPath, or -1.
int ConnectTo(const std::string& socketPath) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // address is zero-filled and at most size-1 bytes are copied, so sun_path always ends in a zero;
  // longer paths are cut short.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends raw bytes as a peer would and answers whether the first instance answered.
bool RawPeerIsAnswered(const std::string& socketPath, const std::string& bytes) {
  int fd = ConnectTo(socketPath);
  if (fd < 0) return false;
  bool answered = false;
  // MSG_NOSIGNAL stops a connection the listener has already closed from raising SIGPIPE in the
  // test.
  if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    // Closing the write half gives the reader an end of data right after the bytes, so a cut-short
    // request fails at once instead of at the request deadline.
    shutdown(fd, SHUT_WR);
    char answer;
    // recv gives 0 when the listener closes without answering.
    answered = recv(fd, &answer, 1, 0) == 1;
  }
  close(fd);
  return answered;
}

std::string Head(uint32_t magic, uint32_t classUnits, uint32_t titleUnits, uint32_t hasRecord,
                 uint32_t byteCount) {
  // Five 4-byte fields and the 8-byte tag make the 28-byte head, in host byte order; the tag is
  // always kTokenTag.
  std::string head;
  for (uint32_t field : {magic, classUnits, titleUnits, hasRecord, byteCount}) {
    head.append(reinterpret_cast<const char*>(&field), 4);
  }
  uint64_t tag = kTokenTag;
  head.append(reinterpret_cast<const char*>(&tag), 8);
  return head;
}

TEST_F(HandOver, ConcurrentOversizedOrMalformedRequestsAreRefused) {
  createMainWindow();
  SingleInstanceLock lock(kLockName);
  ASSERT_TRUE(lock.acceptHandOvers());
  std::string socketPath = runtime_.file(kSocketFile);
  const std::u16string cls = kMainClass;
  const std::u16string title = kTitle;
  // The names go as raw UTF-16 units, class then title, so their byte counts are twice their unit
  // counts.
  std::string names(reinterpret_cast<const char*>(cls.data()), cls.size() * 2);
  names.append(reinterpret_cast<const char*>(title.data()), title.size() * 2);
  const uint32_t classUnits = static_cast<uint32_t>(cls.size());
  const uint32_t titleUnits = static_cast<uint32_t>(title.size());

  struct RawCase {
    const char* name;
    std::string bytes;
    bool answered;
  };
  // Only the well-formed request is answered. Each other case breaks one rule: 65537 data bytes
  // against a limit of 65536, a class of 257 units (refused from the head alone, so no names
  // follow), a wrong magic, data while the record flag is 0, and a head promising 6 data bytes
  // that never come.
  const std::vector<RawCase> cases = {
      {"well formed",
       Head(platform::kHandOverMagic, classUnits, titleUnits, 1, 6) + names +
           std::string("token", 6),
       true},
      {"data too long",
       Head(platform::kHandOverMagic, classUnits, titleUnits, 1, platform::kMaxHandOverBytes + 1) +
           names + std::string(platform::kMaxHandOverBytes + 1, 'x'),
       false},
      {"class too long",
       Head(platform::kHandOverMagic, platform::kMaxHandOverNameUnits + 1, titleUnits, 0, 0),
       false},
      {"wrong magic", Head(1, classUnits, titleUnits, 1, 6) + names + std::string("token", 6),
       false},
      {"data without a record",
       Head(platform::kHandOverMagic, classUnits, titleUnits, 0, 6) + names +
           std::string("token", 6),
       false},
      {"cut short", Head(platform::kHandOverMagic, classUnits, titleUnits, 1, 6) + names, false},
  };
  for (const RawCase& c : cases) {
    // Each case runs with UI so that the well-formed one can be delivered.
    EXPECT_EQ(whileUiRuns<bool>([&] { return RawPeerIsAnswered(socketPath, c.bytes); }), c.answered)
        << c.name;
  }
  ASSERT_EQ(received.size(), 1u) << "only the well-formed request";
  EXPECT_EQ(received[0].bytes, std::string("token", 6));

  std::string big(platform::kMaxHandOverBytes + 1, 'x');
  platform::COPYDATASTRUCT record{kTokenTag, static_cast<uint32_t>(big.size()), big.data()};
  // 65537 bytes exceed kMaxHandOverBytes, so HandOverToFirstInstance refuses before sending and
  // the count stays at one.
  EXPECT_EQ(handOver(&record), HandOverResult::kRefused) << "refused before sending";
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(HandOver, ConcurrentSilentPeersDoNotHoldUpASecondStart) {
  // The listener drops a silent peer after its request time-out, shortened here so that the
  // test does not wait out the program's 2 s; the second start still waits far longer.
  platform::SetHandOverTimeoutsForTesting(200, kUiTimeoutMs);
  createMainWindow();
  SingleInstanceLock lock(kLockName);
  ASSERT_TRUE(lock.acceptHandOvers());
  struct SilentCase {
    const char* name;
    int silentPeers;
    const char* timeOutMs;  // the second start's
  };
  // With 200 ms per silent peer and 8 served at once, nine silent peers are all dropped within
  // about two rounds, some 400 ms, far inside the second start's 15000 ms. A single silent peer is
  // gone well inside 3000 ms.
  const std::vector<SilentCase> cases = {
      {"one, while the second start waits 3 s", 1, "3000"},
      {"more than the listener serves at once", 9, "15000"},
  };
  for (const SilentCase& c : cases) {
    received.clear();
    // Connected before the second start, so a listener that serves one peer at a time is taken
    // up by them; they send nothing and stay connected until the end.
    std::vector<int> silent;
    // connect completes through the listen backlog before the listener accepts.
    for (int i = 0; i < c.silentPeers; ++i) silent.push_back(ConnectTo(runtime_.file(kSocketFile)));
    EXPECT_THAT(silent, testing::Each(testing::Ge(0))) << c.name;

    pid_t second = StartSecondInstance({std::string(kRuntimeVariable) + "=" + runtime_.path(),
                                        std::string(kTokenVariable) + "=token",
                                        std::string(kTimeOutVariable) + "=" + c.timeOutMs});
    ASSERT_GT(second, 0);
    int exitCode = whileUiRuns<int>([second] { return ExitCodeOf(second); });

    EXPECT_EQ(exitCode, kExitBase + static_cast<int>(HandOverResult::kDelivered)) << c.name;
    EXPECT_EQ(received.size(), 1u) << c.name;
    if (!received.empty()) {
      EXPECT_EQ(received[0].bytes, std::string("token", 6)) << c.name;
    }
    for (int fd : silent) {
      char answer;
      // recv returning 0 is an orderly close, showing each silent peer was dropped rather than
      // answered.
      EXPECT_EQ(recv(fd, &answer, 1, 0), 0) << c.name << ": dropped without an answer";
      close(fd);
    }
  }
}

TEST_F(HandOver, ConcurrentABusyUiDoesNotHoldASecondStartUntilItGivesUp) {
  // The listener's wait for UI, shortened from the program's 5 s; the second start waits longer.
  platform::SetHandOverTimeoutsForTesting(kRequestTimeoutMs, 250);
  createMainWindow();
  SingleInstanceLock lock(kLockName);
  ASSERT_TRUE(lock.acceptHandOvers());
  platform::COPYDATASTRUCT record{kTokenTag, 6, const_cast<char*>("token")};
  // Handed over from UI itself, which therefore runs nothing else meanwhile.
  EXPECT_EQ(HandOverToFirstInstance(kLockName, kMainClass, kTitle, &record, 15000),
            HandOverResult::kRefused)
      << "the connection is closed before the second start times out";
  // The listener closed the connection after 250 ms of waiting for UI, yet the hand-over stays
  // queued for UI.
  EXPECT_TRUE(received.empty());
  // Running UI's pending work carries the queued hand-over out.
  platform::RunUntilIdle();
  ASSERT_EQ(received.size(), 1u) << "carried out once UI gets to it";
  EXPECT_EQ(received[0].bytes, std::string("token", 6));
}

TEST_F(HandOver, ASecondStartGivesUpWhenTheFirstInstanceDoesNotAnswer) {
  // A first instance that takes the connection but never answers.
  int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = runtime_.file(kSocketFile);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(silent, 1), 0);
  platform::COPYDATASTRUCT record{kTokenTag, 6, const_cast<char*>("token")};
  // connect succeeds through the backlog even though nobody accepts, so no answer comes within 50
  // ms.
  EXPECT_EQ(HandOverToFirstInstance(kLockName, kMainClass, kTitle, &record, 50),
            HandOverResult::kTimedOut);
  close(silent);
  // Closing the socket leaves its file behind. A connection to a file nobody listens on is
  // refused, which reads as no first instance.
  EXPECT_EQ(HandOverToFirstInstance(kLockName, kMainClass, kTitle, &record, 50),
            HandOverResult::kNoFirstInstance)
      << "a socket file nobody listens on";
}

TEST(RuntimeFolder, AFolderOthersCanEnterIsNotUsed) {
  // This test never calls SetRuntimeFolderForTesting, so the empty setting sends the lock to
  // XDG_RUNTIME_DIR.
  testsupport::TempDir open;
  chmod(open.path().c_str(), 0755);
  testsupport::ScopedEnvironment environment;
  environment.set("XDG_RUNTIME_DIR", open.path());
  {
    SingleInstanceLock lock("RuntimeFolderTest");
    // Whatever lastError answers, nothing may be created in a folder that others can enter, as the
    // emptiness check below shows.
    EXPECT_NE(lock.lastError(), platform::ERROR_ALREADY_EXISTS);
  }
  EXPECT_TRUE(std::filesystem::is_empty(open.path()));

  testsupport::TempDir private_;
  environment.set("XDG_RUNTIME_DIR", private_.path());
  SingleInstanceLock lock("RuntimeFolderTest");
  EXPECT_EQ(lock.lastError(), platform::ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(private_.file("RuntimeFolderTest.lock")));
}

}  // namespace
