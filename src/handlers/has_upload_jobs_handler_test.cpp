// "JsExt.HasUploadJobs" and "JsExt.HasUploadJobsJson" sent from a page, and a walk of the
// upload queue driven as the page drives it: next item, "JsExt.WavUpload" to the loopback
// server, report.

#include "handlers/has_upload_jobs_handler.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "handlers/wav_upload_handler.h"
#include "tests/support/handler_fixture.h"

namespace handlers {
namespace {

using testsupport::Reply;

// Result uuids of the walk; each also names the folder under task_wav_up that holds its
// recordings.
constexpr char kWalkKeyA[] = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
constexpr char kWalkKeyB[] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Registers both handlers so the walk can send "JsExt.WavUpload", and makes the worker pools that
// the destructor destroys.
class HasUploadJobsTest : public testsupport::HandlerFixture {
 protected:
  HasUploadJobsTest() {
    RegisterHasUploadJobsHandler(delegates());
    RegisterWavUploadHandler(delegates());
    engine_.createWorkerPools();
  }
  ~HasUploadJobsTest() override { engine_.destroyPools(); }

  // A ready result (texts UTF-8); sent (isLocalOnly 0) unless stated.
  void addWalkResult(const std::string& uuid, const std::string& sendData, int isLocalOnly = 0) {
    // Every row is ready, state 0 and isUploadedWav 1; sendData lists the result's recording
    // entries separated by ";".
    execUser(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo, sendData, isUploadedWav) values ('" +
        uuid + "', 7, 3, 1, 0, 90, '20240101000000', " + std::to_string(isLocalOnly) +
        ", 1, 0, 0, '" + sendData + "', 1)");
  }

  std::string walkFile(const std::string& item) {
    return programFolder_.file("task_wav_up/" + item.substr(0, item.find('@')) + "/" + item +
                               ".mp3");
  }

  // Sends "JsExt.WavUpload" and answers the job's status once it came.
  std::string uploadFromPage(const std::string& itemUtf8, int uploadId) {
    // The upload's answer lands at this index once one more answer has arrived.
    const size_t before = answers().size();
    CefRefPtr<CefProcessMessage> message = pageMessage("JsExt.WavUpload");
    message->GetArgumentList()->SetString(
        0, platform::MultiByteToWide(platform::CodePage::kUtf8, itemUtf8));
    message->GetArgumentList()->SetInt(1, uploadId);
    sendFromPage(message);
    if (!recorder_.waitFor(u"JsExt.WavUpload", before + 1)) return "no answer";
    return core::WideToAnsi(answers()[before].arguments->GetString(0));
  }
};

TEST_F(HasUploadJobsTest, BothMessagesAnswerUnderTheirOwnNames) {
  // Sizes 100 and 50 give totaluploadSize 150, progress 40 and 50 gives uploadedSize 90, and w1's
  // speed 6 is the speed reported.
  execUser(
      "insert into ovt_uploadrecord (resultUuid, wavItem, uploadTotal, uploadNow, uploadSpeed, "
      "uploadStatus, isDel) values ('k', 'w1', 100, 40, 6, 1, 0), ('k', 'w2', 50, 50, 0, 3, 0)");
  sendFromPage("JsExt.HasUploadJobs");
  CefRefPtr<CefProcessMessage> withArgument = pageMessage("JsExt.HasUploadJobsJson#2");
  withArgument->GetArgumentList()->SetInt(0, 5);  // ignored
  sendFromPage(withArgument);

  addWalkResult(kWalkKeyA, "", 1);  // a ready result not yet sent
  // A ready result, even a local-only one with no recordings, turns hasUploadJobs true.
  sendFromPage("JsExt.HasUploadJobs#1");
  addWalkResult(kWalkKeyB, "a@r1@c@d@e");
  // Loading the wav list of the sent result adds a third upload row and turns the Json flag true;
  // the sizes stay 150 and 90.
  engine_.loadResultWavList();
  sendFromPage("JsExt.HasUploadJobsJson");
  // This name matches neither route, so the four answers below are all there are.
  sendFromPage("JsExt.HasUploadJobsX");

  const std::string summary =
      R"("{"totalupload":3,"uploaded":1,"totaluploadSize":150,"uploadedSize":90,"speed":6}")";
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{"JsExt.HasUploadJobs [false]",
                                      R"(JsExt.HasUploadJobsJson#2 [false, "{"totalupload":2,)"
                                      R"("uploaded":1,"totaluploadSize":150,"uploadedSize":90,)"
                                      R"("speed":6}"])",
                                      "JsExt.HasUploadJobs#1 [true]",
                                      "JsExt.HasUploadJobsJson [true, " + summary + "]"}));
}

// The next item and its upload id from an answer of getNextUploadResultWavJson.
struct WalkStep {
  int uploadId = 0;
  std::string item;  // UTF-8
};

// A parse failure or a non-object records a failure and returns an empty item, which ends the
// walk's loop.
WalkStep ParseWalkStep(const std::string& json) {
  rapidjson::Document document;
  document.Parse(json.c_str());
  WalkStep step;
  if (document.HasParseError() || !document.IsObject()) {
    ADD_FAILURE() << json;
    return step;
  }
  step.uploadId = document["uploadid"].GetInt();
  step.item = document["nextresultwav"].GetString();
  return step;
}

TEST_F(HasUploadJobsTest, AWalkUploadsEveryRecordingAndDeletesItOnlyAfterItsSuccess) {
  const std::string entries[] = {"a@r1@c@d@e", "b@r2@c@d@e", "录音@r3@c@d@e"};
  addWalkResult(kWalkKeyA, entries[0] + ";" + entries[1]);
  addWalkResult(kWalkKeyB, entries[2]);
  std::map<std::string, std::string> contents;  // item (UTF-8) -> recording bytes
  const std::string keys[] = {kWalkKeyA, kWalkKeyA, kWalkKeyB};
  for (int i = 0; i < 3; ++i) {
    const std::string item = keys[i] + "@1001@" + core::Utf8ToAnsi(entries[i]);
    contents[core::AnsiToUtf8(item)] = "recording " + std::to_string(i);
    programFolder_.write("task_wav_up/" + keys[i] + "/" + item + ".mp3",
                         contents[core::AnsiToUtf8(item)]);
  }
  // The first upload is refused; the others are taken.
  server_.route("POST", "/index.do?action=sendData", Reply::json(R"({"result":false})"));

  std::vector<std::string> outcomes;
  for (int walk = 0; walk < 2; ++walk) {
    if (walk == 0) {
      engine_.loadResultWavList();
    } else {
      // On the second walk the first call from the start answers an empty item; only the call
      // after it begins again with what is left.
      EXPECT_EQ(ParseWalkStep(engine_.getNextUploadResultWavJson(0, "")).item, "");
    }
    WalkStep step = ParseWalkStep(engine_.getNextUploadResultWavJson(0, ""));
    while (!step.item.empty()) {
      const std::string file = walkFile(core::Utf8ToAnsi(step.item));
      const std::string status = uploadFromPage(step.item, step.uploadId);
      outcomes.push_back(status + " " + step.item);
      // Every later post is taken, so only entries[0] is refused, once.
      server_.route("POST", "/index.do?action=sendData", Reply::json(R"({"result":true})"));
      // The upload alone deletes nothing; the file stays until the next getNextUploadResultWavJson
      // reports this step.
      EXPECT_TRUE(core::PathExists(file));
      step = ParseWalkStep(engine_.getNextUploadResultWavJson(step.uploadId, step.item));
      // Reporting the previous id and item deletes its file only after OVT_OK; the refused file
      // stays for the second walk.
      EXPECT_EQ(core::PathExists(file), status != "OVT_OK") << file;
      ASSERT_LT(outcomes.size(), 6u);
    }
  }

  const std::string a = std::string(kWalkKeyA) + "@1001@";
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"OVT_ERROR " + a + entries[0], "OVT_OK " + a + entries[1],
                                      "OVT_OK " + std::string(kWalkKeyB) + "@1001@" + entries[2],
                                      "OVT_OK " + a + entries[0]}));
  // Each recording reached the server whole; the refused one twice.
  std::vector<std::string> posted;
  for (const testsupport::RecordedRequest& request : server_.requests()) {
    // The third of the four parts carries the recording's bytes.
    ASSERT_EQ(request.parts.size(), 4u);
    posted.push_back(request.parts[2].content);
  }
  EXPECT_EQ(posted,
            (std::vector<std::string>{"recording 0", "recording 1", "recording 2", "recording 0"}));
  // Both results end with an empty sendData and isUploadedWav 3.
  EXPECT_EQ(userRows("select sendData || '|' || isUploadedWav as x from ovt_resultlist"), "|3;|3");
  EXPECT_FALSE(core::PathExists(programFolder_.file(std::string("task_wav_up/") + kWalkKeyA)));

  sendFromPage("JsExt.HasUploadJobsJson");
  // totaluploadSize 33 is three recordings of 11 bytes each ("recording N"); all three rows count
  // as uploaded, and the flag is false.
  EXPECT_EQ(answerTexts().back(),
            R"(JsExt.HasUploadJobsJson [false, "{"totalupload":3,"uploaded":3,)"
            R"("totaluploadSize":33,"uploadedSize":0,"speed":0}"])");
  EXPECT_EQ(userRows("select count(*) as x from ovt_uploadrecord where isDel == 0"), "0");
}

}  // namespace
}  // namespace handlers
