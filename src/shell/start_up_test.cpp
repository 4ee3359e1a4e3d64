/*
 * Drives the test engine's startUp against a loopback server in a temporary program folder and
 * checks its effects. Temp is emptied, the clock ping is retried up to three times, unit packages
 * are scanned and changed units deleted, and worker groups and curl-handle pools get their sizes.
 * shutDown may run twice and releases the speech engine. TearDown shuts down after every test, and
 * requestsFor lets a test tell how often start-up asked the server for each action.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "db/database.h"
#include "platform/cef_browser.h"
#include "shell/program_services.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/job_gate.h"
#include "tests/support/web_api_fixture.h"

namespace shell {
namespace {

using testsupport::JobGate;
using testsupport::Reply;

// Start-up of a test engine in a temporary program folder against the loopback server.
class StartUpTest : public testsupport::WebApiFixture {
 protected:
  // Runs after every test, including one that already shut the engine down; that repeated call is
  // exercised in ShutDownAfterAStartAndAgain.
  void TearDown() override { engine_.shutDown(); }

  void startUp() { engine_.startUp("", services_); }

  // The number of requests the server received for "index.do?action=<action>".
  int requestsFor(const std::string& action) const {
    int count = 0;
    for (const testsupport::RecordedRequest& request : server_.requests()) {
      // Matches on the path and the action value only; other query values do not matter.
      if (request.path == "/index.do" && request.queryValue("action") == action) ++count;
    }
    return count;
  }

  // Base classes are built before members, so engine_ exists when services_ takes it.
  ProgramServices services_{engine_};
};

TEST_F(StartUpTest, TempIsEmptied) {
  // A loose file and a nested folder: both must go while temp itself remains.
  programFolder_.write("temp/old.wav", "x");
  programFolder_.write("temp/job/part.zip", "x");
  startUp();
  EXPECT_TRUE(core::IsDirectory(programFolder_.file("temp")));
  EXPECT_TRUE(core::ListFolder(programFolder_.file("temp")).empty());
}

// How the server answers the clock request, and what start-up makes of it.
struct ClockCase {
  const char* name;
  std::function<void(testsupport::TestServer&)> route;  // empty: the connection is refused
  int tries;
  bool online;
  std::optional<long long> serverMillis;  // the clock the reply sets, if any
};

// Names the case in gtest's output instead of dumping its bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class StartUpClockTest : public StartUpTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(StartUpClockTest, TriesUntilTheFirstAcceptedReplyAndAtMostThreeTimes) {
  const ClockCase& c = GetParam();
  // Without a route the engine is pointed at a refused address, so the server records no ping at
  // all and tries is 0.
  if (c.route) {
    c.route(server_);
  } else {
    engine_.configure(programFolder_.path(), server_.refusedBaseUrl(), secondBaseUrl(), "1.0.0");
  }
  const int64_t before = std::time(nullptr);
  startUp();
  const int64_t serverTime = engine_.getServerTime();
  const int64_t elapsed = std::time(nullptr) - before;

  EXPECT_EQ(requestsFor("ping"), c.tries);
  EXPECT_EQ(engine_.isNetOnLine(), c.online);
  // Offline, or online without a clock in the reply, the server clock is the local clock.
  const int64_t expected = c.serverMillis ? *c.serverMillis / 1000 : before;
  // Integer division drops the milliseconds: 1500000000123 gives 1500000000 seconds. The upper
  // bound allows for the seconds that pass during startUp.
  EXPECT_GE(serverTime, expected);
  EXPECT_LE(serverTime, expected + elapsed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpClockTest,
    ::testing::Values(
        ClockCase{"AcceptedWithClock",
                  [](testsupport::TestServer& server) { server.routePing(1500000000123LL); }, 1,
                  true, 1500000000123LL},
        ClockCase{"AcceptedWithoutClock",
                  [](testsupport::TestServer& server) { server.routePing(); }, 1, true,
                  std::nullopt},
        ClockCase{"WrongDigest",
                  [](testsupport::TestServer& server) {
                    // A reply start-up does not accept, so every try is used and start-up stays
                    // offline.
                    server.route("GET", "/index.do?action=ping",
                                 Reply::text("0123456789abcdef0123456789abcdef@1500000000123"));
                  },
                  3, false, std::nullopt},
        ClockCase{"NotFound", [](testsupport::TestServer&) {}, 3, false, std::nullopt},
        ClockCase{"Refused", nullptr, 0, false, std::nullopt}),
    testsupport::CaseName<ClockCase>);

// An answering route is installed, yet with no unit folder start-up creates it and never asks for
// changes, and the package map stays empty.
TEST_F(StartUpTest, WithoutTheUnitFolderItIsCreatedAndNoChangesAreAskedFor) {
  server_.route("GET", "/index.do?action=modifyUnitList",
                Reply::json(R"({"result":true,"timestamp":"20240101000000","updateList":[]})"));
  startUp();
  EXPECT_TRUE(core::IsDirectory(programFolder_.file("unit_zip_dl")));
  EXPECT_EQ(requestsFor("modifyUnitList"), 0);
  EXPECT_TRUE(engine_.readUnitPackages([](const core::UnitPackageMap& m) { return m.empty(); }));
}

// Only the packages the test expects are entered, each with progress 100. Folder 1/13 holds only
// list.xml and is left out, and 18/4 is expected absent although it has the __ovt__ marker. Folder
// 012 becomes key 1:12, while the entry keeps the folder's own name.
TEST_F(StartUpTest, CompleteUnitPackagesAreEnteredReady) {
  programFolder_.write("unit_zip_dl/1/012/__ovt__", "");
  programFolder_.write("unit_zip_dl/1/13/list.xml", "unfinished");
  programFolder_.write("unit_zip_dl/18/4/__ovt__", "");
  programFolder_.write("unit_zip_dl/93/5/__ovt__", "");
  startUp();
  const std::vector<std::string> folders =
      engine_.readUnitPackages([](const core::UnitPackageMap& packages) {
        std::vector<std::string> found;
        for (const auto& [key, entry] : packages) {
          found.push_back(std::to_string(key.first) + ":" + std::to_string(key.second) + " " +
                          entry.folder + " " + std::to_string(entry.progress));
        }
        return found;
      });
  const std::string root = programFolder_.file("unit_zip_dl");
  EXPECT_EQ(folders, (std::vector<std::string>{"1:12 " + root + "/1/012 100",
                                               "93:5 " + root + "/93/5 100"}));
  EXPECT_TRUE(engine_.isUnitZipFileReady(1, 12));
  EXPECT_FALSE(engine_.isUnitZipFileReady(1, 13));
}

// A reply to the changed-units request and what it may change.
struct ChangedUnitsCase {
  const char* name;
  int status;
  std::string body;  // empty: no route, the server answers 404
  bool deletes;      // 2/7 and 17/9 are deleted
  const char* storedStamp;
};

void PrintTo(const ChangedUnitsCase& c, std::ostream* os) { *os << c.name; }

constexpr char kOldStamp[] = "20230101000000";

class StartUpChangedUnitsTest : public StartUpTest,
                                public ::testing::WithParamInterface<ChangedUnitsCase> {};

TEST_P(StartUpChangedUnitsTest, AnAcceptedReplyDeletesTheFirstFolderOfEachChangedUnit) {
  const ChangedUnitsCase& c = GetParam();
  // Each gets the __ovt__ marker so that the scan after start-up would enter it as ready.
  const char* installed[] = {"2/7", "5/7", "17/9", "91/9", "3/8"};
  for (const char* unit : installed) {
    programFolder_.write(std::string("unit_zip_dl/") + unit + "/__ovt__", "");
  }
  // The stored stamp is what the request must send and what every unaccepted reply must leave in
  // place.
  engine_.setZipLogTimeStamp(kOldStamp);
  if (!c.body.empty()) {
    server_.route("GET", "/index.do?action=modifyUnitList", Reply::json(c.body, c.status));
  }
  startUp();

  // Unlike the test without a unit folder, an existing folder makes start-up ask exactly once.
  ASSERT_EQ(requestsFor("modifyUnitList"), 1);
  EXPECT_EQ(server_.lastRequest().queryValue("timestamp"), kOldStamp);
  // Only the first type folder from 0 to 17 goes; 91 to 93 are never searched.
  EXPECT_EQ(core::IsDirectory(programFolder_.file("unit_zip_dl/2/7")), !c.deletes);
  EXPECT_EQ(core::IsDirectory(programFolder_.file("unit_zip_dl/17/9")), !c.deletes);
  EXPECT_TRUE(core::IsDirectory(programFolder_.file("unit_zip_dl/5/7")));
  EXPECT_TRUE(core::IsDirectory(programFolder_.file("unit_zip_dl/91/9")));
  EXPECT_TRUE(core::IsDirectory(programFolder_.file("unit_zip_dl/3/8")));
  // The scan comes after the deletions.
  EXPECT_EQ(engine_.isUnitZipFileReady(2, 7), !c.deletes);
  EXPECT_TRUE(engine_.isUnitZipFileReady(5, 7));
  // Only an accepted reply with a non-empty stamp replaces the stored one; an empty or missing
  // stamp, a false result, a 500 or a 404 keeps kOldStamp.
  EXPECT_EQ(engine_.getZipLogTimeStamp(), c.storedStamp);
}

// Changed ids: 7 is installed under types 2 and 5, 9 under 17 and 91; 0 and -3 name no unit.
const std::string kChangedList =
    R"("updateList":[{"unitId":7},{"unitId":0},{"unitId":-3},{"unitId":9}]})";

// Only the three accepted replies delete; a false result, a 500 with a non-JSON body and a missing
// route delete nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpChangedUnitsTest,
    ::testing::Values(
        ChangedUnitsCase{"AcceptedWithStamp", 200,
                         R"({"result":true,"timestamp":"20240102030405",)" + kChangedList, true,
                         "20240102030405"},
        ChangedUnitsCase{"AcceptedWithEmptyStamp", 200,
                         R"({"result":true,"timestamp":"",)" + kChangedList, true, kOldStamp},
        ChangedUnitsCase{"AcceptedWithoutStamp", 200, R"({"result":true,)" + kChangedList, true,
                         kOldStamp},
        ChangedUnitsCase{"Refused", 200,
                         R"({"result":false,"timestamp":"20240102030405",)" + kChangedList, false,
                         kOldStamp},
        ChangedUnitsCase{"ServerError", 500, "oops", false, kOldStamp},
        ChangedUnitsCase{"NoAnswer", 404, "", false, kOldStamp}),
    testsupport::CaseName<ChangedUnitsCase>);

// A worker group's sizes as start-up makes them, tested through the engine's own operations.
struct PoolCase {
  const char* name;
  std::function<bool(core::RunningEngine&, core::JobFunction)> add;  // empty: no worker pool
  // Jobs that run at once, one per worker thread.
  int threads;
  // Jobs that may wait behind the running ones before an add is refused.
  int queue;
  std::function<CURL*(core::RunningEngine&)> acquire;  // empty: no curl-handle pool
  int handles;
};

TEST_F(StartUpTest, TheWorkerGroupsAndHandlePoolsHaveTheirSizes) {
  // The general pool has handles but no job group; the evaluation group has jobs but no handle
  // pool.
  const std::vector<PoolCase> cases = {
      {"general", nullptr, 0, 0, [](core::RunningEngine& e) { return e.acquireCurlHandle(); }, 4},
      {"upload",
       [](core::RunningEngine& e, core::JobFunction job) {
         return e.addUploadJob("up", nullptr, std::move(job), 0, "", "", 0);
       },
       2, 20, [](core::RunningEngine& e) { return e.acquireUploadCurlHandle(); }, 2},
      {"download",
       [](core::RunningEngine& e, core::JobFunction job) {
         return e.addDownloadJob("down", nullptr, std::move(job), 0, 0, "", "");
       },
       20, 100, [](core::RunningEngine& e) { return e.acquireDownloadCurlHandle(); }, 20},
      {"evaluation",
       [](core::RunningEngine& e, core::JobFunction job) {
         return e.addEvalJob("eval", nullptr, std::move(job), 0, 0, "", "");
       },
       2, 20, nullptr, 0},
      {"cache",
       [](core::RunningEngine& e, core::JobFunction job) {
         return e.addCacheJob(std::move(job), 0, "");
       },
       20, 100, [](core::RunningEngine& e) { return e.acquireCacheCurlHandle(); }, 20},
  };
  startUp();
  for (const PoolCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.add) {
      JobGate gate;
      // Each job blocks at the gate, so a worker that takes one stays busy until open().
      core::JobFunction hold = [&gate](int) { gate.pass(); };
      for (int i = 0; i < c.threads; ++i) ASSERT_TRUE(c.add(engine_, hold));
      gate.waitEntered(c.threads);  // every worker holds a job
      // For the upload group, 2 running and 20 queued adds succeed and the 23rd is refused.
      for (int i = 0; i < c.queue; ++i) ASSERT_TRUE(c.add(engine_, hold)) << i;
      EXPECT_FALSE(c.add(engine_, hold));  // the queue is full
      // Queued jobs have not started: only the workers' jobs entered the gate.
      EXPECT_EQ(gate.entered(), c.threads);
      gate.open();
      // The group's queued jobs run before the gate goes out of scope.
      engine_.shutDown();
      // A fresh start restores the groups and pools for the next case.
      startUp();
    }
    if (c.acquire) {
      // Trying one handle beyond the size shows that the pool stops exactly there: with 4, a fifth
      // acquire must give nullptr.
      int handles = 0;
      while (handles <= c.handles && c.acquire(engine_) != nullptr) ++handles;
      EXPECT_EQ(handles, c.handles);
    }
  }
}

// After a full start with a ping clock and a ready unit, a second shutDown must be harmless.
// Afterwards no curl handle is handed out, the system database is closed and download jobs are
// refused.
TEST_F(StartUpTest, ShutDownAfterAStartAndAgain) {
  server_.routePing(1500000000123LL);
  programFolder_.write("unit_zip_dl/1/12/__ovt__", "");
  startUp();
  ASSERT_TRUE(engine_.isNetOnLine());
  ASSERT_TRUE(engine_.openSystemDatabase().isOpen());
  engine_.shutDown();
  engine_.shutDown();
  EXPECT_EQ(engine_.acquireCurlHandle(), nullptr);
  EXPECT_FALSE(engine_.systemDatabase().isOpen());
  EXPECT_FALSE(engine_.addDownloadJob(
      "down", nullptr, [](int) {}, 0, 0, "", ""));
}

// The speech engine a login started goes with the shutdown, so that a new start loads afresh.
TEST_F(StartUpTest, ShutDownReleasesTheSpeechEngine) {
  const std::string model = programFolder_.file("qvdhmms.dll");
  ASSERT_TRUE(speech::WriteToneModel(model));
  // Released first so that an engine left by another test does not decide the result.
  speech::EvalEngineRelease();
  ASSERT_EQ(speech::EvalEngineInit(model, ""), 0);
  startUp();
  // Marks the speech engine as started, as a login would, so that shutDown releases it.
  engine_.evalEngineStarted = true;
  engine_.shutDown();
  // Expected to succeed again after shutDown; the final release leaves no engine for later tests.
  EXPECT_EQ(speech::EvalEngineInit(model, ""), 0);
  speech::EvalEngineRelease();
}

}  // namespace
}  // namespace shell
