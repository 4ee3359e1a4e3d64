/*
 * Tests the program entry on two levels. LoginToken is checked against a table of command lines.
 * ProgramRun drives RunProgram inside this process with its own engine: its onStep hook records
 * every step name, points start-up at a local test server and lets each test act at a named step,
 * usually closing the main window once "loop" is reached so that the shutdown steps run. The
 * second-start and signal tests start the built program as a child process and watch what it does
 * to this process's window or how it ends.
 */
#include "shell/program_entry.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "db/database.h"
#include "platform/cef_app.h"
#include "platform/child_process.h"
#include "platform/crash_reporter.h"
#include "platform/crash_reporter_test_controls.h"
#include "platform/engine_test_controls.h"
#include "platform/program_folder.h"
#include "platform/program_folder_test_controls.h"
#include "platform/single_instance.h"
#include "platform/update_tool.h"
#include "platform/update_tool_test_controls.h"
#include "platform/window.h"
#include "shell/main_window_fixture.h"
#include "shell/shutdown_watchdog_test_controls.h"
#include "tests/support/case_name.h"
#include "tests/support/reading_package_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace shell {
namespace {

using platform::ChildProcess;
using platform::HWND;

// How long a test waits for another process before it gives up: a guard against hangs only.
constexpr int kHangGuardMs = 120000;

// Each case is traced through the scanner: in "xtoken=1&token=2" the whole run "xtoken" is one
// name that does not match, so its value "1" is skipped and "token" yields "2"; in "token==x" the
// name ends at the first "=", so the value is "=x".
TEST(LoginTokenTest, TheFirstTokenPairOfTheOneArgumentAsItStands) {
  struct TokenCase {
    std::vector<std::string> args;
    std::string token;
  };
  // Long enough that a scanner recursing once per character of the value would overflow the stack.
  const std::string longValue(200000, 'a');
  const std::vector<TokenCase> cases = {
      {{"Brevalle", "a=1&token=xyz&token=2"}, "xyz"},
      {{"Brevalle", "token=a%2Bb+c"}, "a%2Bb+c"},  // no decoding
      {{"Brevalle", "Token=x"}, ""},
      {{"Brevalle", "token="}, ""},
      {{"Brevalle", "token=x", "b"}, ""},  // two arguments
      {{"Brevalle", "token=x&"}, "x"},
      {{"Brevalle"}, ""},
      {{}, ""},
      {{"Brevalle", "xtoken=1&token=2"}, "2"},
      {{"Brevalle", "to-ken=1&token=2"}, "2"},
      {{"Brevalle", "a b&token=c d"}, "c d"},
      {{"Brevalle", "=x&token=y"}, "y"},
      {{"Brevalle", "token==x"}, "=x"},
      {{"Brevalle", "token"}, ""},
      {{"Brevalle", "token=" + longValue}, longValue},
      // The argument is UTF-8; the token is held in the ANSI code page.
      {{"Brevalle", "token=\xE4\xBB\xA4\xE7\x89\x8C"},
       core::Utf8ToAnsi("\xE4\xBB\xA4\xE7\x89\x8C")},
  };
  for (const TokenCase& c : cases) {
    // Only the first 40 bytes of the argument go into the failure message, so the long-value case
    // does not flood the output; a start with fewer than two args prints nothing.
    EXPECT_EQ(LoginToken(c.args), c.token) << (c.args.size() > 1 ? c.args[1].substr(0, 40) : "");
  }
}

// The whole program run in this process: a temporary program folder and runtime folder, its
// start-up pointed at a test server, the shutdown watchdog stood down afterwards.
class ProgramRun {
 public:
  using AtStep = std::function<void(const std::string& step)>;

  // The runtime and program folders are temporary, and the recording crash reporter and updater
  // are reset so that each run's recorded calls start empty.
  ProgramRun() {
    environment_.set("XDG_RUNTIME_DIR", runtimeFolder_->path());
    platform::SetProgramFolderForTesting(programFolder_->path());
    platform::ResetCrashReporterForTesting();
    platform::ResetUpdaterForTesting();
  }
  // The watchdog is stood down first, so that one started by the run cannot end the process during
  // teardown; shutDown here also covers a run that returned before its own shutdown steps.
  ~ProgramRun() {
    StandDownShutdownWatchdogsForTesting();
    engine_.shutDown();
    platform::SetProgramFolderForTesting("");
    platform::ResetCrashReporterForTesting();
    platform::ResetUpdaterForTesting();
  }

  // Runs the program with args; atStep is called at each step after it is recorded.
  int run(const std::vector<std::string>& args, const AtStep& atStep,
          int watchdogDelayMs = kShutdownWatchdogDelayMs) {
    // The lock's lastError decides whether RunProgram runs as the first instance or hands over; it
    // is released when run returns.
    platform::SingleInstanceLock lock(kSingleInstanceName);
    EntryOptions options;
    options.engine = &engine_;
    options.watchdogDelayMs = watchdogDelayMs;
    // The step is recorded before atStep acts, so the list holds it even when atStep never
    // returns.
    options.onStep = [&](const std::string& step, core::RunningEngine& engine) {
      steps_.push_back(step);
      // The server addresses are the build's; start-up goes to the test server instead.
      if (step == "startUp") {
        // This step comes after RunProgram's own configure and before engine.startUp, so the
        // build's server addresses are replaced while the program folder and client version stay
        // as configured; the second address is the base URL followed by "ovt/".
        engine.configure(engine.getProgramFolder(), server_.baseUrl(), server_.baseUrl() + "ovt/",
                         engine.getClientVersion());
      }
      if (atStep) atStep(step);
    };
    return RunProgram(lock, args, options);
  }

  // Asks the main window to close, as the page or the user would.
  void closeMainWindow() {
    // Posted, not sent: at the "loop" step the message loop has not started yet, so WM_CLOSE waits
    // in the queue and ends the loop once it runs.
    EXPECT_TRUE(platform::PostMessage(static_cast<HWND>(engine_.mainWindow.load()),
                                      platform::WM_CLOSE, 0, 0));
  }

  // For a run that never returns: its folders go now.
  void removeFolders() {
    // A run ended by the watchdog leaves the process without running destructors, so the folders
    // have to be deleted here.
    programFolder_.reset();
    runtimeFolder_.reset();
  }

  const std::string& programFolder() const { return programFolder_->path(); }
  testsupport::TestServer& server() { return server_; }
  core::RunningEngine& engine() { return engine_; }
  const std::vector<std::string>& steps() const { return steps_; }

 private:
  // Held by pointer so that removeFolders can delete them before the object goes.
  std::unique_ptr<testsupport::TempDir> programFolder_ = std::make_unique<testsupport::TempDir>();
  std::unique_ptr<testsupport::TempDir> runtimeFolder_ = std::make_unique<testsupport::TempDir>();
  testsupport::ScopedEnvironment environment_;
  testsupport::TestServer server_;
  core::RunningEngine engine_;
  std::vector<std::string> steps_;
};

// A first instance's steps up to the loop; each case appends the shutdown steps it expects.
const std::vector<std::string> kStartUp = {"strings",
                                           "token",
                                           "lock",
                                           "window class",
                                           "crash install",
                                           "program folder",
                                           "application object",
                                           "sub-process entry",
                                           "settings",
                                           "initialize",
                                           "engine configuration",
                                           "startUp",
                                           "window",
                                           "update set-up",
                                           "loop"};

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct RunCase {
  const char* name;
  // Offline runs get no routes, so the clock and version requests find no answer.
  bool online;  // the server answers the clock and offers version v1.2
  std::vector<std::string> shutdown;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ProgramRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(ProgramRunTest, StartsUpInOrderAndShutsDownOnceTheWindowHasClosed) {
  const RunCase& c = GetParam();
  ProgramRun run;
  if (c.online) {
    run.server().routePing(1500000000123LL);
    run.server().route("GET", "/index.do?action=getVersion",
                       testsupport::Reply::json(R"({"result":true,"versionNo":"v1.2","remark":"r",)"
                                                R"("updateUrl":"http://feed/","isForcibly":0})"));
  }

  // Closing at "loop" makes the message loop return at once, so the test covers the whole start-up
  // and shutdown.
  const int code = run.run({"Brevalle", "a=1&token=abc"}, [&run](const std::string& step) {
    if (step == "loop") run.closeMainWindow();
  });

  EXPECT_EQ(code, 0);
  EXPECT_EQ(run.steps(), Joined(kStartUp, c.shutdown));
  EXPECT_EQ(GetModuleFolder(), run.programFolder());
  // The temp folder inside the temporary program folder shows that start-up used the folder set
  // for testing.
  EXPECT_TRUE(core::IsDirectory(run.programFolder() + "/temp"));  // start-up ran there
  EXPECT_EQ(run.engine().getArgToken(), "abc");
  EXPECT_EQ(run.engine().isNetOnLine(), c.online);
  // A new version is seen only online, where the server offers v1.2.
  EXPECT_EQ(run.engine().hasNewVersion(), c.online);
  EXPECT_FALSE(run.engine().systemDatabase().isOpen());  // the engine has shut down

  const CefSettings settings = platform::EngineSettings();
  EXPECT_TRUE(settings.singleProcess);
  EXPECT_EQ(settings.locale, u"zh-CN");

  // The first four calls come from the update set-up on every run; the feed, init and check follow
  // only when the version check found an update, and cleanup comes from the "update clean-up" step
  // after the loop.
  std::vector<platform::RecordedCall> updater = {
      {"set_app_details", {"Quillane", "Orvinta教师端", "1.0"}},
      {"set_automatic_check_for_updates", {"0"}},
      {"set_can_shutdown_callback", {"set"}},
      {"set_shutdown_request_callback", {"set"}}};
  if (c.online) {
    updater.push_back({"set_feed_url", {"http://feed/"}});
    updater.push_back({"init", {}});
    updater.push_back({"check_update_without_ui", {}});
    updater.push_back({"cleanup", {}});
  }
  EXPECT_EQ(platform::UpdaterCalls(), updater);

  const std::vector<platform::RecordedCall> crash = platform::CrashReporterCalls();
  // Exactly one install and one uninstall, in that order.
  ASSERT_EQ(crash.size(), 2u);
  EXPECT_EQ(crash[0].function, "install");
  EXPECT_EQ(crash[1].function, "uninstall");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramRunTest,
                         testing::Values(RunCase{"Offline",
                                                 false,
                                                 {"watchdog", "engine shutdown", "core shutdown",
                                                  "crash uninstall"}},
                                         RunCase{"OnlineWithAnUpdate",
                                                 true,
                                                 {"update clean-up", "watchdog", "engine shutdown",
                                                  "core shutdown", "crash uninstall"}}),
                         testsupport::CaseName<RunCase>);

TEST(ProgramRunFailureTest, WithoutAMainWindowItEndsWithZeroAndNoShutdownStep) {
  ProgramRun run;
  const int code = run.run({"Brevalle"}, [](const std::string& step) {
    // Windows can only be made while the browser engine runs.
    if (step == "window") CefShutdown();
  });
  EXPECT_EQ(code, 0);
  // kStartUp has 15 steps; the run ends after the 13th, "window", so "update set-up" and "loop"
  // are missing.
  EXPECT_EQ(run.steps(),
            std::vector<std::string>(kStartUp.begin(), kStartUp.begin() + kStartUp.size() - 2));
  const std::vector<platform::RecordedCall> crash = platform::CrashReporterCalls();
  ASSERT_EQ(crash.size(), 1u);
  EXPECT_EQ(crash[0].function, "install");
  // The update set-up never ran, so the updater recorded nothing.
  EXPECT_TRUE(platform::UpdaterCalls().empty());
}

// From the loop on, the inner-template natives answer with the formatter's renderers.
TEST(ProgramRunInnerTemplateTest, AnswersAClauseOfAnInstalledReadingUnitAtTheLoop) {
  ProgramRun run;
  std::string clause = "unset";
  const int code = run.run({"Brevalle"}, [&run, &clause](const std::string& step) {
    if (step != "loop") return;
    // The package is written only at the loop, after start-up, so the natives must read it when
    // asked rather than at start-up.
    EXPECT_TRUE(testsupport::WriteReadingPackage(run.programFolder() + "/unit_zip_dl/1/12",
                                                 {{0, "Hello!", "", ""}, {1, "", "", ""}},
                                                 {"HELLO"}));
    run.engine().evalEngineStarted = true;  // as a login leaves it
    clause = run.engine().getInnerTplFmtHtml_L2(12, 0, 1);
    run.closeMainWindow();
  });
  EXPECT_EQ(code, 0);
  // The expected answer formats only the word; the "!" follows it unformatted.
  EXPECT_EQ(clause, testsupport::FormattedWord(1, "Hello") + "!");
}

// This runs in the death test's child process: the watchdog gets 100 ms, and at "engine shutdown",
// which comes after the watchdog has started, the run sleeps so that the watchdog, not the run,
// ends the process. The folders go first because that exit runs no destructors.
void RunWithAHangingShutdown() {
  ProgramRun run;
  run.run(
      {"Brevalle"},
      [&run](const std::string& step) {
        if (step == "loop") run.closeMainWindow();
        if (step == "engine shutdown") {
          run.removeFolders();
          // Bounded, so that a missing watchdog fails the test instead of hanging it.
          std::this_thread::sleep_for(std::chrono::milliseconds(kHangGuardMs));
        }
      },
      /*watchdogDelayMs=*/100);
}

TEST(ProgramWatchdogDeathTest, EndsAHangingShutdownWithMinusOne) {
  // With the "threadsafe" style, the death test's child re-executes the test program instead of
  // forking this process, which already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The watchdog's -1 reaches the parent as exit code 255, the low eight bits of the status.
  EXPECT_EXIT(RunWithAHangingShutdown(), testing::ExitedWithCode(255), "");
}

// The program file built beside this test program.
std::string BuiltProgram() {
  // /proc/self/exe links to the running test program; the built program is expected in the same
  // folder.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Brevalle").string();
}

// A second start of the built program while this process is the first instance.
struct SecondStartCase {
  const char* name;
  std::vector<std::string> arguments;
  bool listening;  // the first instance takes hand-overs
  std::string argToken;
  std::string zorqToken;
  bool activated;  // the first window was restored and brought to the front
};

void PrintTo(const SecondStartCase& c, std::ostream* os) { *os << c.name; }

class SecondStartTest : public MainWindowFixture,
                        public testing::WithParamInterface<SecondStartCase> {
 protected:
  // Set in the constructor so that it is in place before the test body takes the lock.
  SecondStartTest() { environment_.set("XDG_RUNTIME_DIR", runtimeFolder_.path()); }

  // Runs the message loop while the second start runs; answers its exit code.
  int startSecond(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {BuiltProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child;
    if (!child.start(argv, "")) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return -1;
    }
    ChildProcess::WaitResult result = ChildProcess::WaitResult::kFailed;
    // The main thread runs the message loop while the child runs, so that this process's window
    // can take the hand-over; the waiter quits the loop once the child has ended or the guard time
    // has run out.
    std::thread waiter([&] {
      result = child.wait(kHangGuardMs);
      CefQuitMessageLoop();
    });
    CefRunMessageLoop();
    waiter.join();
    EXPECT_EQ(result, ChildProcess::WaitResult::kExited);
    // -1 stands for a child that did not exit within the guard time.
    return result == ChildProcess::WaitResult::kExited ? child.exitCode() : -1;
  }

  testsupport::TempDir runtimeFolder_;
  testsupport::ScopedEnvironment environment_;
};

TEST_P(SecondStartTest, HandsItsTokenToTheFirstInstanceAndEndsWithZero) {
  const SecondStartCase& c = GetParam();
  platform::SingleInstanceLock lock(kSingleInstanceName);
  ASSERT_EQ(lock.lastError(), platform::ERROR_SUCCESS);
  // When the lock does not accept hand-overs, nothing reaches this process, yet the child still
  // ends with 0.
  if (c.listening) {
    ASSERT_TRUE(lock.acceptHandOvers());
  }
  // The cases expect a delivered token to clear this token and every other start to leave it as it
  // is.
  engine_.setZorqToken("sso");
  // Another window is put in front and ours is minimized, so that activation by the second start
  // can be seen.
  HWND other = platform::CreateWindowEx(0, platform::kButtonClass, u"other", platform::WS_VISIBLE,
                                        0, 0, 10, 10, nullptr, 0);
  platform::ShowWindow(window_, platform::SW_MINIMIZE);
  platform::SetForegroundWindow(other);

  EXPECT_EQ(startSecond(c.arguments), 0);

  EXPECT_EQ(engine_.getArgToken(), c.argToken);
  EXPECT_EQ(engine_.getZorqToken(), c.zorqToken);
  EXPECT_EQ(platform::IsIconic(window_), !c.activated);
  EXPECT_EQ(platform::GetForegroundWindow() == window_, c.activated);
  platform::DestroyWindow(other);
}

// With two arguments LoginToken yields nothing, so only the window is activated; without a
// listener neither the tokens nor the window change.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondStartTest,
    testing::Values(
        SecondStartCase{"Token", {"a=1&token=xyz&token=2"}, true, "xyz", "", true},
        SecondStartCase{"NoArgument", {}, true, "", "sso", true},
        SecondStartCase{"EmptyToken", {"token="}, true, "", "sso", true},
        SecondStartCase{"TwoArguments", {"token=xyz", "token=abc"}, true, "", "sso", true},
        SecondStartCase{"NoFirstInstanceListening", {"token=xyz"}, false, "", "sso", false}),
    testsupport::CaseName<SecondStartCase>);

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ProgramSignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(ProgramSignalTest, ClosesTheWindowAndEndsWithZero) {
  testsupport::TempDir programFolder;
  testsupport::TempDir runtimeFolder;
  testsupport::ScopedEnvironment environment;
  environment.set("XDG_RUNTIME_DIR", runtimeFolder.path());
  // Its own copy, so that the program folder is a temporary one.
  const std::string program = programFolder.file("Brevalle");
  std::filesystem::copy_file(BuiltProgram(), program);

  ChildProcess child;
  ASSERT_TRUE(child.start({program}, programFolder.path()));
  // Ready once its main window takes hand-overs.
  bool ready = false;
  // An empty hand-over is repeated every 20 ms until it is delivered, which happens only once the
  // child's main window exists and takes hand-overs.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
       !ready && std::chrono::steady_clock::now() < deadline;) {
    ready = platform::HandOverToFirstInstance(kSingleInstanceName, MainWindowClassName(),
                                              MainWindowTitle(), nullptr,
                                              kHangGuardMs) == platform::HandOverResult::kDelivered;
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ready);

  // The signal asks the main window to close; exit code 0 shows the orderly shutdown ran rather
  // than the process being killed by the signal.
  ASSERT_EQ(kill(child.pid(), GetParam().signal), 0);
  ASSERT_EQ(child.wait(kHangGuardMs), ChildProcess::WaitResult::kExited);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_TRUE(core::IsDirectory(programFolder.file("temp")));  // start-up ran in its folder
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramSignalTest,
                         testing::Values(SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"Interrupt", SIGINT}),
                         testsupport::CaseName<SignalCase>);

}  // namespace
}  // namespace shell
