// "JsExt.WavUpload" sent from a page: recordings uploaded by form post and through the object
// storage client to the loopback server, with the progress rows and answers that follow.

#include "handlers/wav_upload_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/object_storage.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/scoped_environment.h"

namespace handlers {
namespace {

using testsupport::Reply;

constexpr char kWavUuid[] = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
constexpr int kWavUploadId = 7;

class WavUploadTest : public testsupport::HandlerFixture {
 protected:
  WavUploadTest() {
    RegisterWavUploadHandler(delegates());
    engine_.createWorkerPools();
    execUser("insert into ovt_uploadrecord (_ID, resultUuid, wavItem, uploadStatus) values (" +
             std::to_string(kWavUploadId) + ", 'u', 'w', 5)");
    environment_.set(kStorageEndpointVariable,
                     server_.baseUrl().substr(7, server_.baseUrl().size() - 8));
  }
  ~WavUploadTest() override {
    engine_.destroyPools();
    platform::ClearStorageReplay();
  }

  // The item of a recording that exists, with its file.
  std::string recordingItem() {
    const std::string item = std::string(kWavUuid) + "@42@a@r1@c@d@e";
    programFolder_.write(std::string("task_wav_up/") + kWavUuid + "/" + item + ".mp3",
                         std::string(5000, 'm'));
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
  programFolder_.write("secret.mp3", "s");
  programFolder_.write("task_wav_up/../secret.mp3", "s");
  const std::string uuid = kWavUuid;
  const std::vector<std::string> items = {
      "",
      uuid + "@42@a@r1@c@d",
      uuid + "@42@a@r1@c@d@e@f",
      uuid + "@42@a@r1@c@d@missing",
      "..@42@a@r1@c@d@e",
      "a/b@42@a@r1@c@d@e",
      uuid + "@42@a@r1@c/..@d@e",
      "not-a-uuid@42@a@r1@c@d@e",
  };
  for (const std::string& item : items) {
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

}  // namespace
}  // namespace handlers
