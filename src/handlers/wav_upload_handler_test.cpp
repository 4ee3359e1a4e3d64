// "JsExt.WavUpload" sent from a page: recordings uploaded by form post and through the object
// storage client to the loopback server, with the progress rows and answers that follow.

#include "handlers/wav_upload_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_transfer.h"
#include "core/files.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "platform/object_storage.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/job_gate.h"
#include "tests/support/scoped_environment.h"

namespace handlers {
namespace {

using testsupport::Reply;

constexpr char kWavUuid[] = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
constexpr int kWavUploadId = 7;
constexpr char kWavEntry[] = "a@r1@c@d@e";  // the recording of recordingItem()

class WavUploadTest : public testsupport::HandlerFixture {
 protected:
  WavUploadTest() {
    RegisterWavUploadHandler(delegates());
    engine_.createWorkerPools();
    execUser("insert into ovt_uploadrecord (_ID, resultUuid, wavItem, uploadStatus) values (" +
             std::to_string(kWavUploadId) + ", '" + kWavUuid + "', '" + kWavEntry + "', 5)");
    environment_.set(kStorageEndpointVariable,
                     server_.baseUrl().substr(7, server_.baseUrl().size() - 8));
  }
  ~WavUploadTest() override {
    engine_.destroyPools();
    platform::ClearStorageReplay();
  }

  // The item of a recording that exists, with its file of bytes bytes.
  std::string recordingItem(size_t bytes = 5000, const std::string& field2 = "a") {
    const std::string item = std::string(kWavUuid) + "@42@" + field2 + "@r1@c@d@e";
    programFolder_.write(std::string("task_wav_up/") + kWavUuid + "/" + item + ".mp3",
                         std::string(bytes, 'm'));
    return item;
  }

  // Sends a request and, when an answer is expected, answers its arguments once it came.
  CefRefPtr<CefListValue> upload(const std::string& item, bool answered = true,
                                 const std::string& name = "JsExt.WavUpload") {
    const size_t before = answers().size();
    CefRefPtr<CefProcessMessage> message = pageMessage(name);
    message->GetArgumentList()->SetString(0, core::AnsiToWide(item));
    message->GetArgumentList()->SetInt(1, kWavUploadId);
    sendFromPage(message);
    if (!answered) return nullptr;
    if (!recorder_.waitFor(platform::MultiByteToWide(platform::CodePage::kUtf8, name),
                           before + 1)) {
      ADD_FAILURE() << "no answer";
      return nullptr;
    }
    return answers()[before].arguments;
  }

  // Makes the upload row name the recording of entry (ANSI) under kWavUuid.
  void nameRow(const std::string& entry) {
    execUser("update ovt_uploadrecord set wavItem = " + sql::SqlTextLiteral(entry));
  }

  std::string rowStatus() {
    return userRows("select uploadStatus as x from ovt_uploadrecord where _ID = " +
                    std::to_string(kWavUploadId));
  }

  testsupport::ScopedEnvironment environment_;
};

std::string WavStatusOf(const CefRefPtr<CefListValue>& arguments) {
  return arguments ? core::WideToAnsi(arguments->GetString(0)) : "";
}

TEST_F(WavUploadTest, ItemsThatNameNoRecordingAreAnsweredAsUploaded) {
  const std::string good = recordingItem();
  const std::string uuid = kWavUuid;
  struct ItemCase {
    std::string item;
    // A file (below the program folder) where the item's recording would be looked for if
    // its key could name any folder; empty when there is none.
    std::string planted;
  };
  const std::vector<ItemCase> items = {
      {"", ""},
      {uuid + "@42@a@r1@c@d", ""},
      {uuid + "@42@a@r1@c@d@e@f", ""},
      {uuid + "@42@a@r1@c@d@missing", ""},
      {"..@42@a@r1@c@d@e", "..@42@a@r1@c@d@e.mp3"},
      {"a/b@42@a@r1@c@d@e", "task_wav_up/a/b/a/b@42@a@r1@c@d@e.mp3"},
      {uuid + "@42@a@r1@c/..@d@e", "task_wav_up/" + uuid + "/" + uuid + "@42@a@r1@c/..@d@e.mp3"},
      {uuid + "@42@a@r1@c\\x@d@e", "task_wav_up/" + uuid + "/" + uuid + "@42@a@r1@c\\x@d@e.mp3"},
      {"not-a-uuid@42@a@r1@c@d@e", "task_wav_up/not-a-uuid/not-a-uuid@42@a@r1@c@d@e.mp3"},
  };
  for (const ItemCase& c : items) {
    if (!c.planted.empty()) programFolder_.write(c.planted, "s");
  }
  for (const ItemCase& c : items) {
    const std::string& item = c.item;
    SCOPED_TRACE(item);
    CefRefPtr<CefListValue> arguments = upload(item);
    ASSERT_TRUE(arguments);
    EXPECT_EQ(WavStatusOf(arguments), "OVT_OK");
    EXPECT_EQ(arguments->GetInt(1), kWavUploadId);
  }
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_EQ(rowStatus(), "5");

  // Wrong argument lists and other names get nothing at all.
  CefRefPtr<CefProcessMessage> swapped = pageMessage("JsExt.WavUpload");
  swapped->GetArgumentList()->SetInt(0, 1);
  swapped->GetArgumentList()->SetString(1, core::AnsiToWide(good));
  sendFromPage(swapped);
  upload(good, false, "JsExt.WavUploadX");
  EXPECT_EQ(answers().size(), items.size());
}

struct StorageCase {
  int status;  // of the storage service; 0 for a refused connection
  const char* answer;
  const char* row;
};

TEST_F(WavUploadTest, StoragePutAnswersByTheServiceStatus) {
  const std::string item = recordingItem();
  engine_.setOssInfo("key-id", "test-secret", "bucket", "");
  const std::vector<StorageCase> cases = {{204, "OVT_OK", "3"},
                                          {302, "OVT_ERROR", "0"},
                                          {403, "OVT_ERROR", "0"},
                                          {0, "OVT_ERROR", "0"}};
  for (const StorageCase& c : cases) {
    SCOPED_TRACE(c.status);
    if (c.status == 0) {
      environment_.set(kStorageEndpointVariable,
                       server_.refusedBaseUrl().substr(7, server_.refusedBaseUrl().size() - 8));
    } else {
      server_.route("PUT", "/bucket/" + std::string(kWavUuid) + "%4042%40a%40r1%40c%40d%40e.mp3",
                    Reply::text("", c.status));
    }
    testing::internal::CaptureStderr();
    const std::string answer = WavStatusOf(upload(item));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(rowStatus(), c.row);
    EXPECT_NE(log.find(core::Utf8ToAnsi("开始上传 id:7, uuid:") + kWavUuid), std::string::npos);
    const char* outcome = c.row[0] == '3' ? "上传成功 id:7" : "上传失败 id:7";
    EXPECT_NE(log.find(core::Utf8ToAnsi(outcome)), std::string::npos) << log;
    EXPECT_EQ(log.find("test-secret"), std::string::npos);
  }
  EXPECT_TRUE(core::PathExists(
      programFolder_.file(std::string("task_wav_up/") + kWavUuid + "/" + item + ".mp3")));
}

TEST_F(WavUploadTest, FormPostAcceptsOnlyAResultOfTrue) {
  const std::string item = recordingItem();
  engine_.setOssInfo("key-id", "test-secret", "", "");  // no bucket: the form post
  struct FormCase {
    const char* reply;
    const char* answer;
    const char* row;
  };
  const std::vector<FormCase> cases = {{R"({"result":true})", "OVT_OK", "3"},
                                       {R"({"result":"true"})", "OVT_ERROR", "0"},
                                       {R"({"result":1})", "OVT_ERROR", "0"},
                                       {"true", "OVT_ERROR", "0"},
                                       {"<html>", "OVT_ERROR", "0"}};
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.reply);
    server_.route("POST", "/index.do?action=sendData", Reply::json(c.reply));
    EXPECT_EQ(WavStatusOf(upload(item)), c.answer);
    EXPECT_EQ(rowStatus(), c.row);
    const testsupport::RecordedRequest request = server_.lastRequest();
    EXPECT_FALSE(request.hasHeader("Expect"));
    ASSERT_EQ(request.parts.size(), 4u);
    EXPECT_EQ(request.parts[0].name, "userId");
    EXPECT_EQ(request.parts[0].content, "42");
    EXPECT_EQ(request.parts[1].name, "UUID");
    EXPECT_EQ(request.parts[1].content, kWavUuid);
    EXPECT_EQ(request.parts[2].name, "file");
    EXPECT_EQ(request.parts[2].filename, item + ".mp3");
    EXPECT_EQ(request.parts[2].content, std::string(5000, 'm'));
    EXPECT_EQ(request.parts[3].name, "submit");
    EXPECT_EQ(request.parts[3].content, "OK");
  }
}

// GBK characters whose second byte reads as "\" or "@" on its own: the item names a file
// inside its folder, has seven fields and must be uploaded, not answered as one without a
// recording.
TEST_F(WavUploadTest, DoubleByteCharactersEndingInASeparatorByteAreNoSeparators) {
  engine_.setOssInfo("key-id", "test-secret", "", "");
  server_.route("POST", "/index.do?action=sendData", Reply::json(R"({"result":true})"));
  for (const char* field : {"\xB1\x5C", "\xDF\x40"}) {
    SCOPED_TRACE(field);
    const size_t before = server_.requestCount();
    const std::string item = recordingItem(5000, field);
    nameRow(std::string(field) + "@r1@c@d@e");
    execUser("update ovt_uploadrecord set uploadStatus = 5");
    EXPECT_EQ(WavStatusOf(upload(item)), "OVT_OK");
    EXPECT_EQ(rowStatus(), "3");
    ASSERT_EQ(server_.requestCount(), before + 1);
    EXPECT_EQ(server_.lastRequest().parts.at(2).filename, item + ".mp3");
  }
}

// The outcome goes only to a row that still names the job's recording.
TEST_F(WavUploadTest, ARowOfAnotherRecordingKeepsItsStatus) {
  const std::string item = recordingItem();
  nameRow("b@r2@c@d@e");
  server_.route("POST", "/index.do?action=sendData", Reply::json(R"({"result":true})"));
  EXPECT_EQ(WavStatusOf(upload(item)), "OVT_OK");
  EXPECT_EQ(rowStatus(), "5");
}

// An upload belongs to the user who asked for it. User 2 logs in while user 1's upload runs,
// and user 2 has a row of the same upload id: the job's outcome changes nothing of user 2's,
// so user 2's walk keeps user 2's recording, which was never uploaded. User 1's recording is
// offered again at user 1's next login.
TEST_F(WavUploadTest, AnUploadRunningWhenAnotherUserLogsInLeavesTheirRowsAndFiles) {
  const int first = testsupport::kTestUserId;
  const int second = first + 1;
  const std::string otherUuid = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  const std::string otherEntry = "b@r2@c@d@e";
  // Each user's sent result with one recording, its upload row 7 waiting.
  const auto prepareUser = [&](int user, const std::string& uuid, const std::string& entry) {
    engine_.switchUser(user);
    execUser("delete from ovt_uploadrecord");
    execUser(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo, sendData, isUploadedWav) values ('" +
        uuid + "', 7, 3, 1, 0, 90, '20240101000000', 0, 1, 0, 0, '" + entry + "', 1)");
    execUser(
        "insert into ovt_uploadrecord (_ID, resultUuid, wavItem, uploadStatus, isDel) "
        "values (7, '" +
        uuid + "', '" + entry + "', 0, 0)");
    const std::string item = uuid + "@" + std::to_string(user) + "@" + entry;
    programFolder_.write("task_wav_up/" + uuid + "/" + item + ".mp3", "m");
    return item;
  };
  const std::string otherItem = prepareUser(second, otherUuid, otherEntry);
  const std::string item = prepareUser(first, kWavUuid, kWavEntry);
  const std::string otherFile =
      programFolder_.file("task_wav_up/" + otherUuid + "/" + otherItem + ".mp3");

  platform::SetTickCount(10000);  // the clock stands still: no progress row is written
  auto gate = std::make_shared<testsupport::JobGate>();
  struct OpenAtExit {
    testsupport::JobGate& gate;
    ~OpenAtExit() { gate.open(); }
  } openAtExit{*gate};
  server_.routeReadingSlowly(
      "POST", "/index.do?action=sendData", [gate](size_t) { gate->pass(); },
      Reply::json(R"({"result":true})"));
  const size_t before = answers().size();
  upload(item, false);
  gate->waitEntered(1);
  engine_.switchUser(second);
  gate->open();
  ASSERT_TRUE(recorder_.waitFor(u"JsExt.WavUpload", before + 1));
  EXPECT_EQ(WavStatusOf(answers()[before].arguments), "OVT_OK");
  EXPECT_EQ(rowStatus(), "0");

  // User 2's upload failed; the walk goes on.
  engine_.getNextUploadResultWavJson(kWavUploadId, core::AnsiToUtf8(otherItem));
  EXPECT_TRUE(core::PathExists(otherFile));
  EXPECT_EQ(userRows("select isUploadedWav as x from ovt_resultlist"), "1");

  engine_.switchUser(first);
  EXPECT_EQ(rowStatus(), "0");
  EXPECT_EQ(engine_.getNextUploadResultWavJson(0, ""), R"({"uploadid":0,"nextresultwav":"" })");
  EXPECT_EQ(engine_.getNextUploadResultWavJson(0, ""),
            "{\"uploadid\":7,\"nextresultwav\":\"" + item + "\" }");
}

TEST_F(WavUploadTest, StorageProgressWritesOnceASecondAndAlwaysTheLastReport) {
  const std::string item = recordingItem();
  engine_.setOssInfo("key-id", "test-secret", "bucket", "");
  execUser("create table ovt_uploadlog_test (now int, speed int, status int)");
  execUser(
      "create trigger count_updates after update of uploadNow on ovt_uploadrecord begin "
      "insert into ovt_uploadlog_test (now, speed, status) values (new.uploadNow, "
      "new.uploadSpeed, new.uploadStatus); end");
  // Reports 300 ms apart from tick 10000; the last comes 10 ms after the one at 11200.
  platform::SetStorageReplay(10000,
                             {{1024, 20480, 10300},
                              {2048, 20480, 10600},
                              {3072, 20480, 10900},
                              {4096, 20480, 11200},
                              {10240, 20480, 11500},
                              {20480, 20480, 11510}},
                             204);
  EXPECT_EQ(WavStatusOf(upload(item)), "OVT_OK");
  EXPECT_EQ(userRows("select now || '/' || speed || '/' || status as x from ovt_uploadlog_test"),
            "4096/4/1;20480/16/3");
  EXPECT_EQ(rowStatus(), "3");
}

constexpr std::uint64_t kWavStartTick = 50000;

// The form post's progress rows follow the tick count: the server reads the body slowly and,
// at each piece, moves the clock to the case's next point of transfer time once the upload
// has seen the point before (the last is seen by the call that ends the transfer).
TEST_F(WavUploadTest, FormPostWritesProgressOnceASecondOfTransferTime) {
  const std::string item = recordingItem(200000);
  execUser("create table ovt_uploadlog_test (status int, total int)");
  execUser(
      "create trigger log_updates after update on ovt_uploadrecord begin "
      "insert into ovt_uploadlog_test (status, total) values (new.uploadStatus, "
      "new.uploadTotal); end");
  struct TickCase {
    const char* name;
    std::vector<std::uint64_t> scriptedTicks;
    const char* statuses;  // of the row's updates, in order
  };
  const std::vector<TickCase> cases = {
      {"under a second", {999}, "3"},
      {"a second", {999, 1000}, "1;3"},
      {"whole seconds", {1000, 1999, 2000}, "1;1;3"},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    execUser("delete from ovt_uploadlog_test");
    platform::SetTickCount(kWavStartTick);
    auto next = std::make_shared<size_t>(0);
    const std::vector<std::uint64_t> points = c.scriptedTicks;
    server_.routeReadingSlowly(
        "POST", "/index.do?action=sendData",
        [next, points](size_t) {
          if (*next == points.size()) return;
          if (*next > 0) platform::WaitForTickCountRead();
          platform::SetTickCount(kWavStartTick + points[(*next)++]);
        },
        Reply::json(R"({"result":true})"));
    EXPECT_EQ(WavStatusOf(upload(item)), "OVT_OK");
    EXPECT_EQ(*next, points.size());
    EXPECT_EQ(userRows("select status as x from ovt_uploadlog_test order by rowid"), c.statuses);
    // A progress row counts the whole form: the recording and the other parts.
    EXPECT_EQ(userRows("select count(*) as x from ovt_uploadlog_test where status = 1 and "
                       "total <= 200000"),
              "0");
  }
}

TEST_F(WavUploadTest, AStalledFormPostEndsInAnError) {
  const std::string item = recordingItem();
  const long stall = core::TransferStallSeconds();
  core::SetTransferStallSeconds(1, 1 << 20);
  // The server takes the first piece of the body and then reads no more until the end.
  auto held = std::make_shared<testsupport::JobGate>();
  server_.routeReadingSlowly(
      "POST", "/index.do?action=sendData", [held](size_t) { held->pass(); },
      Reply::json(R"({"result":true})"));
  const std::string answer = WavStatusOf(upload(item));
  held->open();
  core::SetTransferStallSeconds(stall);
  EXPECT_EQ(answer, "OVT_ERROR");
  EXPECT_EQ(rowStatus(), "0");
  EXPECT_TRUE(core::PathExists(
      programFolder_.file(std::string("task_wav_up/") + kWavUuid + "/" + item + ".mp3")));
}

// A storage service that takes the whole body and never answers: the put ends once it has
// stalled for the cut-off, and the row is left for the next try.
TEST_F(WavUploadTest, AStoragePutThatIsNeverAnsweredEndsInAnError) {
  const std::string item = recordingItem();
  engine_.setOssInfo("key-id", "test-secret", "bucket", "");
  const long stall = core::TransferStallSeconds();
  core::SetTransferStallSeconds(1, 1 << 20);
  server_.route("PUT", "/bucket/" + std::string(kWavUuid) + "%4042%40a%40r1%40c%40d%40e.mp3",
                Reply::text("", 200).withDelay(std::chrono::seconds(60)));
  testing::internal::CaptureStderr();
  const std::string answer = WavStatusOf(upload(item));
  const std::string log = testing::internal::GetCapturedStderr();
  core::SetTransferStallSeconds(stall);
  EXPECT_EQ(answer, "OVT_ERROR");
  EXPECT_EQ(rowStatus(), "0");
  EXPECT_NE(log.find(core::Utf8ToAnsi("上传失败 id:7")), std::string::npos) << log;
  EXPECT_EQ(server_.lastRequest().body.size(), 5000u);
}

// The user id of an item is sent as its leading digits; digits beyond an int send 0.
TEST_F(WavUploadTest, FormPostSendsTheItemsUserIdWithinAnInt) {
  engine_.setOssInfo("", "", "", "");
  server_.route("POST", "/index.do?action=sendData", Reply::json(R"({"result":true})"));
  struct UserIdCase {
    const char* field;
    const char* sent;
  };
  const std::vector<UserIdCase> cases = {
      {"42", "42"},        {"42x", "42"},        {"2147483647", "2147483647"},
      {"2147483648", "0"}, {"99999999999", "0"}, {"", "0"}};
  for (const UserIdCase& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string item = std::string(kWavUuid) + "@" + c.field + "@a@r1@c@d@e";
    programFolder_.write(std::string("task_wav_up/") + kWavUuid + "/" + item + ".mp3", "m");
    EXPECT_EQ(WavStatusOf(upload(item)), "OVT_OK");
    ASSERT_FALSE(server_.lastRequest().parts.empty());
    EXPECT_EQ(server_.lastRequest().parts[0].content, c.sent);
  }
}

// A progress row the database refuses: the form post goes on, the storage put stops.
TEST_F(WavUploadTest, ARefusedProgressRowCostsOnlyTheStoragePut) {
  const std::string item = recordingItem();
  execUser(
      "create trigger refuse_progress before update on ovt_uploadrecord when "
      "new.uploadStatus = 1 begin select raise(abort, 'progress refused'); end");
  struct RefusedCase {
    const char* bucket;
    const char* answer;
    const char* row;
  };
  const std::vector<RefusedCase> cases = {{"", "OVT_OK", "3"}, {"bucket", "OVT_ERROR", "0"}};
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.bucket);
    engine_.setOssInfo("key-id", "test-secret", c.bucket, "");
    // Form post: a second of transfer time passes at the first piece of the body.
    platform::SetTickCount(kWavStartTick);
    server_.routeReadingSlowly(
        "POST", "/index.do?action=sendData",
        [](size_t) { platform::SetTickCount(kWavStartTick + 1000); },
        Reply::json(R"({"result":true})"));
    // Storage: the first report comes a second into the put.
    if (c.bucket[0] != '\0') {
      platform::SetStorageReplay(10000, {{1024, 20480, 11000}, {20480, 20480, 11010}}, 204);
    }
    testing::internal::CaptureStderr();
    const std::string answer = WavStatusOf(upload(item));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(rowStatus(), c.row);
    EXPECT_NE(log.find("progress refused"), std::string::npos) << log;
  }
}

// Two uploads run at a time and 20 wait; the next is refused at once.
TEST_F(WavUploadTest, AFullUploadPoolRefusesTheRequest) {
  const std::string item = recordingItem();
  server_.route("POST", "/index.do?action=sendData", Reply::json(R"({"result":true})"));
  struct PoolCase {
    const char* bucket;
    bool logged;  // the refusal's log line
  };
  const std::vector<PoolCase> cases = {{"bucket", true}, {"", false}};
  for (const PoolCase& c : cases) {
    SCOPED_TRACE(c.bucket);
    engine_.setOssInfo("key-id", "test-secret", c.bucket, "");
    platform::SetStorageReplay(0, {}, 204);
    execUser("update ovt_uploadrecord set uploadStatus = 5");
    auto gate = std::make_shared<testsupport::JobGate>();
    // Held jobs would keep the pool from stopping after a failed assertion.
    struct OpenAtExit {
      testsupport::JobGate& gate;
      ~OpenAtExit() { gate.open(); }
    } openAtExit{*gate};
    core::RunningEngine& engine = engine_;
    auto addHeldJob = [&] {
      return engine_.addUploadJob(
          "held", nullptr,
          [gate, &engine](int jobId) {
            gate->pass();
            engine.removeUploadJob(jobId);
          },
          0, "", "", 0);
    };
    ASSERT_TRUE(addHeldJob());
    ASSERT_TRUE(addHeldJob());
    gate->waitEntered(2);

    // The third waits for a thread; 19 more fill the queue.
    const size_t before = answers().size();
    upload(item, false);
    EXPECT_EQ(answers().size(), before);
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(addHeldJob());

    testing::internal::CaptureStderr();
    CefRefPtr<CefListValue> refused = upload(item);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetSize(), 1u);
    EXPECT_EQ(WavStatusOf(refused), "OVT_ERROR");
    EXPECT_EQ(answers().size(), before + 1);
    EXPECT_EQ(rowStatus(), "0");
    const std::string line = core::Utf8ToAnsi("上传消息添加失败 id:7, uuid:") + kWavUuid +
                             ", localfile:" + programFolder_.file("task_wav_up/") + kWavUuid + "/" +
                             item + ".mp3\n";
    EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;

    // Once the threads are free, the waiting upload runs and answers.
    gate->open();
    ASSERT_TRUE(recorder_.waitFor(u"JsExt.WavUpload", before + 2));
    EXPECT_EQ(WavStatusOf(answers()[before + 1].arguments), "OVT_OK");
    EXPECT_EQ(rowStatus(), "3");
    gate->waitEntered(21);
  }
}

}  // namespace
}  // namespace handlers
