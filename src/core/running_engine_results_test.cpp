// Result rows, the recordings prepared in "task_wav_up" and task submission, over a real user
// database in a temporary program folder under a fixed local clock.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"
#include "platform/uuid.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

// The local time each test starts with; new rows are expected to carry it as taskTime.
constexpr char kResultsNow[] = "20240307120000";
// Set before a row is saved again, to show that taskTime is rewritten.
constexpr char kResultsLater[] = "20240307123000";
// Content of blank.mp3, which is copied for an item whose recording is missing from "temp".
constexpr char kResultsBlankBytes[] = "silent mp3 stand-in";
// A well-formed UUID, since saveTaskWav refuses any id that is not one.
constexpr char kResultsUuid[] = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A column of a row as text; "NULL" for NULL.
using ResultsRow = std::map<std::string, std::string>;

// Writes one second of a two-channel 16-bit 16000 Hz sine, as the recorder leaves it in "temp".
void ResultsWriteWav(const std::string& path) {
  SF_INFO info{};
  info.samplerate = 16000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<short> samples(2 * 16000);
  // A sawtooth with a period of 40 samples; the largest value, 39 × 400 = 15600, fits a short.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i % 40) * 400);
  // 16000 frames make one second at 16000 Hz.
  ASSERT_EQ(sf_writef_short(f, samples.data(), 16000), 16000);
  sf_close(f);
}

// The names in folder, sorted; folders end in "/".
std::vector<std::string> ResultsNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(folder)) {
    names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ResultsBytesOf(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, &bytes);
  return bytes;
}

class ResultsTest : public ::testing::Test {
 protected:
  // blank.mp3 at the program folder's root and recordings in "temp" are where the recordings
  // preparation looks.
  ResultsTest() {
    engine_.configure(dir_.path(), "", "", "");
    setClock(kResultsNow);
    dir_.write("blank.mp3", kResultsBlankBytes);
    std::filesystem::create_directory(dir_.file("temp"));
  }

  // Parses a 14-digit local time and fixes the engine's clock to it, so that taskTime can be
  // compared exactly.
  void setClock(const char* time14) {
    int64_t now = 0;
    ParseDateTime14(time14, now);
    engine_.setLocalNow(now);
  }

  void login() {
    engine_.switchUser(7);
    ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  }

  void exec(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // Every row of ovt_resultlist in _ID order.
  std::vector<ResultsRow> results() {
    sql::Table rows(engine_.openUserDatabase().getHandle(), "ovt_resultlist", sql::kOvtResultList);
    rows.open("", "_ID");
    std::vector<ResultsRow> out;
    for (int i = 0; i < rows.recordCount(); ++i) {
      ResultsRow row;
      for (const char* column : {"resultUuid", "objId", "unitId", "type", "actionType", "fraction",
                                 "taskTime", "isLocalOnly", "isReady", "sendData", "state",
                                 "fileNo", "isUploaded", "isUploadedWav"}) {
        const sql::Value* value = rows.getRecord(i)->getValue(column);
        row[column] = value == nullptr || value->isNull() ? "NULL" : value->asString();
      }
      out.push_back(row);
    }
    return out;
  }

  // The one row of uuid; an empty row when there is none or more than one.
  ResultsRow resultOf(const std::string& uuid) {
    std::vector<ResultsRow> found;
    for (const ResultsRow& row : results()) {
      if (row.at("resultUuid") == uuid) found.push_back(row);
    }
    // Two rows under the same uuid also yield an empty row, so a duplicate fails the caller's
    // check.
    return found.size() == 1 ? found[0] : ResultsRow();
  }

  // A row as a saver writes it, with the flags given.
  void insertResult(const std::string& uuid, int objId, int type, int isLocalOnly, int isReady,
                    int isUploaded, int isUploadedWav) {
    // sendData 'old' and fraction 50 let a test see whether a native rewrote them.
    exec(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, sendData, state, fileNo, isUploaded, isUploadedWav) "
        "values ('" +
        uuid + "', " + std::to_string(objId) + ", 1, " + std::to_string(type) + ", 1, 50, '', " +
        std::to_string(isLocalOnly) + ", " + std::to_string(isReady) + ", 'old', 0, 0, " +
        std::to_string(isUploaded) + ", " + std::to_string(isUploadedWav) + ")");
  }

  std::string uploadFolder(const std::string& uuid) { return dir_.file("task_wav_up/" + uuid); }

  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// --- saveEvalScore and saveEvalScoreEx

TEST_F(ResultsTest, ReadinessAndStateOfNewRows) {
  login();
  struct Case {
    bool ex;
    int objId;
    int state;
    const char* isReady;
    const char* storedState;
  };
  const Case cases[] = {
      {false, 5, 0, "0", "0"},  {false, 0, 0, "1", "0"},   {false, -3, -1, "0", "0"},
      {false, -3, 2, "1", "2"}, {true, -3, -1, "1", "-1"}, {true, 5, 0, "0", "0"},
      {true, 0, 3, "1", "3"},
  };
  // saveEvalScore clamps a negative state to 0 and readies a row when objId is 0, or when it is
  // negative with a state of 0 or more, so -3 with -1 stays unready. saveEvalScoreEx keeps the
  // state as given and readies any objId of 0 or below, so -3 with -1 is ready and stores -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ex ? "Ex" : "") + " objId " + std::to_string(c.objId) + " state " +
                 std::to_string(c.state));
    const std::string uuid =
        c.ex ? engine_.saveEvalScoreEx("", c.objId, 11, 12, 13, 87.5, c.state, 14, "s@1@2@3@4")
             : engine_.saveEvalScore("", c.objId, 11, 12, 13, 87.5, c.state, 14);
    EXPECT_TRUE(platform::IsUuidText(uuid)) << uuid;
    const ResultsRow row = resultOf(uuid);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.at("objId"), std::to_string(c.objId));
    EXPECT_EQ(row.at("unitId"), "11");
    EXPECT_EQ(row.at("type"), "12");
    EXPECT_EQ(row.at("actionType"), "13");
    EXPECT_EQ(row.at("fraction"), "87.5");
    EXPECT_EQ(row.at("fileNo"), "14");
    EXPECT_EQ(row.at("isReady"), c.isReady);
    EXPECT_EQ(row.at("state"), c.storedState);
    // saveEvalScore leaves sendData unwritten, hence NULL.
    EXPECT_EQ(row.at("sendData"), c.ex ? "s@1@2@3@4" : "NULL");
    // Both savers write isLocalOnly 1 and zero for both upload flags on every save.
    EXPECT_EQ(row.at("isLocalOnly"), "1");
    EXPECT_EQ(row.at("isUploaded"), "0");
    EXPECT_EQ(row.at("isUploadedWav"), "0");
    EXPECT_EQ(row.at("taskTime"), kResultsNow);
  }
  EXPECT_EQ(results().size(), std::size(cases));
}

TEST_F(ResultsTest, SavingAgainRewritesTheRowAsLocal) {
  login();
  EXPECT_EQ(engine_.saveEvalScore("r-1", 5, 1, 2, 3, 40, 1, 0), "r-1");
  // As after the synchronisation and the upload.
  exec("update ovt_resultlist set isLocalOnly = 0, isUploaded = 1, isUploadedWav = 3");
  setClock(kResultsLater);
  // The row under r-1 is updated and every saved column is written again. The flags fall back to
  // local and not uploaded, taskTime takes the later clock, objId -4 makes the row ready, and
  // saveEvalScoreEx keeps state -2.
  EXPECT_EQ(engine_.saveEvalScoreEx("r-1", -4, 6, 7, 8, 90, -2, 9, "x@y@z@w@v"), "r-1");

  const std::vector<ResultsRow> rows = results();
  ASSERT_EQ(rows.size(), 1u);
  const ResultsRow expected = {
      {"resultUuid", "r-1"},
      {"objId", "-4"},
      {"unitId", "6"},
      {"type", "7"},
      {"actionType", "8"},
      {"fraction", "90.0"},
      {"taskTime", kResultsLater},
      {"isLocalOnly", "1"},
      {"isReady", "1"},
      {"sendData", "x@y@z@w@v"},
      {"state", "-2"},
      {"fileNo", "9"},
      {"isUploaded", "0"},
      {"isUploadedWav", "0"},
  };
  EXPECT_EQ(rows[0], expected);
}

TEST_F(ResultsTest, AQuoteInTheUuidTouchesNoOtherRow) {
  login();
  insertResult("a", 31, 1, 0, 1, 1, 3);
  insertResult("b", 32, 1, 0, 1, 1, 3);
  const std::vector<ResultsRow> before = results();

  const std::string quoted = "x' OR '1'='1";
  // The uuid is compared as a text literal, so no row matches and a new row is added under exactly
  // this text.
  EXPECT_EQ(engine_.saveEvalScore(quoted, 0, 1, 1, 1, 10, 0, 0), quoted);
  const std::vector<ResultsRow> after = results();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2].at("resultUuid"), quoted);
}

TEST_F(ResultsTest, NothingSavedWithoutUserOrTable) {
  // With no user chosen no database opens, so the savers answer "" and the submissions false.
  EXPECT_EQ(engine_.saveEvalScore("", 0, 1, 1, 1, 10, 0, 0), "");
  EXPECT_EQ(engine_.saveEvalScoreEx("", 0, 1, 1, 1, 10, 0, 0, ""), "");
  EXPECT_FALSE(engine_.submitTask(31));
  EXPECT_FALSE(engine_.submitActivityTask(12, 3));

  login();
  // With ovt_resultlist gone, each saver is expected to answer "", whether or not it was given a
  // uuid.
  exec("drop table ovt_resultlist");
  EXPECT_EQ(engine_.saveEvalScore("", 0, 1, 1, 1, 10, 0, 0), "");
  EXPECT_EQ(engine_.saveEvalScoreEx("r-1", 0, 1, 1, 1, 10, 0, 0, ""), "");
  EXPECT_EQ(engine_.saveQytkScore("", 0, 1, 1, 1, 10, 0, 0, ""), "");
}

// --- saveQytkScore and the recordings

TEST_F(ResultsTest, ScheduledTestAnswerWithItsRecordings) {
  login();
  ResultsWriteWav(dir_.file("temp/r1.wav"));
  // Split at ";". a@r1 has its recording and is encoded. a@r2, a@@ (looked for as "temp/.wav") and
  // the last item, whose third field is not ASCII, get blank copies. The empty item and the four-
  // and six-field items are skipped.
  const std::string sendData =
      "a@r1@c@d@e;a@r2@c@d@f;;four@b@c@d;six@b@c@d@e@f;a@@c@d@g;a@r2@\xE4\xB8\xAD@d@h";
  // The given uuid is ignored; each call makes a new one.
  const std::string uuid = engine_.saveQytkScore("x", 40, 1, 2, 3, 75, -1, 4, sendData);
  ASSERT_NE(uuid, "x");
  ASSERT_TRUE(platform::IsUuidText(uuid)) << uuid;

  const ResultsRow row = resultOf(uuid);
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.at("objId"), "40");
  EXPECT_EQ(row.at("isLocalOnly"), "0");
  EXPECT_EQ(row.at("isReady"), "1");
  EXPECT_EQ(row.at("isUploaded"), "0");
  EXPECT_EQ(row.at("isUploadedWav"), "1");
  // The state of -1 was clamped to 0; isUploadedWav is 1 because sendData is not empty.
  EXPECT_EQ(row.at("state"), "0");
  // Stored as given, while the file names use its ANSI form.
  EXPECT_EQ(row.at("sendData"), sendData);
  EXPECT_EQ(row.at("taskTime"), kResultsNow);

  // Named as the upload queue rebuilds the names, from the ANSI form of each item.
  const std::string folder = uploadFolder(uuid);
  const std::string owner = uuid + "@7@";
  EXPECT_EQ(ResultsNamesIn(folder),
            (std::vector<std::string>{owner + "a@@c@d@g.mp3", owner + "a@r1@c@d@e.mp3",
                                      owner + "a@r2@c@d@f.mp3", owner + "a@r2@\xD6\xD0@d@h.mp3"}));
  TagLib::MPEG::File encoded((folder + "/" + owner + "a@r1@c@d@e.mp3").c_str());
  ASSERT_TRUE(encoded.isValid());
  ASSERT_NE(encoded.audioProperties(), nullptr);
  EXPECT_EQ(encoded.audioProperties()->sampleRate(), 16000);
  EXPECT_EQ(encoded.audioProperties()->bitrate(), 32);
  for (const char* blank : {"a@r2@c@d@f.mp3", "a@@c@d@g.mp3", "a@r2@\xD6\xD0@d@h.mp3"}) {
    EXPECT_EQ(ResultsBytesOf(folder + "/" + owner + blank), kResultsBlankBytes) << blank;
  }
  // The recording stays for the page.
  EXPECT_TRUE(PathExists(dir_.file("temp/r1.wav")));
}

TEST_F(ResultsTest, ScheduledTestAnswerWithoutRecordingsOrUser) {
  // Nobody logged in: no row, but the recordings wait under user -1 all the same.
  EXPECT_EQ(engine_.saveQytkScore("", 0, 1, 1, 1, 10, 0, 0, "a@r9@c@d@e"), "");
  // The recordings are prepared before the database is checked, so the folder exists though no row
  // does.
  const std::vector<std::string> before = ResultsNamesIn(dir_.file("task_wav_up"));
  ASSERT_EQ(before.size(), 1u);
  // Drops the "/" that ResultsNamesIn puts after a folder name.
  const std::string lonely = before[0].substr(0, before[0].size() - 1);
  // Without a database the owner in the name is -1; r9 has no recording, so the file is a blank
  // copy.
  EXPECT_EQ(ResultsNamesIn(uploadFolder(lonely)),
            std::vector<std::string>{lonely + "@-1@a@r9@c@d@e.mp3"});

  login();
  // An empty sendData still makes the folder, but no file, and isUploadedWav stays 0.
  const std::string uuid = engine_.saveQytkScore("", 0, 1, 1, 1, 10, 0, 0, "");
  ASSERT_TRUE(platform::IsUuidText(uuid)) << uuid;
  EXPECT_TRUE(IsDirectory(uploadFolder(uuid)));
  EXPECT_TRUE(ResultsNamesIn(uploadFolder(uuid)).empty());
  EXPECT_EQ(resultOf(uuid).at("isUploadedWav"), "0");
}

// --- saveTaskWav

TEST_F(ResultsTest, TaskWavRecordsTheRecordingsOfASavedResult) {
  login();
  ResultsWriteWav(dir_.file("temp/r1.wav"));
  // Flags no saver writes together, so that any change shows.
  insertResult(kResultsUuid, 31, 1, 0, 1, 1, 3);
  const std::string item = "a@r1@\xD6\xD0@d@e";  // CP936, as the handler converts it
  EXPECT_TRUE(engine_.saveTaskWav(kResultsUuid, 1, item));

  const ResultsRow row = resultOf(kResultsUuid);
  ASSERT_FALSE(row.empty());
  // The CP936 item is stored converted to UTF-8, while the file name keeps the CP936 bytes.
  EXPECT_EQ(row.at("sendData"), "a@r1@\xE4\xB8\xAD@d@e");
  EXPECT_EQ(row.at("isUploadedWav"), "1");
  // Only sendData and isUploadedWav change; the other flags keep the values insertResult gave.
  EXPECT_EQ(row.at("isReady"), "1");
  EXPECT_EQ(row.at("isLocalOnly"), "0");
  EXPECT_EQ(row.at("isUploaded"), "1");
  const std::string folder = uploadFolder(kResultsUuid);
  const std::string first = std::string(kResultsUuid) + "@7@" + item + ".mp3";
  EXPECT_EQ(ResultsNamesIn(folder), std::vector<std::string>{first});
  EXPECT_TRUE(TagLib::MPEG::File((folder + "/" + first).c_str()).isValid());

  // A second call replaces the files of the first and keeps what lies in subfolders.
  dir_.write("task_wav_up/" + std::string(kResultsUuid) + "/kept/inner.txt", "k");
  EXPECT_TRUE(engine_.saveTaskWav(kResultsUuid, 2, "a@r2@c@d@f"));
  EXPECT_EQ(ResultsNamesIn(folder),
            (std::vector<std::string>{std::string(kResultsUuid) + "@7@a@r2@c@d@f.mp3", "kept/"}));
  EXPECT_EQ(ResultsNamesIn(folder + "/kept"), std::vector<std::string>{"inner.txt"});

  // An empty sendData leaves no recording file and sets isUploadedWav to 0; the subfolder stays.
  EXPECT_TRUE(engine_.saveTaskWav(kResultsUuid, 1, ""));
  EXPECT_EQ(resultOf(kResultsUuid).at("sendData"), "");
  EXPECT_EQ(resultOf(kResultsUuid).at("isUploadedWav"), "0");
  EXPECT_EQ(ResultsNamesIn(folder), std::vector<std::string>{"kept/"});

  // Either letter case names a UUID.
  const std::string upper = ToUpperAscii(kResultsUuid);
  insertResult(upper, 31, 1, 1, 0, 0, 0);
  EXPECT_TRUE(engine_.saveTaskWav(upper, 1, "a@r1@c@d@e"));
  EXPECT_EQ(ResultsNamesIn(uploadFolder(upper)),
            std::vector<std::string>{upper + "@7@a@r1@c@d@e.mp3"});
}

TEST_F(ResultsTest, TaskWavWithoutItsRow) {
  // No row: false, with the files made.
  login();
  // The recordings are prepared before the row is looked up, so they stay though the call fails.
  EXPECT_FALSE(engine_.saveTaskWav(kResultsUuid, 1, "a@r1@c@d@e"));
  EXPECT_EQ(ResultsNamesIn(uploadFolder(kResultsUuid)),
            std::vector<std::string>{std::string(kResultsUuid) + "@7@a@r1@c@d@e.mp3"});
  EXPECT_TRUE(resultOf(kResultsUuid).empty());
}

TEST_F(ResultsTest, TaskWavRefusesWhatIsNoUuidOrNoSingleName) {
  login();
  // Sentinels in the program folder and in "task_wav_up": the listings must stay the same, showing
  // that no refused call wrote anything.
  dir_.write("sentinel.txt", "s");
  dir_.write("x.wav", "not a recording");
  dir_.write("task_wav_up/sentinel.txt", "s");
  insertResult(kResultsUuid, 31, 1, 0, 1, 1, 3);
  const std::vector<std::string> program = ResultsNamesIn(dir_.path());
  struct Case {
    const char* uuid;
    int check;
  };
  // A valid uuid with check 0, then ids that are empty, climb out, hold a separator or are one
  // character short.
  const Case cases[] = {
      {kResultsUuid, 0}, {"", 1},    {"..", 1},
      {"../x", 1},       {"a/b", 1}, {"0f8fad5b-d9cb-469f-a165-70867728950", 1},  // 35 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.uuid + "\" " + std::to_string(c.check));
    EXPECT_FALSE(engine_.saveTaskWav(c.uuid, c.check, "a@r1@c@d@e"));
    EXPECT_EQ(ResultsNamesIn(dir_.path()), program);
    EXPECT_EQ(ResultsNamesIn(dir_.file("task_wav_up")), std::vector<std::string>{"sentinel.txt"});
  }
  // A refused call leaves the row untouched too.
  EXPECT_EQ(resultOf(kResultsUuid).at("sendData"), "old");

  // Items that hold a separator are skipped like malformed ones, even where kept subfolders
  // would let their names resolve: the second field would read P/x.wav, the last item would
  // write into a subfolder.
  const std::string owner = std::string(kResultsUuid) + "@7@";
  dir_.write("task_wav_up/" + std::string(kResultsUuid) + "/" + owner + "a@../keep", "k");
  dir_.write("task_wav_up/" + std::string(kResultsUuid) + "/" + owner + "a@b@c/keep", "k");
  // Each item holds a "/" or a backslash and is refused. The folder keeps only the two subfolders
  // written above, through which these names would have resolved.
  EXPECT_TRUE(engine_.saveTaskWav(kResultsUuid, 1, "a@../x@c@d@e;a@b@..\\..\\y@d@e;a@b@c/d@e@f"));
  const std::string folder = uploadFolder(kResultsUuid);
  EXPECT_EQ(ResultsNamesIn(folder), (std::vector<std::string>{owner + "a@../", owner + "a@b@c/"}));
  EXPECT_EQ(ResultsNamesIn(folder + "/" + owner + "a@.."), std::vector<std::string>{"keep"});
  EXPECT_EQ(ResultsNamesIn(folder + "/" + owner + "a@b@c"), std::vector<std::string>{"keep"});
  EXPECT_EQ(ResultsNamesIn(dir_.path()), program);

  // A double-byte character whose second byte is 0x5C is no separator.
  const std::string doubleByte = "a@b@\x87\x5C@d@e";  // CP936
  // Converted to UTF-8, this item holds no backslash, so it is kept. With no "temp/b.wav" it gets
  // a blank copy, named with the CP936 bytes.
  EXPECT_TRUE(engine_.saveTaskWav(kResultsUuid, 1, doubleByte));
  EXPECT_EQ(ResultsNamesIn(folder), (std::vector<std::string>{owner + "a@../", owner + "a@b@c/",
                                                              owner + doubleByte + ".mp3"}));
}

// "這" is DF 40 in CP936: its second byte reads as "@" on its own, yet the item keeps its five
// fields and its recording is encoded.
TEST_F(ResultsTest, ACharacterEndingInAnAtByteIsNoFieldSeparator) {
  login();
  ResultsWriteWav(dir_.file("temp/r1.wav"));
  insertResult(kResultsUuid, 31, 1, 0, 1, 1, 3);
  const std::string item = Utf8ToAnsi("這@r1@c@d@e");
  // Confirms the conversion gave a lead byte followed by 0x40, so the character really holds an
  // "@" byte.
  ASSERT_EQ(item.substr(0, 2), "\xDF\x40");
  EXPECT_TRUE(engine_.saveTaskWav(kResultsUuid, 1, item));
  const std::string name = std::string(kResultsUuid) + "@7@" + item + ".mp3";
  EXPECT_EQ(ResultsNamesIn(uploadFolder(kResultsUuid)), std::vector<std::string>{name});
  EXPECT_TRUE(TagLib::MPEG::File((uploadFolder(kResultsUuid) + "/" + name).c_str()).isValid());
}

// --- Task submission

TEST_F(ResultsTest, SubmittingATaskReadiesItsResults) {
  login();
  exec(
      "insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values (31, '', '', 0), "
      "(32, '', '', 0), (33, '', '', 0)");
  for (const char* uuid : {"t31-a", "t31-b", "t31-c"}) insertResult(uuid, 31, 1, 1, 0, 0, 0);
  insertResult("t32", 32, 1, 1, 0, 0, 0);
  insertResult("t99", 99, 1, 1, 0, 0, 0);  // a task this user does not have

  // Task 33 has no results yet still submits. Task 99 has results but no row in ovt_tasklist, so
  // it fails and readies nothing.
  EXPECT_TRUE(engine_.submitTask(31));
  EXPECT_TRUE(engine_.submitTask(33));
  EXPECT_FALSE(engine_.submitTask(99));

  std::map<std::string, std::string> ready;
  for (const ResultsRow& row : results()) {
    ready[row.at("resultUuid")] = row.at("isReady");
    // Submission sets isReady only; isLocalOnly stays 1.
    EXPECT_EQ(row.at("isLocalOnly"), "1");
  }
  EXPECT_EQ(ready,
            (std::map<std::string, std::string>{
                {"t31-a", "1"}, {"t31-b", "1"}, {"t31-c", "1"}, {"t32", "0"}, {"t99", "0"}}));
  sql::Table tasks(engine_.openUserDatabase().getHandle(), "ovt_tasklist", sql::kOvtTaskList);
  tasks.open("", "taskId");
  // Sorted by taskId: 31 and 33 are marked submitted, and 32 is not.
  ASSERT_EQ(tasks.recordCount(), 3);
  EXPECT_EQ(tasks.getRecord(0)->getValue("isSubmit")->asString(), "1");
  EXPECT_EQ(tasks.getRecord(1)->getValue("isSubmit")->asString(), "0");
  EXPECT_EQ(tasks.getRecord(2)->getValue("isSubmit")->asString(), "1");
}

TEST_F(ResultsTest, SubmittingAContestStageReadiesItsGroupOnly) {
  login();
  insertResult("hit-1", -12, 3, 1, 0, 0, 0);
  insertResult("hit-2", -12, 3, 1, 0, 0, 0);
  insertResult("other-type", -12, 4, 1, 0, 0, 0);
  insertResult("task-12", 12, 3, 1, 0, 0, 0);
  insertResult("other-stage", -13, 3, 1, 0, 0, 0);

  // Stage 12 readies only rows with objId -12 and type 3; the other type, task 12 and stage 13 are
  // left unready.
  EXPECT_TRUE(engine_.submitActivityTask(12, 3));
  // A stage with no rows still answers true.
  EXPECT_TRUE(engine_.submitActivityTask(14, 3));  // nothing matches
  std::map<std::string, std::string> ready;
  for (const ResultsRow& row : results()) ready[row.at("resultUuid")] = row.at("isReady");
  EXPECT_EQ(ready, (std::map<std::string, std::string>{{"hit-1", "1"},
                                                       {"hit-2", "1"},
                                                       {"other-type", "0"},
                                                       {"task-12", "0"},
                                                       {"other-stage", "0"}}));
}

}  // namespace
}  // namespace core
