// The upload queue: the recordings that wait in "task_wav_up", rebuilt from the user database
// into the in-memory map with one ovt_uploadrecord row each, handed to the pages one item at a
// time, finished once their upload is known to be done, and summarised for the pages.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cinttypes>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/engine_registries.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/transaction.h"

namespace core {

namespace {

// uploadStatus of ovt_uploadrecord: waiting, transferring, done.
constexpr int kUploadWaiting = 0;
constexpr int kUploadSending = 1;
constexpr int kUploadDone = 3;

int64_t IntegerOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value == nullptr ? 0 : value->asInteger();
}

std::string TextOf(const sql::Record& row, const char* column) {
  const sql::Value* value = row.getValue(column);
  return value == nullptr || value->isNull() ? std::string() : value->asString();
}

// The pieces of a pending text, empty ones dropped.
std::vector<std::string> EntriesOf(const std::string& pending) {
  std::vector<std::string> entries;
  SplitString(entries, pending, ";", false);
  return entries;
}

// pending without the pieces equal to entry (and without empty pieces).
std::string PendingWithout(const std::string& pending, const std::string& entry) {
  std::string remaining;
  for (const std::string& piece : EntriesOf(pending)) {
    if (piece == entry) continue;
    if (!remaining.empty()) remaining += ";";
    remaining += piece;
  }
  return remaining;
}

std::string RecordingCondition(const std::string& key, const std::string& entry) {
  return "resultUuid = " + sql::SqlTextLiteral(key) +
         " AND wavItem = " + sql::SqlTextLiteral(entry);
}

// Loads the upload row of (key, entry): the live one, else the first of the archived ones.
// Answers it, or null when there is none. Throws sql::Exception.
sql::Record* FindUploadRow(sql::Table& uploads, const std::string& key, const std::string& entry) {
  const std::string condition = RecordingCondition(key, entry);
  uploads.open(condition + " AND isDel == 0", "_ID");
  if (uploads.recordCount() > 0) return uploads.getTopRecord();
  // An archived row answers only while no live one exists: a recording queued again after
  // archiving must be tracked by its new row, or its batch is never complete.
  uploads.open(condition, "_ID");
  return uploads.getTopRecord();
}

// What a rebuild adds for one recording: the queue's pending entries of its key, and a live
// upload row when there is none. Throws sql::Exception.
class QueueBuilder {
 public:
  QueueBuilder(const UserDatabase& database, const std::string& uploadFolder)
      : uploads_(database.getHandle(), "ovt_uploadrecord", sql::kOvtUploadRecord),
        uploadFolder_(uploadFolder),
        userId_(std::to_string(database.userId())) {}

  // Queues the entries of pending under key (the first pending text of a key stays), each
  // with its upload row. A key that is not a UUID, or an entry holding a separator, gets
  // nothing: their texts name folders and files. Nor does an entry of another field count
  // than five: it has no recording, and its item, not of seven fields, could never be
  // reported finished, so a walk would hand it out again and again.
  void add(std::map<std::string, std::string>& queue, const std::string& key,
           const std::string& pending) {
    if (!IsUuidText(key)) return;
    std::string kept;
    std::vector<std::string> fields;
    for (const std::string& entry : EntriesOf(pending)) {
      SplitAnsiString(fields, entry, "@", true);
      if (fields.size() != 5 || HoldsPathSeparator(entry)) continue;
      if (!kept.empty()) kept += ";";
      kept += entry;
    }
    if (kept.empty()) return;
    queue.emplace(key, kept);
    for (const std::string& entry : EntriesOf(kept)) addUploadRow(key, entry);
  }

 private:
  void addUploadRow(const std::string& key, const std::string& entry) {
    uploads_.open(RecordingCondition(key, entry) + " AND isDel == 0");
    if (uploads_.recordCount() > 0) return;
    const std::string file =
        uploadFolder_ + "/" + key + "/" + key + "@" + userId_ + "@" + entry + ".mp3";
    sql::Record row(uploads_.fields());
    row.setString("resultUuid", key);
    row.setString("wavItem", entry);
    row.setInteger("uploadTotal", PathExists(file) ? GetFileSize64(file) : 0);
    row.setInteger("uploadNow", 0);
    row.setInteger("uploadSpeed", 0);
    row.setInteger("uploadStatus", kUploadWaiting);
    row.setBool("isDel", false);
    uploads_.addRecord(&row);
  }

  sql::Table uploads_;
  const std::string uploadFolder_;
  const std::string userId_;
};

// text as a JSON string, in UTF-8 like text.
std::string JsonString(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

bool RunningEngine::loadResultWavList() {
  std::map<std::string, std::string> queue;
  const UserDatabase database = openUserDatabase();
  if (database.isOpen()) {
    // One transaction: the lookups and inserts of many recordings go at once, and a second
    // rebuild waits for this one, so no recording gets two live rows.
    sql::Transaction transaction;
    bool begun = false;
    try {
      begun = transaction.begin(database.getHandle());
      QueueBuilder builder(database, programFolder_ + "/" + sql::kTaskWavUpDir);
      sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
      if (results.exists()) {
        results.open(
            "(objId <> 0  OR type in (91, 92, 93))  AND isReady == 1 AND isLocalOnly == 0");
        for (int i = 0; i < results.recordCount(); ++i) {
          const sql::Record& row = *results.getRecord(i);
          if (IntegerOf(row, "objId") >= 0 && IntegerOf(row, "type") == 10) continue;
          builder.add(queue, Utf8ToAnsi(TextOf(row, "resultUuid")),
                      Utf8ToAnsi(TextOf(row, "sendData")));
        }
      }
      sql::Table tracks(database.getHandle(), "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack);
      if (tracks.exists()) {
        tracks.open("isReady == 1 AND isPublished == 1");
        std::vector<std::string> fields;
        for (int i = 0; i < tracks.recordCount(); ++i) {
          const std::string entry = Utf8ToAnsi(TextOf(*tracks.getRecord(i), "sendData"));
          SplitAnsiString(fields, entry, "@", true);
          // One recording, named by its second field; ";" would split it into others.
          if (fields.size() != 5 || entry.find(';') != std::string::npos) continue;
          builder.add(queue, fields[1], entry);
        }
      }
    } catch (const sql::Exception&) {
      // The queue keeps what was found before the error, with the rows made for it.
    }
    try {
      if (begun) transaction.commit(database.getHandle());
    } catch (const sql::Exception&) {
      // Rolled back: the walk then finds no row for the new entries (upload id 0), and a
      // report of one finishes nothing until a later rebuild has made its row.
    }
  }
  std::lock_guard<std::mutex> lock(registries_->uploadQueueLock);
  // Built for a user who is no longer current: the queue belongs to the next one now.
  if (database.isOpen() && database.userId() != registries_->uploadQueueUserId) return true;
  registries_->uploadQueue.swap(queue);
  return true;
}

void RunningEngine::finishUploadItem(const std::string& item, int uploadId) {
  std::vector<std::string> fields;
  SplitAnsiString(fields, item, "@", true);
  if (fields.size() != 7) return;
  const std::string& key = fields[0];
  // The report names a file to delete and rows to change: only items the queue can hand out.
  if (!IsUuidText(key) || HoldsPathSeparator(item)) return;
  const std::string entry =
      fields[2] + "@" + fields[3] + "@" + fields[4] + "@" + fields[5] + "@" + fields[6];
  const std::string folder = programFolder_ + "/" + sql::kTaskWavUpDir + "/" + key;
  const std::string recording = folder + "/" + item;

  // Done when the upload row says so, or when there is nothing left to upload. A failed
  // upload leaves its row below 3, and its recording must stay for the next walk.
  bool done = !PathExists(recording + ".mp3");
  const UserDatabase database = openUserDatabase();
  sql::Table uploads(database.getHandle(), "ovt_uploadrecord", sql::kOvtUploadRecord);
  sql::Record* row = nullptr;
  try {
    if (database.isOpen() && uploads.exists()) {
      if (uploadId != 0) {
        uploads.open("_ID == " + std::to_string(uploadId));
        row = uploads.getTopRecord();
        // Another recording's row says nothing about this one.
        if (row != nullptr &&
            (TextOf(*row, "resultUuid") != key || TextOf(*row, "wavItem") != entry)) {
          row = nullptr;
        }
      }
      if (row == nullptr) row = FindUploadRow(uploads, key, entry);
      if (row != nullptr && IntegerOf(*row, "uploadStatus") == kUploadDone) done = true;
    }
  } catch (const sql::Exception&) {
    row = nullptr;
  }

  if (done) {
    std::error_code ignored;
    if (PathExists(recording + ".wav")) {
      std::filesystem::remove(recording + ".wav", ignored);
    } else {
      std::filesystem::remove(recording + ".mp3", ignored);
    }
    std::filesystem::remove(folder, ignored);  // only when empty
    try {
      if (database.isOpen()) {
        if (fields[3] != key) {
          sql::Table results(database.getHandle(), "ovt_resultlist", sql::kOvtResultList);
          if (results.exists()) {
            results.open("resultUuid == " + sql::SqlTextLiteral(AnsiToUtf8(key)));
            if (sql::Record* result = results.getTopRecord()) {
              const std::string remaining =
                  PendingWithout(Utf8ToAnsi(TextOf(*result, "sendData")), entry);
              result->setString("sendData", AnsiToUtf8(remaining));
              result->setInteger("isUploadedWav", remaining.empty() ? 3 : 2);
              results.updateRecord(result);
            }
          }
        } else {
          // A dubbing track's one recording: its field 1 is the key.
          sql::Table tracks(database.getHandle(), "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack);
          if (tracks.exists()) {
            tracks.open("sendData == " + sql::SqlTextLiteral(AnsiToUtf8(entry)));
            if (sql::Record* track = tracks.getTopRecord()) {
              track->setString("sendData", "");
              tracks.updateRecord(track);
            }
          }
        }
        if (row != nullptr && IntegerOf(*row, "uploadStatus") != kUploadDone) {
          row->setInteger("uploadStatus", kUploadDone);
          uploads.updateRecord(row);
        }
      }
    } catch (const sql::Exception&) {
      // The steps after the failing one are skipped; the walk goes on.
    }
  }

  // Finished or not, this walk is done with the entry; an unfinished one waits for the next
  // rebuild.
  std::lock_guard<std::mutex> lock(registries_->uploadQueueLock);
  auto found = registries_->uploadQueue.find(key);
  if (found == registries_->uploadQueue.end()) return;
  found->second = PendingWithout(found->second, entry);
  if (found->second.empty()) registries_->uploadQueue.erase(found);
}

std::string RunningEngine::takeNextUploadItem() {
  std::lock_guard<std::mutex> lock(registries_->uploadQueueLock);
  const std::string user = std::to_string(registries_->uploadQueueUserId);
  std::map<std::string, std::string>& queue = registries_->uploadQueue;
  while (!queue.empty()) {
    const std::vector<std::string> entries = EntriesOf(queue.begin()->second);
    if (!entries.empty()) return queue.begin()->first + "@" + user + "@" + entries.front();
    queue.erase(queue.begin());
  }
  return std::string();
}

std::string RunningEngine::getNextUploadResultWav(const std::string& preFinishedResultWavUtf8) {
  const std::string reported = Utf8ToAnsi(preFinishedResultWavUtf8);
  if (!reported.empty()) finishUploadItem(reported, 0);
  const std::string next = takeNextUploadItem();
  if (reported.empty() && next.empty()) loadResultWavList();
  return AnsiToUtf8(next);
}

std::string RunningEngine::getNextUploadResultWavJson(int uploadId,
                                                      const std::string& preFinishedResultWavUtf8) {
  const std::string reported = Utf8ToAnsi(preFinishedResultWavUtf8);
  if (!reported.empty()) finishUploadItem(reported, uploadId);
  const std::string next = takeNextUploadItem();
  int nextId = 0;
  if (!next.empty()) {
    const UserDatabase database = openUserDatabase();
    if (database.isOpen()) {
      const size_t keyEnd = next.find('@');
      const std::string entry = next.substr(next.find('@', keyEnd + 1) + 1);
      try {
        sql::Table uploads(database.getHandle(), "ovt_uploadrecord", sql::kOvtUploadRecord);
        if (const sql::Record* row = FindUploadRow(uploads, next.substr(0, keyEnd), entry)) {
          nextId = static_cast<int>(static_cast<uint32_t>(IntegerOf(*row, "_ID")));
        }
      } catch (const sql::Exception&) {
      }
    }
  }
  if (reported.empty() && next.empty()) loadResultWavList();
  return "{\"uploadid\":" + std::to_string(nextId) +
         ",\"nextresultwav\":" + JsonString(AnsiToUtf8(next)) + " }";
}

bool RunningEngine::hasUploadJobs() {
  {
    std::lock_guard<std::mutex> lock(registries_->uploadQueueLock);
    if (!registries_->uploadQueue.empty()) return true;
  }
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    // A row found is enough; its columns are not read.
    sql::RecordSet rows(database.getHandle());
    if (sql::Table(database.getHandle(), "ovt_resultlist", sql::kOvtResultList).exists()) {
      // Ready homework and contest results not yet sent; other negative objIds do not count.
      rows.query(
          "SELECT 1 FROM ovt_resultlist WHERE (objId <> 0  OR type in (91, 92, 93))"
          " AND isLocalOnly == 1 AND isReady == 1 AND (objId > 0 OR type in (91, 92, 93)) "
          "LIMIT 1");
      if (rows.count() > 0) return true;
    }
    if (sql::Table(database.getHandle(), "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack)
            .exists()) {
      rows.query(
          "SELECT 1 FROM ovt_filmsharedtrack WHERE isReady == 1 AND isPublished == 0 LIMIT 1");
      if (rows.count() > 0) return true;
    }
    return false;
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::getUploadJobsJson(std::string& json) {
  bool pending = false;
  {
    std::lock_guard<std::mutex> lock(registries_->uploadQueueLock);
    pending = !registries_->uploadQueue.empty();
  }
  int64_t total = 0;
  int64_t uploaded = 0;
  int64_t totalSize = 0;
  int64_t uploadedSize = 0;
  int64_t speed = 0;
  bool failed = false;
  const UserDatabase database = openUserDatabase();
  if (database.isOpen()) {
    try {
      sql::Table uploads(database.getHandle(), "ovt_uploadrecord", sql::kOvtUploadRecord);
      if (uploads.exists()) {
        uploads.open(" isDel == 0 ");
        for (int i = 0; i < uploads.recordCount(); ++i) {
          const sql::Record& row = *uploads.getRecord(i);
          ++total;
          totalSize += IntegerOf(row, "uploadTotal");
          const int64_t status = IntegerOf(row, "uploadStatus");
          if (status == kUploadSending) {
            speed = IntegerOf(row, "uploadSpeed");
            uploadedSize += IntegerOf(row, "uploadNow");
          } else if (status == kUploadDone) {
            ++uploaded;
            uploadedSize += IntegerOf(row, "uploadNow");
          }
        }
        if (total > 0 && uploaded == total) {
          // The batch is archived whole or not at all. Only rows still at 3: one a rebuild
          // added since the count is not done.
          sql::Transaction transaction;
          transaction.begin(database.getHandle());
          uploads.open(" isDel == 0 AND uploadStatus == 3");
          for (int i = 0; i < uploads.recordCount(); ++i) {
            sql::Record* row = uploads.getRecord(i);
            row->setBool("isDel", true);
            uploads.updateRecord(row);
          }
          transaction.commit(database.getHandle());
        }
      }
    } catch (const sql::Exception&) {
      failed = true;
    }
  }
  json = FormatString("{\"totalupload\":%" PRId64 ",\"uploaded\":%" PRId64
                      ",\"totaluploadSize\":%" PRId64 ",\"uploadedSize\":%" PRId64
                      ",\"speed\":%" PRId64 "}",
                      total, uploaded, totalSize, uploadedSize, speed);
  return pending && !failed;
}

}  // namespace core
