/*
 * Checks the start-up and shut-down path of RunningEngine using a stub EngineServices that fails
 * every server call and counts the calls. Each test configures an engine on a temporary program
 * folder, runs all or part of start-up, then shuts down. It then inspects what is left: pools,
 * handles, the mime detector, both databases, parked payloads and how many times the speech engine
 * was released. Several tests call shutDown twice, so the second call must find everything already
 * torn down and release nothing more.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "db/database.h"
#include "platform/cef_browser.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;

// Services that never reach a server and count what the engine asked of them.
class CountingServices : public EngineServices {
 public:
  // Answering false every time makes the engine treat the server as unreachable, and the count
  // shows how many clock tries start-up made.
  bool pingServer() override {
    ++pings;
    return false;
  }
  // Failing the fetch keeps start-up off the network; a test without a program folder expects this
  // never to be called.
  bool fetchModifiedUnits(const std::string&, std::vector<int>&, std::string&) override {
    ++unitRequests;
    return false;
  }
  // Counted so tests can check that the speech engine is released at most once, and only when
  // evalEngineStarted was set.
  void releaseEvalEngine() override { ++releases; }

  int pings = 0;
  int unitRequests = 0;
  int releases = 0;
};

// True when the engine holds nothing of a start: no pool, handle, detector or connection.
void ExpectNothingRunning(RunningEngine& engine, const std::string& png) {
  // Each probe succeeds only while something from a start is still held, so a null, false or empty
  // answer shows it was released.
  EXPECT_EQ(engine.acquireCurlHandle(), nullptr);
  EXPECT_EQ(engine.acquireDownloadCurlHandle(), nullptr);
  EXPECT_FALSE(engine.addEvalJob(
      "eval", nullptr, [](int) {}, 0, 0, "", ""));
  EXPECT_FALSE(engine.addCacheJob([](int) {}, 0, ""));
  // The test file is typed only while a mime detector is open, so after shut-down the answer must
  // be empty.
  EXPECT_EQ(engine.getMimeType(png), "");
  EXPECT_FALSE(engine.systemDatabase().isOpen());
  EXPECT_FALSE(engine.userDatabase().isOpen());
}

TEST(RunningEngineStartUpTest, ShutDownIsSafeAfterAnyStartAndWhenRepeated) {
  struct Case {
    const char* name;
    std::function<void(RunningEngine&, CountingServices&)> start;
  };
  // Each case stops start-up at a different point, so shut-down is tried on every partial state,
  // from nothing at all to a full start in a folder that does not exist.
  const std::vector<Case> cases = {
      {"never started", [](RunningEngine&, CountingServices&) {}},
      {"stopped before the worker pools",
       [](RunningEngine& engine, CountingServices&) {
         engine.createCurlPool();
         engine.openMimeDetector();
         engine.openSystemDatabase();
       }},
      {"worker pools without the general pool",
       [](RunningEngine& engine, CountingServices&) { engine.createWorkerPools(); }},
      {"full start", [](RunningEngine& engine,
                        CountingServices& services) { engine.startUp("token", services); }},
      {"full start in a missing program folder",
       [](RunningEngine& engine, CountingServices& services) {
         // Reconfiguring to a subfolder that was never created makes every folder step of startUp
         // run against a missing path.
         engine.configure(engine.getProgramFolder() + "/missing", "", "", "");
         engine.startUp("", services);
       }},
  };
  TempDir program;
  const std::string png =
      program.write("pic.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningEngine engine;
    engine.configure(program.path(), "http://127.0.0.1:9/", "", "");
    CountingServices services;
    c.start(engine, services);
    // A payload is parked before every shut-down, so each case also covers emptying the payload
    // store.
    engine.parkMessagePayload(u"payload");
    engine.shutDown();
    ExpectNothingRunning(engine, png);
    // The second shut-down must change nothing: the same probes still hold and releases stays 0.
    engine.shutDown();
    ExpectNothingRunning(engine, png);
    // No case sets evalEngineStarted, so shut-down must never ask the services to release the
    // speech engine.
    EXPECT_EQ(services.releases, 0);
  }
}

TEST(RunningEngineStartUpTest, ShutDownEmptiesTheParkedPayloads) {
  TempDir program;
  RunningEngine engine;
  engine.configure(program.path(), "", "", "");
  CountingServices services;
  engine.startUp("", services);
  const std::string uuid = engine.parkMessagePayload(u"recording");
  engine.shutDown();
  // The parked payload was dropped by shut-down, so taking its uuid answers an empty text.
  EXPECT_EQ(engine.takeMessagePayload(uuid), u"");
}

TEST(RunningEngineStartUpTest, TheSpeechEngineIsReleasedOnceAndOnlyWhenALoginStartedIt) {
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "started" : "not started");
    TempDir program;
    RunningEngine engine;
    engine.configure(program.path(), "", "", "");
    CountingServices services;
    engine.startUp("", services);
    // The flag is set directly, as a login does when it starts the speech engine.
    engine.evalEngineStarted = started;
    engine.shutDown();
    // The first shut-down clears the flag, so the second releases nothing more and the count stays
    // at 1.
    engine.shutDown();
    EXPECT_EQ(services.releases, started ? 1 : 0);
    EXPECT_FALSE(engine.evalEngineStarted);
  }
}

TEST(RunningEngineStartUpTest, StartUpKeepsTheTokenAndStartsOfflineAfterThreeFailedClockTries) {
  TempDir program;
  RunningEngine engine;
  engine.configure(program.path(), "", "", "");
  CountingServices services;
  engine.startUp("login-token", services);
  EXPECT_EQ(engine.getArgToken(), "login-token");
  // Every ping fails, so start-up stops after three tries and leaves the network marked offline.
  EXPECT_EQ(services.pings, 3);
  EXPECT_FALSE(engine.isNetOnLine());
  engine.shutDown();
}

TEST(RunningEngineStartUpTest, WithoutAProgramFolderNoFolderStepRuns) {
  RunningEngine engine;
  CountingServices services;
  // Without configure the program folder is empty, so folder steps such as the unit fetch are
  // skipped.
  engine.startUp("", services);
  // The other steps still run.
  EXPECT_EQ(services.pings, 3);
  EXPECT_EQ(services.unitRequests, 0);
  CURL* handle = engine.acquireCurlHandle();
  EXPECT_NE(handle, nullptr);
  // The general curl pool exists even without a folder: a handle is lent and taken back.
  EXPECT_TRUE(engine.releaseCurlHandle(handle));
  engine.shutDown();
}

}  // namespace
}  // namespace core
