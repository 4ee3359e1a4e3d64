// The upload queue over a real user database in a temporary program folder: the rebuild, the
// walk of the pages with its reports, the progress summary and the check for waiting uploads.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/sql_text.h"
#include "db/transaction.h"
#include "db/value.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

// Every item handed out carries this id as its second field, so items read "key@12@entry" and the
// reports built by hand below use "@12@".
constexpr int kQueueUser = 12;
// The rebuild drops any key that IsUuidText rejects, so queued results in these tests use keys of
// this shape.
constexpr char kQueueKey[] = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
// Five "@" fields each, as the rebuild requires; their second fields "r1" and "r2" differ from the
// key, so finishing one edits the result's sendData, not a dubbing track.
constexpr char kQueueEntryA[] = "a@r1@c@d@e";
constexpr char kQueueEntryB[] = "b@r2@c@d@e";

std::string QueueBytesOf(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, &bytes);
  return bytes;
}

// Each test gets a fresh temporary program folder and engine signed in as kQueueUser, so _ID
// values start at 1 and every query goes to that user's database.
class UploadQueueTest : public ::testing::Test {
 protected:
  UploadQueueTest() {
    engine_.configure(dir_.path(), "", "", "");
    engine_.switchUser(kQueueUser);
    EXPECT_TRUE(engine_.openUserDatabase().isOpen());
  }

  void exec(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // The column x of query's rows joined by ";"; NULL as "NULL".
  std::string rows(const std::string& query) {
    // One text column named x, which is why every query given to rows aliases its column "as x";
    // group_concat folds all rows into that single value.
    static const sql::Field kColumn[] = {sql::Field("x", sql::FieldType::kText),
                                         sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet found(engine_.openUserDatabase().getHandle(), kColumn);
    found.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = found.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }

  // A result row (texts in UTF-8) with isUploadedWav 1, as a saver leaves it.
  void addResult(const std::string& uuid, const std::string& sendData, int objId = 7, int type = 1,
                 int isLocalOnly = 0, int isReady = 1) {
    // The defaults (objId 7, type 1, isLocalOnly 0, isReady 1) pass the rebuild's filter; the
    // parameters let tests build rows it must skip.
    exec(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo, sendData, isUploadedWav) values (" +
        sql::SqlTextLiteral(uuid) + ", " + std::to_string(objId) + ", 3, " + std::to_string(type) +
        ", 0, 90, '20240101000000', " + std::to_string(isLocalOnly) + ", " +
        std::to_string(isReady) + ", 0, 0, " + sql::SqlTextLiteral(sendData) + ", 1)");
  }

  // With isPublished 1 a rebuild queues the track; with 0 it counts only for hasUploadJobs.
  void addTrack(const std::string& sendData, int isPublished = 1) {
    exec(
        "insert into ovt_filmsharedtrack (unitId, userId, publicName, publicType, fraction, "
        "taskTime, isPublished, isReady, sendData) values (3, 12, 'n', 1, 90, "
        "'20240101000000', " +
        std::to_string(isPublished) + ", 1, " + sql::SqlTextLiteral(sendData) + ")");
  }

  // The item of entry under key, all ANSI.
  static std::string itemOf(const std::string& key, const std::string& entry) {
    return key + "@" + std::to_string(kQueueUser) + "@" + entry;
  }
  std::string fileOf(const std::string& item) {
    // The folder is the text before the first "@", the key, giving the same
    // task_wav_up/key/item.mp3 path that finishUploadItem checks and deletes.
    return dir_.file("task_wav_up/" + item.substr(0, item.find('@')) + "/" + item + ".mp3");
  }
  // Writes the recording of entry (ANSI) under key and answers its item.
  std::string record(const std::string& key, const std::string& entry, size_t size = 100) {
    // Write recordings before loadResultWavList: the rebuild reads the size into uploadTotal (300
    // and 500 in the first test), and a missing file lets a report finish whatever the row says.
    const std::string item = itemOf(key, entry);
    dir_.write("task_wav_up/" + key + "/" + item + ".mp3", std::string(size, 'm'));
    return item;
  }

  // Sets the row's status as the upload job's outcome does.
  void setStatus(int uploadId, int status) {
    exec("update ovt_uploadrecord set uploadStatus = " + std::to_string(status) +
         " where _ID = " + std::to_string(uploadId));
  }

  // A walking call with an ANSI report; the answer back in ANSI.
  std::string next(int uploadId, const std::string& reported) {
    // Converts the report to UTF-8 as the pages send it, and the answer back, so it compares with
    // ANSI items from itemOf and record.
    return Utf8ToAnsi(engine_.getNextUploadResultWavJson(uploadId, AnsiToUtf8(reported)));
  }
  static std::string answer(int uploadId, const std::string& item) {
    // Copies the engine's layout, space before "}" included; the item goes in unescaped, so an
    // item holding a quote must be passed already escaped.
    return "{\"uploadid\":" + std::to_string(uploadId) + ",\"nextresultwav\":\"" + item + "\" }";
  }

  std::string result(const std::string& uuid) {
    // "sendData|isUploadedWav", NULL sendData as empty: "b@r2@c@d@e|2" while one entry waits, "|3"
    // once none does.
    return rows(
        "select ifnull(sendData, '') || '|' || isUploadedWav as x from ovt_resultlist "
        "where resultUuid = " +
        sql::SqlTextLiteral(uuid));
  }
  std::string uploadRows() {
    // One "_ID:wavItem:uploadTotal:uploadStatus:isDel" piece per row in _ID order, e.g.
    // "1:a@r1@c@d@e:300:0:0".
    return rows(
        "select _ID || ':' || wavItem || ':' || uploadTotal || ':' || uploadStatus || ':' "
        "|| isDel as x from ovt_uploadrecord order by _ID");
  }

  testsupport::TempDir dir_;
  RunningEngine engine_;
};

TEST_F(UploadQueueTest, AWalkFinishesEachEntryOnceItsUploadIsDone) {
  addResult(kQueueKey, std::string(kQueueEntryA) + ";" + kQueueEntryB);
  const std::string a = record(kQueueKey, kQueueEntryA, 300);
  const std::string b = record(kQueueKey, kQueueEntryB, 500);
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(uploadRows(), "1:a@r1@c@d@e:300:0:0;2:b@r2@c@d@e:500:0:0");

  // Taking an item does not remove it; only a report does, so without one the same item comes
  // back.
  EXPECT_EQ(next(0, ""), answer(1, a));
  setStatus(1, 3);
  // Row 1 matches A and is at 3, so A's file goes and A leaves sendData; with B pending
  // isUploadedWav becomes 2, and the folder stays because B's file is in it.
  EXPECT_EQ(next(1, a), answer(2, b));
  EXPECT_FALSE(PathExists(fileOf(a)));
  EXPECT_TRUE(PathExists(fileOf(b)));
  EXPECT_EQ(result(kQueueKey), std::string(kQueueEntryB) + "|2");

  setStatus(2, 3);
  // The last entry empties sendData (isUploadedWav 3) and the folder; no rebuild runs because a
  // report came.
  EXPECT_EQ(next(2, b), answer(0, ""));
  EXPECT_EQ(result(kQueueKey), "|3");
  EXPECT_FALSE(PathExists(dir_.file(std::string("task_wav_up/") + kQueueKey)));
  // The key has left the queue, and the result is not queued again.
  EXPECT_FALSE(engine_.hasUploadJobs());
  // No report and an empty queue: the call rebuilds, but the emptied sendData yields no entry, so
  // nothing is queued and no row is added.
  EXPECT_EQ(next(0, ""), answer(0, ""));
  EXPECT_EQ(next(0, ""), answer(0, ""));
  // The rows stay live (isDel 0): only getUploadJobsJson archives them.
  EXPECT_EQ(uploadRows(), "1:a@r1@c@d@e:300:3:0;2:b@r2@c@d@e:500:3:0");
}

TEST_F(UploadQueueTest, ACallWithoutReportThatFindsNothingRebuildsForTheNext) {
  EXPECT_EQ(engine_.getNextUploadResultWavJson(0, ""), R"({"uploadid":0,"nextresultwav":"" })");
  EXPECT_EQ(engine_.getNextUploadResultWav(""), "");

  // Rows that came after the last rebuild reach the walk one call later.
  addResult(kQueueKey, kQueueEntryA);
  const std::string a = record(kQueueKey, kQueueEntryA);
  // The queue is still empty, so this call answers nothing and only then rebuilds.
  EXPECT_EQ(engine_.getNextUploadResultWav(""), "");
  EXPECT_EQ(engine_.getNextUploadResultWav(""), a);
  EXPECT_EQ(next(0, ""), answer(1, a));
  // A report that is no item changes nothing.
  EXPECT_EQ(next(0, "x@y"), answer(1, a));
  EXPECT_EQ(result(kQueueKey), std::string(kQueueEntryA) + "|1");
}

TEST_F(UploadQueueTest, ARebuildStoppedByADatabaseErrorKeepsWhatItFoundWithItsRows) {
  const std::string second = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  addResult(kQueueKey, kQueueEntryA);
  addResult(second, std::string(kQueueEntryB) + ";c@r3@c@d@e");
  addResult("d1b2c3d4-0000-4000-8000-000000000003", "d@r4@c@d@e");
  // The trigger makes the insert of c's row throw, stopping the rebuild inside the second result.
  exec(
      "create trigger refuse_row before insert on ovt_uploadrecord "
      "when new.wavItem = 'c@r3@c@d@e' begin select raise(abort, 'refused'); end");
  ASSERT_TRUE(engine_.loadResultWavList());
  // Only A and B got rows; the third result, after the error, was never reached.
  EXPECT_EQ(rows("select wavItem as x from ovt_uploadrecord order by _ID"),
            std::string(kQueueEntryA) + ";" + kQueueEntryB);
  EXPECT_EQ(next(0, ""), answer(1, itemOf(kQueueKey, kQueueEntryA)));
  EXPECT_EQ(next(0, itemOf(kQueueKey, kQueueEntryA)), answer(2, itemOf(second, kQueueEntryB)));
  // c is queued, because a key's pending text enters the queue before its rows are made, but it
  // has no row, so its upload id is 0.
  EXPECT_EQ(next(0, itemOf(second, kQueueEntryB)), answer(0, itemOf(second, "c@r3@c@d@e")));
  // No recordings exist in this test, so each report finishes its item whatever its row's status.
  EXPECT_EQ(next(0, itemOf(second, "c@r3@c@d@e")), answer(0, ""));
}

TEST_F(UploadQueueTest, OnlyReadyRecordingsWithSafeNamesAreQueuedInKeyOrder) {
  // The queue map orders keys by byte value: digits, upper case, lower case, so the walk goes
  // 0f8f, C56A, a1b2, b1b2 whatever the insert order.
  const std::string digitKey = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const std::string upperKey = "C56A4180-65AA-42EC-A945-5FD21DEC0538";
  const std::string lowerKey = "a1b2c3d4-0000-4000-8000-000000000001";
  const std::string trackKey = "b1b2c3d4-0000-4000-8000-000000000002";
  const std::string otherKey = "d1b2c3d4-0000-4000-8000-000000000003";
  addResult(lowerKey, "l@r@c@d@e", 0, 92);       // contest type with objId 0
  addResult(digitKey, "x@r@c@d@e;;y@r@c@d@e");   // homework, two entries
  addResult(upperKey, "u@r@c@d@e", -3, 10);      // a contest stage of type 10
  addResult(otherKey, "h@r@c@d@e", 5, 10);       // not queued: homework of type 10
  addResult(otherKey, "f@r@c@d@e", 0, 1);        // not queued: free practice
  addResult(otherKey, "n@r@c@d@e", 7, 1, 1, 1);  // not queued: not sent yet
  addResult(otherKey, "n@r@c@d@e", 7, 1, 0, 0);  // not queued: not ready
  addResult("..", "p@r@c@d@e");                  // not queued: keys name folders
  addResult("a/b", "p@r@c@d@e");
  addResult(otherKey, "../../v@r@c@d@e;s\\t@r@c@d@e");  // not queued: entries name files
  addResult(otherKey, "x@y;g@r@c@d@e@f");               // not queued: no entry of five fields
  addTrack("t@" + trackKey + "@c@d@e");
  addTrack("t@" + otherKey + "@c@d");       // not queued: four fields
  addTrack("t@" + otherKey + "@c@d@e", 0);  // not queued: not published
  addTrack("t@..@c@d@e");

  ASSERT_TRUE(engine_.loadResultWavList());
  std::vector<std::string> walked;
  std::string reported;
  int uploadId = 0;
  // Reports each answered item with its id; with no files, every report finishes its item and the
  // loop ends at the empty answer.
  for (std::string answered = next(uploadId, reported); answered != answer(0, "");
       answered = next(uploadId, reported)) {
    const size_t idEnd = answered.find(',');
    uploadId = std::stoi(answered.substr(answered.find(':') + 1, idEnd));
    // 18 is the length of ',"nextresultwav":"' and 3 that of the closing '" }', leaving the bare
    // item.
    reported = answered.substr(idEnd + 18, answered.size() - idEnd - 18 - 3);
    walked.push_back(reported);
    // Stops a walk that would hand the same item out forever.
    ASSERT_LT(walked.size(), 10u);
  }
  // digitKey's empty piece between ";;" is dropped; upperKey passes because the type-10 skip
  // applies only to objId >= 0.
  EXPECT_EQ(walked,
            (std::vector<std::string>{itemOf(digitKey, "x@r@c@d@e"), itemOf(digitKey, "y@r@c@d@e"),
                                      itemOf(upperKey, "u@r@c@d@e"), itemOf(lowerKey, "l@r@c@d@e"),
                                      itemOf(trackKey, "t@" + trackKey + "@c@d@e")}));
  // Rows follow the rebuild's order instead: results in table order, lowerKey first, then tracks.
  EXPECT_EQ(rows("select wavItem as x from ovt_uploadrecord order by _ID"),
            "l@r@c@d@e;x@r@c@d@e;y@r@c@d@e;u@r@c@d@e;t@" + trackKey + "@c@d@e");
}

TEST_F(UploadQueueTest, ReportsOfItemsTheQueueNeverHandsOutTouchNoFile) {
  addResult(kQueueKey, kQueueEntryA);
  const std::string a = record(kQueueKey, kQueueEntryA);
  // Files a report could name: outside "task_wav_up", or inside through a separator.
  const std::string outside = dir_.write("..@12@a@r1@c@d@e.wav", "keep");
  std::filesystem::create_directories(
      dir_.file("task_wav_up/" + std::string(kQueueKey) + "/" + kQueueKey + "@12@.."));
  const std::string climbed = dir_.write("v@r@c@d@e.wav", "keep");
  ASSERT_TRUE(engine_.loadResultWavList());
  for (const std::string& reported :
       {std::string("..@12@a@r1@c@d@e"), std::string(kQueueKey) + "@12@../../../../v@r@c@d@e",
        std::string("a/b@12@a@r1@c@d@e")}) {
    SCOPED_TRACE(reported);
    // Each report fails the UUID or separator check, so nothing is touched, and the still queued A
    // comes back with row 1.
    EXPECT_EQ(next(0, reported), answer(1, a));
  }
  EXPECT_EQ(QueueBytesOf(outside), "keep");
  EXPECT_EQ(QueueBytesOf(climbed), "keep");
  EXPECT_TRUE(PathExists(fileOf(a)));
  EXPECT_EQ(result(kQueueKey), std::string(kQueueEntryA) + "|1");
}

TEST_F(UploadQueueTest, QuotesInEntriesAndDubbingTracksFinishLikeAnyOther) {
  const std::string trackKey = "b1b2c3d4-0000-4000-8000-000000000002";
  const std::string quoted = "it's@r1@c@d@e";
  const std::string trackEntry = "t@" + trackKey + "@c@d@e";
  addResult(kQueueKey, quoted + ";" + kQueueEntryB);
  addTrack(trackEntry);
  const std::string q = record(kQueueKey, quoted);
  const std::string b = record(kQueueKey, kQueueEntryB);
  const std::string t = record(trackKey, trackEntry);
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(rows("select wavItem as x from ovt_uploadrecord order by _ID"),
            quoted + ";" + kQueueEntryB + ";" + trackEntry);

  // kQueueKey sorts before trackKey, so both result entries come before the track.
  EXPECT_EQ(next(0, ""), answer(1, q));
  setStatus(1, 3);
  EXPECT_EQ(next(1, q), answer(2, b));
  EXPECT_EQ(result(kQueueKey), std::string(kQueueEntryB) + "|2");
  EXPECT_FALSE(PathExists(fileOf(q)));
  setStatus(2, 3);
  // The track entry's second field equals its key, so finishing it takes the dubbing-track branch.
  EXPECT_EQ(next(2, b), answer(3, t));
  setStatus(3, 3);
  EXPECT_EQ(next(3, t), answer(0, ""));
  EXPECT_FALSE(PathExists(fileOf(t)));
  // That branch empties the track's sendData, and a rebuild skips an empty text because it is not
  // five fields.
  EXPECT_EQ(rows("select '[' || sendData || ']' as x from ovt_filmsharedtrack"), "[]");
  // Nothing is queued again.
  EXPECT_EQ(next(0, ""), answer(0, ""));
  EXPECT_EQ(next(0, ""), answer(0, ""));
}

TEST_F(UploadQueueTest, ARecordingQueuedAgainAfterArchivingIsTrackedByItsNewRow) {
  addResult(kQueueKey, std::string(kQueueEntryA) + ";" + kQueueEntryB);
  const std::string a = record(kQueueKey, kQueueEntryA);
  ASSERT_TRUE(engine_.loadResultWavList());
  // The second rebuild finds a live row for each entry and adds none.
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(rows("select count(*) as x from ovt_uploadrecord"), "2");

  // Both uploaded, their reports never came: the summary archives the batch.
  setStatus(1, 3);
  setStatus(2, 3);
  std::string json;
  // All live rows are at 3, so the summary archives both, and answers true because the queue still
  // holds entries.
  EXPECT_TRUE(engine_.getUploadJobsJson(json));
  // With no live row left, the rebuild makes rows 3 (A) and 4 (B) at status 0.
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(rows("select _ID || ':' || uploadStatus || ':' || isDel as x from ovt_uploadrecord "
                 "where wavItem = 'a@r1@c@d@e' order by _ID"),
            "1:3:1;3:0:0");
  EXPECT_EQ(next(0, ""), answer(3, a));

  // The archived row at 3 does not stand for the live one: the item is not finished.
  EXPECT_EQ(next(0, a), answer(4, itemOf(kQueueKey, kQueueEntryB)));
  EXPECT_TRUE(PathExists(fileOf(a)));
  setStatus(3, 3);
  // The rebuild queues A again; its live row is now at 3, so the report finishes it.
  EXPECT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(next(0, a), answer(4, itemOf(kQueueKey, kQueueEntryB)));
  EXPECT_FALSE(PathExists(fileOf(a)));
}

TEST_F(UploadQueueTest, AFailedUploadKeepsItsRecordingForTheNextWalk) {
  addResult(kQueueKey, std::string(kQueueEntryA) + ";" + kQueueEntryB);
  const std::string a = record(kQueueKey, kQueueEntryA);
  const std::string b = record(kQueueKey, kQueueEntryB);
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(next(0, ""), answer(1, a));

  // "OVT_ERROR" left A's row at 0; B's row at 3 is another recording's.
  setStatus(2, 3);
  // Row 2 names B, so it is ignored and A's own row 1, at 0, decides: not done, and the file
  // stays.
  EXPECT_EQ(next(2, a), answer(2, b));
  EXPECT_TRUE(PathExists(fileOf(a)));
  EXPECT_EQ(result(kQueueKey), std::string(kQueueEntryA) + ";" + kQueueEntryB + "|1");
  // B's row is at 3, so B finishes; sendData keeps A and isUploadedWav goes from 1 to 2.
  EXPECT_EQ(next(2, b), answer(0, ""));
  EXPECT_EQ(result(kQueueKey), std::string(kQueueEntryA) + "|2");

  // The next walk offers A again.
  EXPECT_EQ(next(0, ""), answer(0, ""));
  EXPECT_EQ(next(0, ""), answer(1, a));
  // A recording that is gone has nothing left to upload: it finishes whatever its row says.
  std::filesystem::remove(fileOf(a));
  // The missing file makes the item done, and row 1 is raised to 3.
  EXPECT_EQ(next(1, a), answer(0, ""));
  EXPECT_EQ(result(kQueueKey), "|3");
  EXPECT_EQ(rows("select uploadStatus as x from ovt_uploadrecord order by _ID"), "3;3");
}

TEST_F(UploadQueueTest, ItemsTravelInUtf8AndMatchTheirAnsiRowsAndFiles) {
  const std::string entryUtf8 = "录音@r1@c@d@e";
  const std::string entry = Utf8ToAnsi(entryUtf8);
  // The entry must change under conversion, or the test could not tell UTF-8 from ANSI texts.
  ASSERT_NE(entry, entryUtf8);
  addResult(kQueueKey, entryUtf8);
  const std::string item = record(kQueueKey, entry);
  ASSERT_TRUE(engine_.loadResultWavList());
  // The rebuild converts sendData to ANSI before making rows, so wavItem holds the converted
  // bytes.
  EXPECT_EQ(rows("select wavItem as x from ovt_uploadrecord"), entry);

  const std::string itemUtf8 = AnsiToUtf8(item);
  // This call takes nothing off the queue, so the JSON call next gets the same item.
  EXPECT_EQ(engine_.getNextUploadResultWav(""), itemUtf8);
  EXPECT_EQ(engine_.getNextUploadResultWavJson(0, ""), answer(1, itemUtf8));
  setStatus(1, 3);
  EXPECT_EQ(engine_.getNextUploadResultWavJson(1, itemUtf8), answer(0, ""));
  EXPECT_FALSE(PathExists(fileOf(item)));
  EXPECT_EQ(result(kQueueKey), "|3");
}

// In CP936 the second byte of "這" is "@": the entry still has five fields, so it is queued,
// handed out and finished like any other.
TEST_F(UploadQueueTest, ACharacterEndingInAnAtByteIsNoFieldSeparator) {
  const std::string entryUtf8 = "這@r1@c@d@e";
  const std::string entry = Utf8ToAnsi(entryUtf8);
  // Guards the premise of the case: the converted entry must begin with these two bytes.
  ASSERT_EQ(entry.substr(0, 2), "\xDF\x40");
  addResult(kQueueKey, entryUtf8);
  const std::string item = record(kQueueKey, entry);
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(rows("select wavItem as x from ovt_uploadrecord"), entry);
  EXPECT_EQ(next(0, ""), answer(1, item));
  setStatus(1, 3);
  EXPECT_EQ(next(1, item), answer(0, ""));
  EXPECT_FALSE(PathExists(fileOf(item)));
  EXPECT_EQ(result(kQueueKey), "|3");
}

// The queue belongs to the user it was built for: the next user starts with an empty one, and
// its items carry that user's id.
TEST_F(UploadQueueTest, ASwitchOfUserEmptiesTheQueue) {
  addResult(kQueueKey, kQueueEntryA);
  const std::string a = record(kQueueKey, kQueueEntryA);
  ASSERT_TRUE(engine_.loadResultWavList());
  ASSERT_TRUE(engine_.hasUploadJobs());

  // After the switch the queue is empty and the new user's database has nothing waiting, so both
  // checks answer false.
  engine_.switchUser(kQueueUser + 1);
  EXPECT_FALSE(engine_.hasUploadJobs());
  std::string json;
  EXPECT_FALSE(engine_.getUploadJobsJson(json));
  EXPECT_EQ(next(0, ""), answer(0, ""));
  const std::string otherKey = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  // Written to the new user's database; no recording exists, so its row has uploadTotal 0.
  addResult(otherKey, kQueueEntryB);
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_EQ(next(0, ""),
            answer(1, otherKey + "@" + std::to_string(kQueueUser + 1) + "@" + kQueueEntryB));

  // Back again, the first user's recording is offered anew.
  engine_.switchUser(kQueueUser);
  // The result is sent (isLocalOnly 0), so only a queued entry could count, and the switch emptied
  // the queue.
  EXPECT_FALSE(engine_.hasUploadJobs());
  EXPECT_EQ(next(0, ""), answer(0, ""));
  // The rebuild reuses A's live row 1 rather than adding one.
  EXPECT_EQ(next(0, ""), answer(1, a));
  EXPECT_TRUE(PathExists(fileOf(a)));
}

TEST_F(UploadQueueTest, NextItemIsJsonEscaped) {
  const std::string entry = "q\"@r1@c@d@e";
  addResult(kQueueKey, entry);
  ASSERT_TRUE(engine_.loadResultWavList());
  // JsonString escapes the quote but answer does not, so the expected item is written escaped.
  EXPECT_EQ(next(0, ""), answer(1, std::string(kQueueKey) + "@12@q\\\"@r1@c@d@e"));
}

TEST_F(UploadQueueTest, TheSummaryCountsLiveRowsAndArchivesAFinishedBatch) {
  exec(
      "insert into ovt_uploadrecord (resultUuid, wavItem, uploadTotal, uploadNow, uploadSpeed, "
      "uploadStatus, isDel) values ('k', 'w0', 100, 0, 0, 0, 0), ('k', 'w1', 200, 50, 7, 1, 0), "
      "('k', 'w2', 300, 300, 9, 3, 0), ('k', 'w3', 4000, 40, 5, 1, 1)");
  std::string json;
  // Archived w3 is skipped: 3 live, 1 done, size 100+200+300 = 600, uploaded 50 (sending) + 300
  // (done) = 350, speed 7 from the sending row; nothing archived, and false with an empty queue.
  EXPECT_FALSE(engine_.getUploadJobsJson(json));
  EXPECT_EQ(json,
            R"({"totalupload":3,"uploaded":1,"totaluploadSize":600,"uploadedSize":350,"speed":7})");
  EXPECT_EQ(rows("select sum(isDel) as x from ovt_uploadrecord"), "1");

  // With the queue holding entries the answer is true.
  addResult(kQueueKey, kQueueEntryA);
  // The rebuild adds row 5 for A with uploadTotal 0, since no recording was written.
  ASSERT_TRUE(engine_.loadResultWavList());
  EXPECT_TRUE(engine_.getUploadJobsJson(json));

  exec("update ovt_uploadrecord set uploadStatus = 3, uploadNow = uploadTotal");
  EXPECT_TRUE(engine_.getUploadJobsJson(json));
  // Live rows w0, w1, w2 and A, sizes 100+200+300+0 = 600, all done, so this call archives them
  // and the next counts none.
  EXPECT_EQ(json,
            R"({"totalupload":4,"uploaded":4,"totaluploadSize":600,"uploadedSize":600,"speed":0})");
  // Still true: the queue holds A whatever the rows say.
  EXPECT_TRUE(engine_.getUploadJobsJson(json));
  EXPECT_EQ(json,
            R"({"totalupload":0,"uploaded":0,"totaluploadSize":0,"uploadedSize":0,"speed":0})");
  EXPECT_EQ(rows("select count(*) as x from ovt_uploadrecord where isDel == 0"), "0");
}

TEST_F(UploadQueueTest, AnArchivingThatFailsIsRolledBack) {
  exec(
      "insert into ovt_uploadrecord (resultUuid, wavItem, uploadTotal, uploadNow, uploadSpeed, "
      "uploadStatus, isDel) values ('k', 'w1', 10, 10, 0, 3, 0), ('k', 'w2', 20, 20, 0, 3, 0)");
  // The refusal hits row 2 after row 1's update inside the same transaction.
  exec(
      "create trigger refuse_archive before update of isDel on ovt_uploadrecord "
      "when new._ID = 2 begin select raise(abort, 'refused'); end");
  // Adds live row 3 at 0, so the first summary finds 2 of 3 done and archives nothing: sizes
  // 10+20+0 = 30, uploaded 10+20 = 30.
  addResult(kQueueKey, kQueueEntryA);
  ASSERT_TRUE(engine_.loadResultWavList());
  std::string json;
  EXPECT_TRUE(engine_.getUploadJobsJson(json));
  EXPECT_EQ(json,
            R"({"totalupload":3,"uploaded":2,"totaluploadSize":30,"uploadedSize":30,"speed":0})");
  exec("update ovt_uploadrecord set uploadStatus = 3");
  EXPECT_FALSE(engine_.getUploadJobsJson(json));
  // Row 1's isDel change did not survive: all three rows are still live.
  EXPECT_EQ(rows("select count(*) as x from ovt_uploadrecord where isDel == 0"), "3");
  // The connection is not left inside the transaction.
  sql::Transaction transaction;
  EXPECT_TRUE(transaction.begin(engine_.openUserDatabase().getHandle()));
  EXPECT_TRUE(transaction.commit(engine_.openUserDatabase().getHandle()));
}

// What the database holds when hasUploadJobs is asked.
struct WaitingCase {
  const char* name;
  const char* result;  // "objId,type,isLocalOnly,isReady" of a result row; null: none
  // Tracks added with isPublished 0 and empty sendData.
  int unpublishedTracks;
  bool queued;  // a sent result with a recording, after a rebuild
  bool expected;
};

void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.name; }

class UploadQueueWaitingTest : public UploadQueueTest,
                               public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(UploadQueueWaitingTest, AnswersWhetherResultsOrRecordingsWait) {
  const WaitingCase& c = GetParam();
  if (c.result != nullptr) {
    int objId = 0, type = 0, isLocalOnly = 0, isReady = 0;
    ASSERT_EQ(std::sscanf(c.result, "%d,%d,%d,%d", &objId, &type, &isLocalOnly, &isReady), 4);
    // Empty sendData: this row can count only through hasUploadJobs's own query, never through the
    // queue.
    addResult(kQueueKey, "", objId, type, isLocalOnly, isReady);
  }
  for (int i = 0; i < c.unpublishedTracks; ++i) addTrack("", 0);
  if (c.queued) {
    // Changing the first character gives a second key; this result is sent (isLocalOnly 0), so it
    // counts only through the queue the rebuild fills.
    addResult(std::string(kQueueKey).replace(0, 1, "4"), kQueueEntryA);
    ASSERT_TRUE(engine_.loadResultWavList());
  }
  EXPECT_EQ(engine_.hasUploadJobs(), c.expected);
}

// ContestOfAnotherType passes "objId <> 0" but fails "objId > 0 OR type in (91, 92, 93)", so it
// does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadQueueWaitingTest,
    ::testing::Values(WaitingCase{"Nothing", nullptr, 0, false, false},
                      WaitingCase{"ReadyHomework", "7,1,1,1", 0, false, true},
                      WaitingCase{"UnreadyHomework", "7,1,1,0", 0, false, false},
                      WaitingCase{"SentHomework", "7,1,0,1", 0, false, false},
                      WaitingCase{"ContestOfType92", "-3,92,1,1", 0, false, true},
                      WaitingCase{"ContestOfAnotherType", "-3,5,1,1", 0, false, false},
                      WaitingCase{"UnpublishedTrack", nullptr, 1, false, true},
                      WaitingCase{"QueuedRecording", nullptr, 0, true, true}),
    testsupport::CaseName<WaitingCase>);

TEST(UploadQueueWithoutUserTest, NothingWaitsAndTheSummaryIsZero) {
  // Neither configured nor signed in: no user database opens, so the rebuild swaps in an empty
  // queue and still answers true.
  RunningEngine engine;
  std::string json;
  EXPECT_TRUE(engine.loadResultWavList());
  EXPECT_EQ(engine.getNextUploadResultWavJson(0, ""), R"({"uploadid":0,"nextresultwav":"" })");
  EXPECT_FALSE(engine.hasUploadJobs());
  EXPECT_FALSE(engine.getUploadJobsJson(json));
  EXPECT_EQ(json,
            R"({"totalupload":0,"uploaded":0,"totaluploadSize":0,"uploadedSize":0,"speed":0})");
}

}  // namespace
}  // namespace core
