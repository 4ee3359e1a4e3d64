// The media job messages: "JsExt.MixedMp3ToMp4", "JsExt.TaskWavSave" and
// "JsExt.LoadResultWavList" through their handlers, with the engine's work behind them.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/uuid.h"
#include "speech/load_result_wav_list_handler.h"
#include "speech/mixed_mp3_to_mp4_handler.h"
#include "speech/speech_request_fixture.h"
#include "speech/task_wav_save_handler.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/job_gate.h"
#include "tests/support/stub_video_tool.h"

namespace speech {
namespace {

// A recording of frames silent stereo frames, as the recording saver writes it.
void MediaWriteWav(const std::string& path, int frames) {
  SF_INFO info{};
  info.samplerate = 16000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path;
  const std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, 0);
  sf_writef_short(file, samples.data(), frames);
  sf_close(file);
}

class MediaJobHandlersTest : public testsupport::HandlerFixture {
 protected:
  MediaJobHandlersTest() {
    RegisterMixedMp3ToMp4Handler(delegates());
    RegisterLoadResultWavListHandler(delegates());
    RegisterTaskWavSaveHandler(delegates());
  }

  static CefRefPtr<CefProcessMessage> mediaRequest(const std::string& name,
                                                   const std::vector<PageArgument>& arguments) {
    return PageRequest(platform::MultiByteToWide(platform::CodePage::kUtf8, name), arguments);
  }

  // Offers request as the client does on UI, without running the engine's threads.
  void offer(const CefRefPtr<CefProcessMessage>& request) {
    EXPECT_TRUE(client_->OnProcessMessageReceived(browser_, PID_RENDERER, request));
  }
  bool answered(const std::string& name, size_t count = 1) {
    return recorder_.waitFor(platform::MultiByteToWide(platform::CodePage::kUtf8, name), count);
  }

  // A saved result row of the current user, ready and sent, as the savers leave it.
  void addResult(const std::string& uuid, const std::string& sendData) {
    execUser(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, sendData, state, fileNo, isUploaded, isUploadedWav) "
        "values (" +
        sql::SqlTextLiteral(uuid) + ", 31, 1, 1, 1, 50, '', 0, 1, " +
        sql::SqlTextLiteral(sendData) + ", 0, 0, 0, 1)");
  }
};

// While FILE is busy, malformed requests are answered on UI with the empty text or false;
// well-formed ones wait for FILE and run their work there.
TEST_F(MediaJobHandlersTest, MalformedRequestsAreAnsweredAtOnceAndTheWorkRunsOnFile) {
  testsupport::JobGate fileGate;
  PostTask(TID_FILE, [&fileGate] { fileGate.pass(); });
  fileGate.waitEntered(1);

  struct Case {
    std::string name;
    std::vector<PageArgument> arguments;
    std::string answer;
  };
  const Case cases[] = {
      {"JsExt.MixedMp3ToMp4#1", {5, 13, u"rec.wav", u""}, "[\"\"]"},
      {"JsExt.MixedMp3ToMp4#2", {5, u"13", u"rec.wav", u"", u""}, "[\"\"]"},
      {"JsExt.MixedMp3ToMp4", {}, "[\"\"]"},
      {"JsExt.TaskWavSave#3", {u"id", 1.0, u"a@r1@c@d@e"}, "[false]"},
      {"JsExt.TaskWavSave#4", {u"id", 1, u"a@r1@c@d@e", 2}, "[false]"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    offer(mediaRequest(c.name, c.arguments));
    EXPECT_TRUE(answered(c.name));
    expected.push_back(c.name + " " + c.answer);
  }

  // A result whose recording is saved for upload, under a name with a UUID.
  const std::string uuid = platform::NewUuidText();
  MediaWriteWav(programFolder_.file("temp/r1.wav"), 1600);
  addResult(uuid, "old");
  const std::string save = "JsExt.TaskWavSave#" + platform::NewUuidText();
  offer(mediaRequest(save, {platform::MultiByteToWide(platform::CodePage::kUtf8, uuid), 1,
                            u"a@r1@中@d@e"}));
  EXPECT_EQ(answerTexts(), expected);
  EXPECT_EQ(userRows("select sendData as x from ovt_resultlist"), "old");

  fileGate.open();
  platform::RunUntilIdle();
  expected.push_back(save + " [true]");
  EXPECT_EQ(answerTexts(), expected);
  EXPECT_EQ(userRows("select sendData || '|' || isUploadedWav as x from ovt_resultlist"),
            "a@r1@中@d@e|1");
}

// Arguments are ignored; the queue is rebuilt even when there is nobody to answer.
TEST_F(MediaJobHandlersTest, LoadResultWavListRebuildsTheQueueWithOrWithoutABrowser) {
  const std::string key = platform::NewUuidText();
  addResult(key, "a@r1@c@d@e");
  const std::string item = key + "@" + std::to_string(testsupport::kTestUserId) + "@a@r1@c@d@e";
  programFolder_.write("task_wav_up/" + key + "/" + item + ".mp3", std::string(100, 'm'));

  sendFromPage(mediaRequest("JsExt.LoadResultWavList#7", {1, u"ignored"}));
  EXPECT_EQ(answerTexts(), std::vector<std::string>{"JsExt.LoadResultWavList#7 [true]"});
  EXPECT_EQ(userRows("select wavItem as x from ovt_uploadrecord"), "a@r1@c@d@e");

  execUser("delete from ovt_uploadrecord");
  EXPECT_TRUE(client_->OnProcessMessageReceived(nullptr, PID_RENDERER,
                                                mediaRequest("JsExt.LoadResultWavList", {})));
  platform::RunUntilIdle();
  EXPECT_EQ(answers().size(), 1u);
  EXPECT_EQ(userRows("select wavItem as x from ovt_uploadrecord"), "a@r1@c@d@e");
}

// A recording with a Chinese name reaches the video tool: the names go on in the program's
// code page, in which the file is named.
TEST_F(MediaJobHandlersTest, MixedMp3ToMp4ComposesTheVideoOfARecordingWithAChineseName) {
  programFolder_.write("unit_zip_dl/13/5/list.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<xml><playUrl>film.mp4</playUrl><wavUrl>bg.mp3</wavUrl></xml>");
  programFolder_.write("unit_zip_dl/13/5/film.mp4", "video");
  programFolder_.write("unit_zip_dl/13/5/bg.mp3", "background");
  MediaWriteWav(programFolder_.file("temp/" + core::Utf8ToAnsi("录音") + ".wav"), 16000);
  ASSERT_TRUE(
      testsupport::InstallStubVideoTool(programFolder_, testsupport::StubVideoToolThatWrites()));
  ASSERT_TRUE(core::PrepareFfmpegFolder(programFolder_.path()));

  const std::string name = "JsExt.MixedMp3ToMp4#" + platform::NewUuidText();
  sendFromPage(mediaRequest(name, {5, 13, u"录音.wav", u"", u""}));
  const std::vector<testsupport::HandlerAnswer> found = answers();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, name);
  const std::string video =
      platform::WideToMultiByte(platform::CodePage::kUtf8, found[0].arguments->GetString(0));
  ASSERT_EQ(video.size(), std::string("../temp/.webm").size() + 36) << video;
  EXPECT_EQ(video.substr(0, 8), "../temp/");
  EXPECT_TRUE(core::IsUuidText(video.substr(8, 36))) << video;
  EXPECT_EQ(video.substr(44), ".webm");
}

}  // namespace
}  // namespace speech
