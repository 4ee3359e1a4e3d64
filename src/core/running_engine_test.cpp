/*
 * Unit tests for RunningEngine: session and user texts, two tokens that exclude each other,
 * keyword and module maps, and the server clock. They also cover parked message payloads, unit
 * contents and packages, the per-user database, the curl and worker pools with their four job
 * tables, mime detection and MP3 decoding. Each test builds its own engine, so state is shared
 * only through files in a TempDir. The last group runs readers and writers on several threads
 * against one engine, checking that every value read belongs to one whole state, never a mix of
 * two.
 */
#include "core/running_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_session.h"
#include "core/engine_units.h"
#include "core/engine_user_maps.h"
#include "core/files.h"
#include "core/jobs.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/transaction.h"
#include "platform/cef_browser.h"
#include "platform/engine_test_controls.h"
#include "platform/uuid.h"
#include "tests/support/job_gate.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::JobGate;
using testsupport::TempDir;

// The one column of the table "who" that the user's file records its user id in.
const sql::Field kWho[] = {sql::Field("id", sql::FieldType::kInteger),
                           sql::Field(sql::FieldUse::kEnd)};

// Records the user id in the user's database, through the handle the engine answered.
void MarkUser(const UserDatabase& db) {
  // One text, so that readers on other threads never find the table without its row.
  sql::RecordSet(db.getHandle())
      .query(
          "CREATE TABLE IF NOT EXISTS who (id INTEGER); DELETE FROM who; INSERT INTO who VALUES (" +
          std::to_string(db.userId()) + ")");
}

// The unset values are -1 for the session key, user id and order type, an empty string for every
// text, and mask 0 for an unknown module.
TEST(RunningEngineTest, BeforeLoginTheSessionIsEmpty) {
  RunningEngine engine;
  EXPECT_EQ(engine.getSessionKey(), -1);
  EXPECT_EQ(engine.getCurUserId(), -1);
  EXPECT_EQ(engine.getCurUserOrderType(), -1);
  EXPECT_EQ(engine.getCurUserGradeName(), "");
  EXPECT_EQ(engine.getCurUserName(), "");
  EXPECT_EQ(engine.getCurUserArea(), "");
  EXPECT_EQ(engine.getCurUserCityId(), "");
  EXPECT_EQ(engine.getCurUserMsg(), "");
  EXPECT_EQ(engine.getArgToken(), "");
  EXPECT_EQ(engine.getZorqToken(), "");
  EXPECT_FALSE(engine.isNetOnLine());
  EXPECT_FALSE(engine.hasNewVersion());
  EXPECT_FALSE(engine.loggedIn.load());
  EXPECT_FALSE(engine.evalEngineStarted.load());
  EXPECT_EQ(engine.getUserModuleMaskByMId("M_04"), 0);
  EXPECT_FALSE(engine.userDatabase().isOpen());
  EXPECT_FALSE(engine.systemDatabase().isOpen());
}

TEST(RunningEngineTest, UserTextsAreKeptApart) {
  RunningEngine engine;
  engine.setCurUserGradeName("grade");
  engine.setCurUserName("name");
  engine.setCurUserArea("area");
  engine.setCurUserCityId("city");
  engine.setCurUserMsg("msg");
  engine.setCurUserOrderType(3);
  // 1 << 40 is 1099511627776, which does not fit in 32 bits, so the session key must be kept as a
  // full 64-bit value.
  engine.setSessionKey(int64_t{1} << 40);
  EXPECT_EQ(engine.getCurUserGradeName(), "grade");
  EXPECT_EQ(engine.getCurUserName(), "name");
  EXPECT_EQ(engine.getCurUserArea(), "area");
  EXPECT_EQ(engine.getCurUserCityId(), "city");
  EXPECT_EQ(engine.getCurUserMsg(), "msg");
  EXPECT_EQ(engine.getCurUserOrderType(), 3);
  EXPECT_EQ(engine.getSessionKey(), int64_t{1} << 40);
}

// Setting one token empties the other, while clearing one leaves the other as it was.
TEST(RunningEngineTest, SettingOneTokenEmptiesTheOther) {
  struct Case {
    const char* steps;  // a: setArgToken, z: setZorqToken, A: clearArgToken, Z: clearZorqToken
    const char* argToken;
    const char* zorqToken;
  };
  // For example "za" sets zorq and then arg, leaving only arg; "aZ" clears a zorq token that was
  // already empty, so arg survives.
  const std::vector<Case> cases = {
      {"a", "arg", ""}, {"z", "", "zorq"}, {"za", "arg", ""}, {"az", "", "zorq"},
      {"aA", "", ""},   {"zZ", "", ""},    {"aZ", "arg", ""}, {"zA", "", "zorq"},
  };
  for (const Case& c : cases) {
    RunningEngine engine;
    for (const char* step = c.steps; *step != '\0'; ++step) {
      switch (*step) {
        case 'a':
          engine.setArgToken("arg");
          break;
        case 'z':
          engine.setZorqToken("zorq");
          break;
        case 'A':
          engine.clearArgToken();
          break;
        case 'Z':
          engine.clearZorqToken();
          break;
      }
    }
    EXPECT_EQ(engine.getArgToken(), c.argToken) << c.steps;
    EXPECT_EQ(engine.getZorqToken(), c.zorqToken) << c.steps;
  }
}

TEST(RunningEngineTest, ResourceBaseUrlIsTheServerUrlUntilTheStorageAccountNamesOne) {
  RunningEngine engine;
  // The second configure argument is the server URL; the third is what getApiUrl answers.
  engine.configure("/opt/prog", "http://server/api/", "http://server/ovt/", "v1.1");
  EXPECT_EQ(engine.getResourceBaseUrl(), "http://server/api/");
  // An empty resource URL still counts as unnamed, so the server URL is still answered.
  engine.setOssInfo("id", "secret", "bucket", "");
  EXPECT_EQ(engine.getResourceBaseUrl(), "http://server/api/");
  engine.setOssInfo("id", "secret", "bucket", "http://res.example/");
  EXPECT_EQ(engine.getResourceBaseUrl(), "http://res.example/");

  const OssInfo oss = engine.getOssInfo();
  EXPECT_EQ(oss.accessKeyId, "id");
  EXPECT_EQ(oss.accessKeySecret, "secret");
  EXPECT_EQ(oss.bucket, "bucket");
  EXPECT_EQ(oss.resourceBaseUrl, "http://res.example/");
  EXPECT_EQ(engine.getProgramFolder(), "/opt/prog");
  EXPECT_EQ(engine.getApiUrl(), "http://server/ovt/");
  EXPECT_EQ(engine.getClientVersion(), "v1.1");
  EXPECT_FALSE(engine.getRefererUrl().empty());
}

TEST(RunningEngineTest, UpdateInformation) {
  RunningEngine engine;
  engine.setUpdateInfo(true, "1.2", "fixes");
  EXPECT_TRUE(engine.hasNewVersion());
  const UpdateInfo info = engine.getUpdateInfo();
  EXPECT_EQ(info.versionNo, "1.2");
  EXPECT_EQ(info.remark, "fixes");
  // A false flag makes hasNewVersion false, whatever version text comes with it.
  engine.setUpdateInfo(false, "2.0", "forced");
  EXPECT_FALSE(engine.hasNewVersion());
}

// Builds a non-default entry; wv and wc are fixed, so only pv and the formula tell entries apart
// in these tests.
KeyWordEntry Entry(float pv, const std::string& formula) {
  KeyWordEntry entry;
  entry.pvValue = pv;
  entry.wvValue = 0.5f;
  entry.wcValue = 0.25f;
  entry.formula = formula;
  return entry;
}

TEST(RunningEngineTest, KeywordLookupByWordTrimsAndIgnoresAsciiCase) {
  RunningEngine engine;
  std::string stored = " \tHello\r\n";
  // addWordKeyWord trims the caller's string in place before storing it.
  engine.addWordKeyWord(stored, Entry(1.0f, "x*2"));
  EXPECT_EQ(stored, "Hello");                  // the caller's text is left trimmed
  std::string multiByte = "\xC4\xE3\xBA\xC3";  // a GBK word: bytes above 0x7F stay as they are
  engine.addWordKeyWord(multiByte, Entry(2.0f, "gbk"));

  struct Case {
    std::string word;
    std::string trimmed;
    std::string formula;  // empty: the default entry
  };
  // Lookups trim whitespace, including a vertical tab, from both ends, keep inner spaces and fold
  // ASCII case; a blank or empty word finds the default entry.
  const std::vector<Case> cases = {
      {"  HeLLo ", "HeLLo", "x*2"},
      {"hello", "hello", "x*2"},
      {"HELLO\v", "HELLO", "x*2"},
      {"hell o", "hell o", ""},
      {"   ", "", ""},
      {"", "", ""},
      {"\xC4\xE3\xBA\xC3", "\xC4\xE3\xBA\xC3", "gbk"},
      {"\xE4\xE3\xBA\xC3", "\xE4\xE3\xBA\xC3", ""},
  };
  for (const Case& c : cases) {
    std::string word = c.word;
    // getWordKeyWord trims its argument in place too, which the next check confirms.
    const KeyWordEntry found = engine.getWordKeyWord(word);
    EXPECT_EQ(word, c.trimmed);
    EXPECT_EQ(found.formula, c.formula) << "[" << c.word << "]";
    EXPECT_EQ(IsDefaultKeyWordEntry(found), c.formula.empty()) << "[" << c.word << "]";
  }
}

TEST(RunningEngineTest, KeywordMapsKeepTheLaterEntryAndIgnoreBlankWordsAndNonPositiveIds) {
  RunningEngine engine;
  std::string word = "apple";
  engine.addWordKeyWord(word, Entry(1.0f, "first"));
  // "APPLE " trims and folds to the same key as "apple", so this add replaces the first entry.
  word = "APPLE ";
  engine.addWordKeyWord(word, Entry(2.0f, "second"));
  std::string blank = "   ";
  engine.addWordKeyWord(blank, Entry(3.0f, "blank"));
  // Ids 0 and -5 are ignored on add, so they later read back as the default entry.
  for (int kid : {0, -5}) engine.addIdKeyWord(kid, Entry(4.0f, "nonpositive"));
  engine.addIdKeyWord(17, Entry(5.0f, "first"));
  engine.addIdKeyWord(17, Entry(6.0f, "second"));

  word = "apple";
  EXPECT_EQ(engine.getWordKeyWord(word).pvValue, 2.0f);
  EXPECT_EQ(engine.getWordKeyWord(word).formula, "second");
  blank = "";
  EXPECT_TRUE(IsDefaultKeyWordEntry(engine.getWordKeyWord(blank)));
  EXPECT_EQ(engine.getIdKeyWord(17).pvValue, 6.0f);
  EXPECT_EQ(engine.getIdKeyWord(17).formula, "second");
  // The default entry is pv 0, wv 0, wc -1 and an empty formula; the unknown id 18 answers it as
  // well.
  for (int id : {0, -5, 18}) {
    const KeyWordEntry entry = engine.getIdKeyWord(id);
    EXPECT_TRUE(IsDefaultKeyWordEntry(entry)) << id;
    EXPECT_EQ(entry.pvValue, 0.0f);
    EXPECT_EQ(entry.wvValue, 0.0f);
    EXPECT_EQ(entry.wcValue, -1.0f);
    EXPECT_EQ(entry.formula, "");
  }

  // clearKeyWords empties both the word map and the id map.
  engine.clearKeyWords();
  word = "apple";
  EXPECT_TRUE(IsDefaultKeyWordEntry(engine.getWordKeyWord(word)));
  EXPECT_TRUE(IsDefaultKeyWordEntry(engine.getIdKeyWord(17)));
}

TEST(RunningEngineTest, IsDefaultKeyWordEntryComparesEveryField) {
  struct Case {
    const char* name;
    KeyWordEntry entry;
    bool isDefault;
  };
  const std::vector<Case> cases = {
      {"default", KeyWordEntry{}, true},
      {"pv", KeyWordEntry{0.5f, 0.0f, -1.0f, ""}, false},
      {"wv", KeyWordEntry{0.0f, 0.5f, -1.0f, ""}, false},
      {"wc", KeyWordEntry{0.0f, 0.0f, 0.0f, ""}, false},
      {"formula", KeyWordEntry{0.0f, 0.0f, -1.0f, "x"}, false},
  };
  // Each case changes a single field away from the default, so IsDefaultKeyWordEntry must compare
  // all four fields.
  for (const Case& c : cases) EXPECT_EQ(IsDefaultKeyWordEntry(c.entry), c.isDefault) << c.name;
}

TEST(RunningEngineTest, ModuleListKeepsPairsOnlyAndTheFirstValueOfAKey) {
  RunningEngine engine;
  // The map holds OLD before the next call, which replaces the whole map rather than merging into
  // it.
  engine.setUserModuleList({"OLD@9"});
  // Each text is split on '@' and empty pieces are dropped. "@M_06@12" leaves M_06 and 12, stored
  // as M_06=12, while "M_08@5x" keeps its leading digits and reads 5.
  EXPECT_TRUE(engine.setUserModuleList(
      {"M_04@3", "x", "a@b@c", "M_05@zz", "M_04@8", "@M_06@12", "M_07@-2", "M_08@5x", ""}));
  struct Case {
    const char* key;
    int value;
  };
  const std::vector<Case> cases = {
      {"M_04", 3},                             // the first entry of a key wins
      {"x", 0},     {"a", 0},    {"M_05", 0},  // not a number: stored as 0
      {"M_06", 12},                            // empty pieces are dropped before counting
      {"M_07", -2}, {"M_08", 5}, {"m_04", 0},  // keys compare case-sensitively
      {"OLD", 0},                              // the list replaces the map
  };
  for (const Case& c : cases) EXPECT_EQ(engine.getUserModuleMaskByMId(c.key), c.value) << c.key;

  engine.clearUserModules();
  EXPECT_EQ(engine.getUserModuleMaskByMId("M_04"), 0);
}

// getServerTime answers the local clock until a positive value is learned, then that value plus
// the local seconds passed since.
TEST(RunningEngineTest, ServerClockIsLearnedOnceFromThePositiveValue) {
  RunningEngine engine;
  int64_t before = std::time(nullptr);
  int64_t clock = engine.getServerTime();
  int64_t after = std::time(nullptr);
  EXPECT_GE(clock, before);  // no value learned: the local clock
  EXPECT_LE(clock, after);

  // Zero and negative values are ignored, so the clock is still the local one.
  engine.setServerTime(0);
  engine.setServerTime(-1000);
  before = std::time(nullptr);
  clock = engine.getServerTime();
  after = std::time(nullptr);
  EXPECT_GE(clock, before);
  EXPECT_LE(clock, after);

  before = std::time(nullptr);
  engine.setServerTime(1000);
  engine.setServerTime(5000000);  // only the first positive value is kept
  // A negative value after a learned one changes nothing either.
  engine.setServerTime(-1);
  clock = engine.getServerTime();
  after = std::time(nullptr);
  // server time = 1000 + the local seconds passed since it was learned
  EXPECT_GE(clock, 1000);
  EXPECT_LE(clock, 1000 + (after - before));
}

// Serials start at 1 and grow by one per call.
TEST(RunningEngineTest, RequestSerialsCountFromOne) {
  RunningEngine engine;
  EXPECT_EQ(engine.nextRequestSerial(), 1);
  EXPECT_EQ(engine.nextRequestSerial(), 2);
  EXPECT_EQ(engine.nextRequestSerial(), 3);
}

TEST(RunningEngineTest, PayloadsAreParkedUnderNewUuidsAndTakenOnce) {
  RunningEngine engine;
  std::set<std::string> uuids;
  // There are 200 parks but only ten distinct payload texts, so 200 different uuids show the key
  // never depends on the text.
  for (int i = 0; i < 200; ++i) {
    const std::string uuid =
        engine.parkMessagePayload(u"payload " + std::u16string(1, u'0' + i % 10));
    EXPECT_TRUE(platform::IsUuidText(uuid)) << uuid;
    uuids.insert(uuid);
  }
  EXPECT_EQ(uuids.size(), 200u);

  const std::string uuid = engine.parkMessagePayload(u"UklGRg==\u4e2d");
  EXPECT_EQ(engine.takeMessagePayload(uuid), u"UklGRg==\u4e2d");
  // Taking removes the payload, so a second take of the same uuid answers empty, as does a key
  // that was never parked.
  EXPECT_EQ(engine.takeMessagePayload(uuid), u"");
  EXPECT_EQ(engine.takeMessagePayload("not-parked"), u"");
  // An empty payload still gets a real uuid, and taking it answers empty, the same as a miss.
  const std::string empty = engine.parkMessagePayload(u"");
  EXPECT_TRUE(platform::IsUuidText(empty));
  EXPECT_EQ(engine.takeMessagePayload(empty), u"");
}

TEST(RunningEngineTest, PageCacheMarks) {
  RunningEngine engine;
  EXPECT_FALSE(engine.isPageCached("http://a/page.html"));
  engine.markPageCached("http://a/page.html");
  // Marking twice is harmless; lookups match the exact URL, case-sensitively, and an empty URL is
  // never cached.
  engine.markPageCached("http://a/page.html");
  EXPECT_TRUE(engine.isPageCached("http://a/page.html"));
  EXPECT_FALSE(engine.isPageCached("http://a/PAGE.html"));
  EXPECT_FALSE(engine.isPageCached(""));
}

TEST(RunningEngineTest, UnitContentsAreKeyedByIdThenTypeAndReplacedWhole) {
  RunningEngine engine;
  std::string name = "untouched";
  std::string content = "untouched";
  // A miss returns false and leaves name and content as they were.
  EXPECT_FALSE(engine.getUnitInfo(12, 3, name, content));

  UnitContentMap contents;
  // UnitKey{12, 3} and UnitKey{3, 12} are distinct keys, so the order of the two numbers matters.
  contents[UnitKey{12, 3}] = UnitInfo{12, 3, "Unit 12", "content 12", "u12.zip"};
  contents[UnitKey{3, 12}] = UnitInfo{3, 12, "Unit 3", "content 3", "u3.zip"};
  engine.setUnitContents(contents);
  EXPECT_TRUE(engine.getUnitInfo(12, 3, name, content));
  EXPECT_EQ(name, "Unit 12");
  EXPECT_EQ(content, "content 12");
  EXPECT_TRUE(engine.getUnitInfo(3, 12, name, content));
  EXPECT_EQ(name, "Unit 3");

  // setUnitContents replaces the whole map, so an empty map drops both units.
  engine.setUnitContents({});
  name = content = "untouched";
  EXPECT_FALSE(engine.getUnitInfo(12, 3, name, content));
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(content, "untouched");
}

TEST(RunningEngineTest, UnitZipFileIsReadyOnlyForAReadyEntry) {
  RunningEngine engine;
  // changeUnitPackages gives the callback the map to edit in place; readUnitPackages gives it
  // read-only access and returns the callback's result.
  engine.changeUnitPackages([](UnitPackageMap& map) {
    // Both keys have type 1, with ids 12 and 13; the boolean field decides whether
    // isUnitZipFileReady answers true.
    map[UnitKey{1, 12}] = UzfDownloadEntry{1, 12, "/p/unit_zip_dl/1/012", true, 100};
    map[UnitKey{1, 13}] = UzfDownloadEntry{1, 13, "/p/unit_zip_dl/1/13", false, 40};
  });
  EXPECT_TRUE(engine.isUnitZipFileReady(1, 12));
  EXPECT_FALSE(engine.isUnitZipFileReady(1, 13));  // still downloading
  EXPECT_FALSE(engine.isUnitZipFileReady(12, 1));  // (type, id) order
  EXPECT_FALSE(engine.isUnitZipFileReady(2, 12));
  EXPECT_EQ(engine.readUnitPackages([](const UnitPackageMap& map) { return map.size(); }), 2u);
}

TEST(RunningEngineTest, SwitchUserClosesTheUserDatabaseAndEmptiesTheUserMaps) {
  TempDir dir;
  RunningEngine engine;
  engine.configure(dir.path(), "", "", "");
  // switchUser only sets the current id; the file <id>.db in the program folder is opened by
  // openUserDatabase.
  engine.switchUser(7);
  EXPECT_EQ(engine.getCurUserId(), 7);
  const UserDatabase old = engine.openUserDatabase();
  ASSERT_TRUE(old.isOpen());
  EXPECT_EQ(old.userId(), 7);
  EXPECT_TRUE(PathExists(dir.file("7.db")));
  // Writes 7 into the file, so later reads can tell which user's file a handle reaches.
  MarkUser(old);

  std::string word = "word";
  engine.addWordKeyWord(word, Entry(1.0f, "f"));
  engine.addIdKeyWord(3, Entry(1.0f, "f"));
  engine.setUserModuleList({"M_04@1"});

  engine.switchUser(7);  // the same id: closed and emptied all the same
  EXPECT_EQ(engine.getCurUserId(), 7);
  EXPECT_FALSE(engine.userDatabase().isOpen());
  EXPECT_TRUE(IsDefaultKeyWordEntry(engine.getWordKeyWord(word)));
  EXPECT_TRUE(IsDefaultKeyWordEntry(engine.getIdKeyWord(3)));
  EXPECT_EQ(engine.getUserModuleMaskByMId("M_04"), 0);

  // A reader that kept a handle of the closed connection gets an error, not the connection.
  sql::RecordSet stale(old.getHandle());
  EXPECT_THROW(stale.query("SELECT id FROM who"), sql::Exception);

  engine.switchUser(8);
  const UserDatabase next = engine.openUserDatabase();
  MarkUser(next);
  // Reading through the new handle finds 8, the id MarkUser wrote into 8.db.
  sql::RecordSet current(next.getHandle(), kWho);
  current.query("SELECT id FROM who");
  ASSERT_NE(current.firstValue(), nullptr);
  EXPECT_EQ(current.firstValue()->asInteger(), 8);
  // Reopening the database for another user must not revive the old handle; it still throws
  // instead of reaching 8.db.
  sql::RecordSet staleAfterReopen(old.getHandle());
  EXPECT_THROW(staleAfterReopen.query("SELECT id FROM who"), sql::Exception);
}

// --- Pools and job tables

// A browser for job records, to see that records take and release their reference.
CefRefPtr<CefBrowser> NewBrowser() { return platform::CreateBrowserForTesting(nullptr); }

TEST(RunningEngineTest, WithoutPoolsJobsAreRefusedAndLeaveNoRecord) {
  RunningEngine engine;
  CefRefPtr<CefBrowser> browser = NewBrowser();
  // The count is saved so the test can show that refused jobs took no browser reference.
  const int references = browser->GetRefCt();
  JobFunction job = [](int) {};
  EXPECT_FALSE(engine.addUploadJob("JsExt.WavUpload#1", browser, job, 1, "u", "f", 2));
  EXPECT_FALSE(engine.addDownloadJob("JsExt.UzfDownload", browser, job, 1, 2, "a", "b"));
  EXPECT_FALSE(engine.addEvalJob("JsExt.SpeechEvalPartAbc", browser, job, 1, 2, "a", "b"));
  EXPECT_FALSE(engine.addCacheJob(job, 1, "http://x/"));
  // Ids 1 to 4 are the ones the four refused adds used up, and none of them left a record.
  for (int id = 1; id <= 4; ++id) {
    EXPECT_EQ(engine.getUploadJob(id), nullptr);
    EXPECT_EQ(engine.getDownloadJob(id), nullptr);
    EXPECT_EQ(engine.getEvalJob(id), nullptr);
    EXPECT_EQ(engine.getCacheJob(id), nullptr);
  }
  EXPECT_EQ(browser->GetRefCt(), references);
  EXPECT_EQ(engine.acquireCurlHandle(), nullptr);
  EXPECT_EQ(engine.acquireUploadCurlHandle(), nullptr);
  // With no pool, releaseCurlHandle refuses even a null handle.
  EXPECT_FALSE(engine.releaseCurlHandle(nullptr));
}

TEST(RunningEngineTest, UploadQueueOf20RefusesTheJobAfter2RunningAnd20Queued) {
  RunningEngine engine;
  ASSERT_TRUE(engine.createWorkerPools());
  // A second createWorkerPools fails while the pools exist.
  EXPECT_FALSE(engine.createWorkerPools());
  CefRefPtr<CefBrowser> browser = NewBrowser();
  const int references = browser->GetRefCt();
  JobGate gate;
  // Each job blocks at the gate, then removes its own record, so finished jobs leave nothing
  // behind.
  JobFunction job = [&](int jobId) {
    gate.pass();
    engine.removeUploadJob(jobId);
  };
  auto add = [&] { return engine.addUploadJob("JsExt.WavUpload#u", browser, job, 0, "", "", 0); };

  ASSERT_TRUE(add());
  ASSERT_TRUE(add());
  // Once both workers are held inside the gate, the following adds can only queue, not start.
  gate.waitEntered(2);  // both workers hold a job
  for (int i = 0; i < 18; ++i) ASSERT_TRUE(add()) << i;
  EXPECT_TRUE(add());  // 2 running and 18 queued: the 21st is queued
  EXPECT_TRUE(add());  // the 20th queued entry
  // Each accepted record holds one browser reference: 2 running plus 20 queued makes 22.
  EXPECT_EQ(browser->GetRefCt(), references + 22);

  EXPECT_FALSE(add());  // the queue is full
  // The refused add still used up id 23 but left no record, while id 22 is the last queued job.
  EXPECT_EQ(engine.getUploadJob(23), nullptr);
  EXPECT_NE(engine.getUploadJob(22), nullptr);
  EXPECT_EQ(browser->GetRefCt(), references + 22);

  gate.open();
  // destroyPools drains the queue, dropping the queued records and returning the browser
  // references to the starting count.
  engine.destroyPools();
  // Finished jobs removed their records; shutdown drained the rest.
  for (int id = 1; id <= 23; ++id) EXPECT_EQ(engine.getUploadJob(id), nullptr) << id;
  EXPECT_EQ(browser->GetRefCt(), references);
  // With the pools gone, every add is refused.
  EXPECT_FALSE(add());
}

// Ids come from one counter shared by the upload, download, eval and cache tables, starting at 1.
TEST(RunningEngineTest, JobIdsStartAtOneAndNeverRepeatAcrossTheFourTables) {
  RunningEngine engine;
  ASSERT_TRUE(engine.createWorkerPools());
  CefRefPtr<CefBrowser> browser = NewBrowser();
  JobGate gate;
  JobFunction hold = [&](int) { gate.pass(); };  // records stay for inspection

  ASSERT_TRUE(engine.addUploadJob("up", browser, hold, 5, "uuid", "/t/a.mp3", 9));
  ASSERT_TRUE(engine.addDownloadJob("down", browser, hold, 1, 1203, "/r/u.zip", "ext"));
  ASSERT_TRUE(engine.addEvalJob("eval", browser, hold, 7, 8, "rec", "key"));
  ASSERT_TRUE(engine.addCacheJob(hold, 4, "http://c/x.js"));
  ASSERT_TRUE(engine.addUploadJob("up2", browser, hold, 0, "", "", 0));

  // Each record keeps the arguments of its add, here number 5, the uuid, the local file and
  // message id 9.
  const UploadJob* upload = engine.getUploadJob(1);
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->jobId, 1);
  EXPECT_EQ(upload->messageName, "up");
  EXPECT_EQ(upload->browser, browser);
  EXPECT_EQ(upload->number, 5);
  EXPECT_EQ(upload->uuid, "uuid");
  EXPECT_EQ(upload->localFile, "/t/a.mp3");
  EXPECT_EQ(upload->messageId, 9);
  const DownloadJob* download = engine.getDownloadJob(2);
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->messageName, "down");
  EXPECT_EQ(download->firstNumber, 1);
  EXPECT_EQ(download->secondNumber, 1203);
  EXPECT_EQ(download->firstText, "/r/u.zip");
  EXPECT_EQ(download->secondText, "ext");
  const EvalJob* eval = engine.getEvalJob(3);
  ASSERT_NE(eval, nullptr);
  EXPECT_EQ(eval->jobId, 3);
  EXPECT_EQ(eval->secondText, "key");
  const CacheJob* cache = engine.getCacheJob(4);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->number, 4);
  EXPECT_EQ(cache->text, "http://c/x.js");
  ASSERT_NE(engine.getUploadJob(5), nullptr);

  // Each id lives in one table only.
  EXPECT_EQ(engine.getDownloadJob(1), nullptr);
  EXPECT_EQ(engine.getUploadJob(2), nullptr);
  EXPECT_EQ(engine.getCacheJob(3), nullptr);
  EXPECT_EQ(engine.getEvalJob(4), nullptr);

  engine.removeEvalJob(3);
  EXPECT_EQ(engine.getEvalJob(3), nullptr);
  engine.removeEvalJob(3);  // an unknown id changes nothing
  // Removing an id the cache table does not hold leaves its records alone.
  engine.removeCacheJob(99);
  EXPECT_NE(engine.getCacheJob(4), nullptr);

  // Opening the gate lets the held jobs return before destroyPools runs.
  gate.open();
  engine.destroyPools();
}

// The general pool lends four handles, and createWorkerPools gives upload, download and cache
// their own pools; a release is accepted only by the pool that lent the handle.
TEST(RunningEngineTest, GroupsLendHandlesOfTheirOwnPools) {
  RunningEngine engine;
  ASSERT_TRUE(engine.createCurlPool());
  EXPECT_FALSE(engine.createCurlPool());
  ASSERT_TRUE(engine.createWorkerPools());

  std::vector<CURL*> general;
  for (int i = 0; i < 4; ++i) general.push_back(engine.acquireCurlHandle());
  for (CURL* handle : general) EXPECT_NE(handle, nullptr);
  // The fifth acquire finds the general pool empty and answers null instead of waiting.
  EXPECT_EQ(engine.acquireCurlHandle(), nullptr);

  CURL* upload1 = engine.acquireUploadCurlHandle();
  CURL* upload2 = engine.acquireUploadCurlHandle();
  EXPECT_NE(upload1, nullptr);
  EXPECT_NE(upload2, nullptr);
  // The upload pool holds two handles.
  EXPECT_EQ(engine.acquireUploadCurlHandle(), nullptr);
  EXPECT_FALSE(engine.releaseCurlHandle(upload1));  // not the general pool's
  EXPECT_TRUE(engine.releaseUploadCurlHandle(upload1));
  // The handle just released is the next one lent.
  EXPECT_EQ(engine.acquireUploadCurlHandle(), upload1);

  CURL* download = engine.acquireDownloadCurlHandle();
  CURL* cache = engine.acquireCacheCurlHandle();
  EXPECT_NE(download, nullptr);
  EXPECT_NE(cache, nullptr);
  // The cache handle is refused by the download pool and then accepted by its own.
  EXPECT_FALSE(engine.releaseDownloadCurlHandle(cache));
  EXPECT_TRUE(engine.releaseDownloadCurlHandle(download));
  EXPECT_TRUE(engine.releaseCacheCurlHandle(cache));
  EXPECT_TRUE(engine.releaseCurlHandle(general[0]));

  // After destroyPools, every pool answers null.
  engine.destroyPools();
  EXPECT_EQ(engine.acquireCurlHandle(), nullptr);
  EXPECT_EQ(engine.acquireCacheCurlHandle(), nullptr);
}

// --- Files

TEST(RunningEngineTest, MimeTypesComeFromTheDatabaseBesideTheProgramFirst) {
  TempDir dir;
  // The explicit length of 16 keeps the embedded zero bytes in the file.
  const std::string png = dir.write("pic.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  // A marker text that only the local database written below recognizes.
  const std::string own = dir.write("data.bin", "BREVALLE-TEST data");
  RunningEngine engine;
  engine.configure(dir.path(), "", "", "");
  EXPECT_EQ(engine.getMimeType(png), "");  // no detector yet

  // Without a database beside the program the system's types the files.
  ASSERT_TRUE(engine.openMimeDetector());
  EXPECT_EQ(engine.getMimeType(png), "image/png");
  // A missing file answers an empty type, not an error.
  EXPECT_EQ(engine.getMimeType(dir.file("missing.bin")), "");

  // libmagic also loads a database in its source form.
  dir.write("magic.mgc",
            "0\tstring\tBREVALLE-TEST\tBrevalle test data\n!:mime\tapplication/x-brevalle-test\n");
  // openMimeDetector can be called again; it reloads and now uses the magic.mgc beside the
  // program.
  ASSERT_TRUE(engine.openMimeDetector());
  EXPECT_EQ(engine.getMimeType(own), "application/x-brevalle-test");

  // A broken database beside the program falls back to the system's.
  dir.write("magic.mgc", std::string("\x01\x02 garbage\n\xff", 13));
  // The open still succeeds with an unreadable local database, because the system's is loaded
  // instead.
  ASSERT_TRUE(engine.openMimeDetector());
  EXPECT_EQ(engine.getMimeType(png), "image/png");

  engine.closeMimeDetector();
  // After closing, typing answers empty again.
  EXPECT_EQ(engine.getMimeType(png), "");
}

// Silent MPEG-1 layer III frames (128 kbit/s, 44100 Hz, mono): a header and zero bytes.
std::string SilentMp3(int frames) {
  // Each frame is the four header bytes followed by zeros, repeated back to back.
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\xC0';
  std::string bytes;
  for (int i = 0; i < frames; ++i) bytes += frame;
  return bytes;
}

TEST(RunningEngineTest, Mp3DecodingAnswersTheDecodersCode) {
  TempDir dir;
  RunningEngine engine;
  const std::string mp3 = dir.write("in.mp3", SilentMp3(40));
  // 0 means success, and an output larger than 44 bytes, the size of a plain WAV header, shows
  // samples were written.
  EXPECT_EQ(engine.decodeMp3ToWav(mp3, dir.file("out.wav")), 0);
  EXPECT_GT(GetFileSize64(dir.file("out.wav")), 44);

  const std::string text = dir.write("text.mp3", "not an mp3 at all");
  // A file that is not MP3 makes the decoder answer -1, and no output file is left.
  EXPECT_EQ(engine.decodeMp3ToWav(text, dir.file("bad.wav")), -1);
  EXPECT_FALSE(PathExists(dir.file("bad.wav")));
}

TEST(RunningEngineTest, InstanceIsOneEngine) {
  // instance() returns the same object on every call.
  EXPECT_EQ(&RunningEngine::instance(), &RunningEngine::instance());
}

// --- Races: run under ThreadSanitizer as well.

TEST(RunningEngineTest, ConcurrentFirstServerTimeSettersStoreExactlyOneValue) {
  constexpr int kSetters = 8;
  constexpr int64_t kBase = 1000000000;
  // Setter values lie 1,000,000 s apart, far more than the test can take, so the final clock can
  // be traced to exactly one setter.
  constexpr int64_t kSpacing = 1000000;
  RunningEngine engine;
  JobGate line;  // lets the setters start together
  const int64_t before = std::time(nullptr);
  std::vector<std::thread> setters;
  for (int i = 0; i < kSetters; ++i) {
    setters.emplace_back([&, i] {
      line.pass();
      engine.setServerTime(kBase + i * kSpacing);
    });
  }
  line.waitEntered(kSetters);
  line.open();
  for (std::thread& setter : setters) setter.join();
  const int64_t clock = engine.getServerTime();
  const int64_t elapsed = std::time(nullptr) - before;

  int matches = 0;
  for (int i = 0; i < kSetters; ++i) {
    // For example, a clock of 1003000001 with elapsed 1 gives drift 1 for setter 3, and every
    // other setter is at least kSpacing away.
    const int64_t drift = clock - (kBase + i * kSpacing);
    if (drift >= 0 && drift <= elapsed) ++matches;
  }
  EXPECT_EQ(matches, 1) << clock;
  // A later positive value is ignored, so the clock moves only by local seconds, far less than
  // kSpacing.
  engine.setServerTime(kBase + 99 * kSpacing);
  EXPECT_LT(engine.getServerTime() - clock, kSpacing);
}

// Readers on several threads use the user database, the module, keyword and unit maps while
// one thread switches users and rebuilds the maps, as logins and the renderer do.
TEST(RunningEngineTest, ConcurrentReadersAgainstSwitchUserAndMapRebuilds) {
  constexpr int kUnits = 50;
  constexpr int kRounds = 60;
  TempDir dir;
  RunningEngine engine;
  engine.configure(dir.path(), "", "", "");

  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    // Each reader loops until done, counting any value that belongs to neither the state before a
    // rebuild nor the one after.
    readers.emplace_back([&] {
      while (!done.load()) {
        const UserDatabase db = engine.openUserDatabase();
        try {
          // In a transaction, as the savers read: a switch then waits for the reader.
          sql::Transaction transaction;
          transaction.begin(db.getHandle());
          sql::RecordSet set(db.getHandle(), kWho);
          set.query("SELECT id FROM who");
          // The file read is the file of the user the handle was answered for.
          const sql::Value* id = set.firstValue();
          // A row of another user in this handle's file would mean the handle reached the wrong
          // database.
          if (id == nullptr || id->asInteger() != db.userId()) ++badReads;
          transaction.commit(db.getHandle());
        } catch (const sql::Exception&) {
          // closed under us, or not marked yet: the reader's default path
        }
        std::string word = " Word ";
        const KeyWordEntry entry = engine.getWordKeyWord(word);
        // The only formula ever stored is "f", so any other non-default entry is a bad read.
        if (!IsDefaultKeyWordEntry(entry) && entry.formula != "f") ++badReads;
        const int mask = engine.getUserModuleMaskByMId("M_1");
        // M_1 is either absent, reading 0, or set to 1 by setUserModuleList.
        if (mask != 0 && mask != 1) ++badReads;
        std::string name;
        std::string content;
        if (engine.getUnitInfo(1, 2, name, content) && name != "unit") ++badReads;
        const size_t packages =
            engine.readUnitPackages([](const UnitPackageMap& map) { return map.size(); });
        // Packages are cleared and refilled inside one changeUnitPackages call, so a reader must
        // see 0 or all 50, never part of them.
        if (packages != 0 && packages != static_cast<size_t>(kUnits)) ++badReads;
        // These results go unchecked; the calls are there to race against the writer.
        engine.isUnitZipFileReady(1, kUnits);
        engine.getCurUserId();
      }
    });
  }

  // Users cycle through 1, 2 and 3, and only even rounds mark the file, so readers also meet
  // unmarked files and take the exception path.
  for (int round = 0; round < kRounds; ++round) {
    engine.switchUser(1 + round % 3);
    if (round % 2 == 0) MarkUser(engine.openUserDatabase());
    std::string word = "WORD";
    engine.addWordKeyWord(word, Entry(1.0f, "f"));
    engine.addIdKeyWord(round + 1, Entry(1.0f, "f"));
    std::vector<std::string> modules;
    for (int m = 1; m <= kUnits; ++m) modules.push_back("M_" + std::to_string(m) + "@1");
    engine.setUserModuleList(modules);
    UnitContentMap contents;
    for (int u = 1; u <= kUnits; ++u) contents[UnitKey{u, 2}] = UnitInfo{u, 2, "unit", "", ""};
    // The map is moved in and replaces the previous contents whole.
    engine.setUnitContents(std::move(contents));
    engine.changeUnitPackages([&](UnitPackageMap& map) {
      map.clear();
      for (int u = 1; u <= kUnits; ++u) map[UnitKey{1, u}] = UzfDownloadEntry{1, u, "", true, 100};
    });
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(badReads.load(), 0);
}

// Jobs added from several threads while the pools run, and while they shut down.
TEST(RunningEngineTest, ConcurrentJobAddsGetDistinctIdsAndShutdownLeavesNoRecord) {
  RunningEngine engine;
  ASSERT_TRUE(engine.createWorkerPools());
  std::mutex mutex;
  std::condition_variable ran;
  std::vector<int> seen;
  // Builds a JobFunction for a given remove member, so each job deletes its record from its own
  // table before reporting its id.
  auto job = [&](auto remove) {
    return [&, remove](int jobId) {
      (engine.*remove)(jobId);
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(jobId);
      ran.notify_all();
    };
  };
  JobFunction downloadJob = job(&RunningEngine::removeDownloadJob);
  JobFunction cacheJob = job(&RunningEngine::removeCacheJob);

  constexpr int kPerThread = 40;
  std::atomic<int> accepted{0};
  std::atomic<int> attempts{0};  // every add takes an id, refused ones included
  std::atomic<bool> stopping{false};
  JobGate line;  // lets the adders start together
  std::vector<std::thread> adders;
  for (int t = 0; t < 4; ++t) {
    adders.emplace_back([&, t] {
      line.pass();
      for (int i = 0; i < kPerThread; ++i) {
        const bool queued = t % 2 == 0
                                ? engine.addDownloadJob("d", nullptr, downloadJob, t, i, "", "")
                                : engine.addCacheJob(cacheJob, i, "");
        ++attempts;
        if (queued) ++accepted;
        // Handles are taken and returned between adds so the download pool races against
        // destroyPools.
        if (CURL* handle = engine.acquireDownloadCurlHandle()) {
          engine.releaseDownloadCurlHandle(handle);
        }
      }
      // Keep adding while the pools shut down; afterwards every add is refused.
      while (!stopping.load()) {
        ++attempts;
        if (engine.addCacheJob(cacheJob, 0, "")) ++accepted;
      }
    });
  }
  line.waitEntered(4);
  line.open();
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits until half the first-phase adds, 80 of 160, have run, so shutdown starts with jobs
    // still in flight.
    ran.wait(lock, [&] { return static_cast<int>(seen.size()) >= 4 * kPerThread / 2; });
  }
  engine.destroyPools();
  // stopping is set only after destroyPools returns, so adders keep adding throughout the
  // shutdown.
  stopping = true;
  for (std::thread& adder : adders) adder.join();

  std::lock_guard<std::mutex> lock(mutex);
  // No id ran twice, and no more jobs ran than were accepted.
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size());
  EXPECT_LE(static_cast<int>(seen.size()), accepted.load());
  // attempts bounds every id handed out, since refused adds take ids too, and no id in that range
  // kept a record.
  for (int id = 1; id <= attempts.load(); ++id) {
    ASSERT_EQ(engine.getDownloadJob(id), nullptr) << id;
    ASSERT_EQ(engine.getCacheJob(id), nullptr) << id;
  }
  // After shutdown, a further add is refused.
  EXPECT_FALSE(engine.addCacheJob(cacheJob, 0, ""));
}

}  // namespace
}  // namespace core
