#include "platform/cef_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cef_command_line.h"
#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"

namespace {

using testing::ElementsAre;

// A V8 handler that answers true to every call without reading its arguments; it exists only to
// serve as the registered extension's handler.
class Handler : public CefV8Handler {
 public:
  bool Execute(const std::u16string&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
               CefRefPtr<CefV8Value>&, std::u16string&) override {
    return true;
  }
};

// Records its start events with the thread each arrived on; registers an extension whose
// handler refers back to the application, as the program's does.
class RecordingApp : public CefApp,
                     public CefBrowserProcessHandler,
                     public CefRenderProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  void OnContextInitialized() override { record("context initialized", TID_UI); }
  void OnRenderThreadCreated(CefRefPtr<CefListValue> extraInfo) override {
    record(extraInfo ? "render thread created" : "render thread created without a list",
           TID_RENDERER);
  }
  void OnWebKitInitialized() override {
    record("webkit initialized", TID_RENDERER);
    // The handler's reference to this app lasts until shutdown clears the engine's extensions; the
    // reference counts checked below include it.
    CefRegisterExtension(u"v8/app", u"", new AppHandler(this));
  }

  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  class AppHandler : public Handler {
   public:
    explicit AppHandler(CefRefPtr<CefApp> app) : app_(app) {}

   private:
    CefRefPtr<CefApp> app_;
  };

  // An event that arrives on another thread is still kept but marked, so ElementsAre fails and
  // shows which event strayed.
  void record(const std::string& event, CefThreadId expected) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event + (CurrentlyOn(expected) ? "" : " on the wrong thread"));
  }

  std::mutex mutex_;
  std::vector<std::string> events_;  // guarded by mutex_
};

// Counts one entry per thread of this process, the calling thread included.
size_t ThreadsOfThisProcess() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// The thread count once it is expected, or the last count seen. A joined thread can still be
// listed for a moment while the kernel finishes it, so the count is read again for a while.
size_t ThreadsOfThisProcessOnce(size_t expected) {
  size_t count = ThreadsOfThisProcess();
  // At most 500 reads 10 ms apart, about five seconds, before the last count is returned for the
  // test to report.
  for (int i = 0; i < 500 && count != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = ThreadsOfThisProcess();
  }
  return count;
}

TEST(EngineLifecycle, SubProcessEntryAnswersNegative) {
  EXPECT_LT(CefExecuteProcess(CefMainArgs(), new RecordingApp), 0);
}

TEST(EngineLifecycle, ConcurrentInitializeStoresSettingsAndQueuesStartEvents) {
  CefRefPtr<RecordingApp> app(new RecordingApp);
  CefSettings settings;
  settings.singleProcess = true;
  settings.remoteDebuggingPort = 8090;
  settings.locale = u"zh-CN";
  settings.cachePath = u"";
  testsupport::ScopedEngine engine(app, settings);

  // EngineSettings reads the copy that CefInitialize kept. multiThreadedMessageLoop was never set,
  // so it must keep its default.
  CefSettings stored = platform::EngineSettings();
  EXPECT_TRUE(stored.singleProcess);
  EXPECT_FALSE(stored.multiThreadedMessageLoop);
  EXPECT_EQ(stored.remoteDebuggingPort, 8090);
  EXPECT_EQ(stored.locale, u"zh-CN");
  EXPECT_EQ(stored.cachePath, u"");

  // Renderer events come before any later RENDERER task.
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [] {}));
  // The RENDERER task above was queued after both start events, so by its end both have run in
  // order and OnWebKitInitialized has registered the one extension.
  EXPECT_THAT(app->events(), ElementsAre("render thread created", "webkit initialized"));
  ASSERT_EQ(platform::RegisteredExtensions().size(), 1u);

  // The browser side's event is the first UI task.
  std::vector<std::string> beforeFirstUiTask;
  // This task is queued after the OnContextInitialized task that CefInitialize posted, so that
  // event is already recorded here. The task then quits the loop so that CefRunMessageLoop
  // returns.
  PostTask(TID_UI, [&] {
    beforeFirstUiTask = app->events();
    CefQuitMessageLoop();
  });
  CefRunMessageLoop();
  EXPECT_THAT(beforeFirstUiTask,
              ElementsAre("render thread created", "webkit initialized", "context initialized"));
}

TEST(EngineLifecycle, ConcurrentSecondInitializeIsRefusedAndChangesNothing) {
  CefSettings first;
  first.locale = u"zh-CN";
  // With a null app, the running engine has no start events to queue.
  testsupport::ScopedEngine engine(nullptr, first);
  CefSettings second;
  second.locale = u"en-US";
  CefRefPtr<RecordingApp> app(new RecordingApp);
  // The app is offered while an engine is running; the refusal must neither store it nor change
  // the settings.
  EXPECT_FALSE(CefInitialize(CefMainArgs(), second, app));
  EXPECT_EQ(platform::EngineSettings().locale, u"zh-CN");
  EXPECT_EQ(app->GetRefCt(), 1) << "the refused application is not kept";
}

TEST(EngineLifecycle, ConcurrentInitializeQuitShutdownLeavesNoThreadAndReleasesTheApp) {
  // Some sanitizer runtimes start a helper thread along with the first thread the process
  // creates; let that happen before counting.
  std::thread([] {}).join();
  // The lowest of several reads is taken, so a thread still ending from an earlier test does not
  // raise the baseline.
  size_t before = ThreadsOfThisProcess();
  for (int i = 0; i < 5; ++i) {  // past a joined thread's last moment, as below
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    before = std::min(before, ThreadsOfThisProcess());
  }
  // Two runs show that the engine can be initialized again after a shutdown and that each run
  // cleans up fully.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    CefRefPtr<RecordingApp> app(new RecordingApp);
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), app));
    // The calling thread becomes UI, so only three threads are added.
    EXPECT_EQ(ThreadsOfThisProcessOnce(before + 3), before + 3) << "FILE, IO and RENDERER";
    // Waiting on RENDERER ensures OnWebKitInitialized has run, so the extension handler's
    // reference exists.
    ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [] {}));
    EXPECT_GT(app->GetRefCt(), 2) << "held by the engine and by the extension's handler";
    // The quit comes before the run: a request made while no loop runs ends the next run at once,
    // so CefRunMessageLoop returns without blocking.
    CefQuitMessageLoop();
    CefRunMessageLoop();
    // This is called on UI, as CefShutdown asserts. It stops the three threads, clears the
    // extension and releases the engine's reference to the app.
    CefShutdown();
    EXPECT_EQ(ThreadsOfThisProcessOnce(before), before);
    EXPECT_EQ(app->GetRefCt(), 1) << "only this test's reference is left";
    // After shutdown the calling thread is no longer UI, so the next run can make it UI again.
    EXPECT_FALSE(CurrentlyOn(TID_UI));
  }
  CefShutdown();  // a second shutdown does nothing
}

TEST(CommandLine, SwitchLookUps) {
  struct Case {
    std::u16string text;
    std::u16string name;
    bool present;
    std::u16string value;
  };
  // Traced: the last of repeated switches wins, giving "2", and spaces and tabs both separate
  // switches. Only the first "=" splits, which leaves "x=y", and a switch without "=" is present
  // with an empty value. A single dash, an empty name and a bare "--" are not switches. Names
  // match case-sensitively, so "--Locale" is not "locale". An absent switch answers an empty
  // value.
  const Case cases[] = {
      {u"", u"multi-threaded-message-loop", false, u""},
      {u"", u"cache-path", false, u""},
      {u"--single-process", u"single-process", true, u""},
      {u"prog --cache-path=/tmp/c x", u"cache-path", true, u"/tmp/c"},
      {u"--remote-debugging-port=1 --remote-debugging-port=2", u"remote-debugging-port", true,
       u"2"},
      {u"  --a=x=y\t--b ", u"a", true, u"x=y"},
      {u"  --a=x=y\t--b ", u"b", true, u""},
      {u"-cache-path=/c", u"cache-path", false, u""},
      {u"--=v --", u"", false, u""},
      {u"--Locale=zh", u"locale", false, u""},
  };
  for (const Case& c : cases) {
    // The texts are ASCII, so each char16_t fits in a char for the trace.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
    line->InitFromString(c.text);
    EXPECT_EQ(line->HasSwitch(c.name), c.present);
    EXPECT_EQ(line->GetSwitchValue(c.name), c.value);
  }
}

TEST(CommandLine, InitFromStringReplacesEarlierSwitches) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromString(u"--cache-path=/c");
  line->InitFromString(u"");
  // The empty text leaves no switch, so nothing of "--cache-path=/c" survives the second call.
  EXPECT_FALSE(line->HasSwitch(u"cache-path"));
}

}  // namespace
