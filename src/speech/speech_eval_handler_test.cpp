#include "speech/speech_eval_handler.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "platform/uuid.h"
#include "tests/support/job_gate.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/temp_dir.h"

namespace speech {
namespace {

// A client over a test engine that offers every message from the page to one speech handler,
// as the browser client offers it to its handlers.
class SpeechHandlerTestClient : public CefClient, public handlers::EngineHolder {
 public:
  explicit SpeechHandlerTestClient(core::RunningEngine& engine) : engine_(engine) {}

  core::RunningEngine& runningEngine() const override { return engine_; }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override {
    return handler->OnProcessMessageReceived(this, browser, sourceProcess, message);
  }

  const CefRefPtr<SpeechEvalHandler> handler{new SpeechEvalHandler};

 private:
  core::RunningEngine& engine_;
};

using SpeechArgument = std::variant<int, std::u16string, double>;

CefRefPtr<CefProcessMessage> SpeechRequest(const std::u16string& name,
                                           const std::vector<SpeechArgument>& arguments) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (const auto* n = std::get_if<int>(&arguments[i])) list->SetInt(i, *n);
    if (const auto* s = std::get_if<std::u16string>(&arguments[i])) list->SetString(i, *s);
    if (const auto* d = std::get_if<double>(&arguments[i])) list->SetDouble(i, *d);
  }
  return message;
}

// Well-formed arguments of the scoring groups.
const std::vector<SpeechArgument> kEvalArguments{u"3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9", 12, 3,
                                                 u"ex.dat", 0};
const std::vector<SpeechArgument> kActivityArguments{u"3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9",
                                                     u"act", u"ex.dat", 1};

// What a WAV file holds.
struct SpeechWav {
  bool opened = false;
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<int16_t> samples;  // interleaved
};

SpeechWav ReadSpeechWav(const std::string& path) {
  SpeechWav wav;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return wav;
  wav.opened = true;
  wav.rate = info.samplerate;
  wav.channels = info.channels;
  wav.format = info.format;
  wav.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(file, wav.samples.data(), info.frames);
  sf_close(file);
  return wav;
}

class SpeechEvalHandlerTest : public testing::Test {
 protected:
  SpeechEvalHandlerTest() {
    engine_.configure(folder_.path(), "", "", "1.0.0");
    std::filesystem::create_directory(folder_.file("temp"));
  }

  // The texts of every answer that reached the renderer, with their names, in arrival order.
  struct Answer {
    std::u16string name;
    std::vector<std::u16string> texts;
  };
  static std::vector<Answer> AnswersOf(const platform::RendererMessageRecorder& recorder) {
    std::vector<Answer> answers;
    for (const platform::RendererMessageRecorder::Message& m : recorder.messages()) {
      Answer answer{m.name, {}};
      for (size_t i = 0; i < m.arguments->GetSize(); ++i) {
        EXPECT_EQ(m.arguments->GetType(i), VTYPE_STRING);
        answer.texts.push_back(m.arguments->GetString(i));
      }
      answers.push_back(answer);
    }
    return answers;
  }

  // Sends request from the page, lets every engine thread finish and answers what came back.
  std::vector<Answer> ask(const CefRefPtr<CefProcessMessage>& request) {
    platform::RendererMessageRecorder recorder;
    EXPECT_TRUE(browser_->SendProcessMessage(PID_BROWSER, request));
    platform::RunUntilIdle();
    return AnswersOf(recorder);
  }

  // Parks payload as the bridge does and saves it; answers the one answer text.
  std::u16string saveAudio(const std::u16string& payload) {
    return saveAudioByKey(engine_.parkMessagePayload(payload));
  }
  std::u16string saveAudioByKey(const std::string& key) {
    const std::vector<Answer> answers = ask(SpeechRequest(
        u"JsExt.SaveAudio", {platform::MultiByteToWide(platform::CodePage::kUtf8, key)}));
    if (answers.size() != 1 || answers[0].texts.size() != 1) {
      ADD_FAILURE() << "expected one answer of one text";
      return u"?";
    }
    return answers[0].texts[0];
  }

  // The names in the program folder's "temp".
  std::vector<std::string> tempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.file("temp"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::ScopedEngine scopedEngine_;
  testsupport::TempDir folder_;
  core::RunningEngine engine_;
  CefRefPtr<SpeechHandlerTestClient> client_{new SpeechHandlerTestClient(engine_)};
  CefRefPtr<CefBrowser> browser_ = platform::CreateBrowserForTesting(client_.get());
};

// Each group with well-formed arguments, under a "#" name or its bare name: the body of the
// group that comes first in the table answers, with its own count of texts.
TEST_F(SpeechEvalHandlerTest, EachNameGoesToTheFirstGroupThatMatchesIt) {
  struct Case {
    std::u16string name;
    std::vector<SpeechArgument> arguments;
    size_t texts;  // answer texts; 0: no answer
  };
  const Case cases[] = {
      {u"JsExt.SpeechEval#7", kEvalArguments, 1},
      {u"JsExt.SpeechEval", kEvalArguments, 1},
      {u"JsExt.SpeechEvalPlus#x", kEvalArguments, 2},
      {u"JsExt.SpeechEvalPlus", kEvalArguments, 2},
      {u"JsExt.SpeechEvalPlusActivity#1", kActivityArguments, 2},
      {u"JsExt.SpeechEvalListenTest#2", kEvalArguments, 1},
      {u"JsExt.SpeechEvalCustom#3", kEvalArguments, 1},
      {u"JsExt.SpeechEvalPartAbc#4", {u"id", 12, 3, u"key"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToMultiByte(platform::CodePage::kUtf8, c.name));
    const std::vector<Answer> answers = ask(SpeechRequest(c.name, c.arguments));
    if (c.texts == 0) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].name, c.name);
    EXPECT_EQ(answers[0].texts, std::vector<std::u16string>(c.texts, u""));
  }
}

TEST_F(SpeechEvalHandlerTest, NamesOfNoGroupAreNotTaken) {
  for (const char16_t* name :
       {u"JsExt.SpeechEvalX", u"JsExt.Speech", u"JsExt.SpeechEvalPlusX#1", u"JsExt.SaveAudio2",
        u"JsExt.SpeechEval Plus", u"jsext.SpeechEval"}) {
    SCOPED_TRACE(platform::WideToMultiByte(platform::CodePage::kUtf8, name));
    platform::RendererMessageRecorder recorder;
    EXPECT_FALSE(client_->handler->OnProcessMessageReceived(client_.get(), browser_, PID_RENDERER,
                                                            SpeechRequest(name, kEvalArguments)));
    platform::RunUntilIdle();
    EXPECT_TRUE(recorder.messages().empty());
  }
}

// With FILE held, malformed requests are answered on UI at once with their failure texts,
// while well-formed ones wait for FILE and are then served in posting order.
TEST_F(SpeechEvalHandlerTest, MalformedRequestsAreAnsweredOnUiAndTheRestOnFileInOrder) {
  testsupport::JobGate fileGate;
  PostTask(TID_FILE, [&fileGate] { fileGate.pass(); });
  fileGate.waitEntered(1);

  const std::string key = engine_.parkMessagePayload(u"AQD/fw==");
  const std::u16string keyText = platform::MultiByteToWide(platform::CodePage::kUtf8, key);
  struct Case {
    std::u16string name;
    std::vector<SpeechArgument> arguments;
    std::vector<std::u16string> malformedAnswer;  // empty: well-formed
  };
  const Case cases[] = {
      {u"JsExt.SpeechEvalPlus#1", kEvalArguments, {}},
      {u"JsExt.SpeechEval#2", {u"id", 12, 3, u"ex.dat"}, {u""}},
      {u"JsExt.SaveAudio#3", {keyText}, {}},
      {u"JsExt.SpeechEval#4", {u"id", u"12", 3, u"ex.dat", 0}, {u""}},
      {u"JsExt.SpeechEvalCustom#5", kEvalArguments, {}},
      {u"JsExt.SpeechEvalPlus#6", {u"id", 12, 3, u"ex.dat", 0.0}, {u"", u""}},
      {u"JsExt.SaveAudio#7", {7}, {u""}},
      {u"JsExt.SaveAudio#8", {}, {u""}},
      {u"JsExt.SpeechEvalPlusActivity#9", {u"id", 1, u"ex.dat", 1}, {u"", u""}},
      {u"JsExt.SpeechEvalCustom#10", {u"id", 1, 2, u"ex.dat", 0, 0}, {u""}},
      {u"JsExt.SpeechEvalListenTest#11", {}, {u""}},
      {u"JsExt.SpeechEval#12", kEvalArguments, {}},
      {u"JsExt.SpeechEvalPartAbc#13", {u"id"}, {}},
  };
  platform::RendererMessageRecorder recorder;
  std::vector<std::u16string> malformed;
  std::vector<std::u16string> wellFormed;
  for (const Case& c : cases) {
    EXPECT_TRUE(client_->handler->OnProcessMessageReceived(client_.get(), browser_, PID_RENDERER,
                                                           SpeechRequest(c.name, c.arguments)));
    if (!c.malformedAnswer.empty()) {
      malformed.push_back(c.name);
      // Answered before the next request is offered: the work ran on UI.
      EXPECT_TRUE(recorder.waitFor(c.name, 1));
      const std::vector<Answer> answers = AnswersOf(recorder);
      if (!answers.empty()) {
        EXPECT_EQ(answers.back().texts, c.malformedAnswer);
      }
    } else if (c.name.rfind(u"JsExt.SpeechEvalPartAbc", 0) != 0) {
      wellFormed.push_back(c.name);
    }
  }
  std::vector<std::u16string> names;
  for (const Answer& answer : AnswersOf(recorder)) names.push_back(answer.name);
  EXPECT_EQ(names, malformed);
  EXPECT_TRUE(tempFiles().empty());

  fileGate.open();
  platform::RunUntilIdle();
  names.clear();
  for (const Answer& answer : AnswersOf(recorder)) names.push_back(answer.name);
  std::vector<std::u16string> expected = malformed;
  expected.insert(expected.end(), wellFormed.begin(), wellFormed.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(tempFiles().size(), 1u);
}

TEST_F(SpeechEvalHandlerTest, SaveAudioWritesTheSamplesInBothChannelsAndAnswersTheId) {
  const std::u16string name =
      u"JsExt.SaveAudio#" +
      platform::MultiByteToWide(platform::CodePage::kUtf8, platform::NewUuidText());
  const std::vector<Answer> answers = ask(
      SpeechRequest(name, {platform::MultiByteToWide(platform::CodePage::kUtf8,
                                                     engine_.parkMessagePayload(u"AQD/fw=="))}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].name, name);
  ASSERT_EQ(answers[0].texts.size(), 1u);
  const std::string id = platform::WideToMultiByte(platform::CodePage::kUtf8, answers[0].texts[0]);
  EXPECT_TRUE(platform::IsUuidText(id)) << id;
  EXPECT_EQ(tempFiles(), std::vector<std::string>{id + ".wav"});

  const SpeechWav wav = ReadSpeechWav(folder_.file("temp/" + id + ".wav"));
  ASSERT_TRUE(wav.opened);
  EXPECT_EQ(wav.rate, 16000);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(wav.samples, (std::vector<int16_t>{1, 1, 32767, 32767}));
}

TEST_F(SpeechEvalHandlerTest, SaveAudioFramesFollowTheDecodedBytes) {
  struct Case {
    const char* what;
    std::u16string payload;
    std::vector<int16_t> samples;  // interleaved; empty: no file and answer ""
  };
  const Case cases[] = {
      {"five bytes: the odd one dropped", u"AQD/fwU=", {1, 1, 32767, 32767}},
      {"negative samples, no padding", u"AIABgP//", {-32768, -32768, -32767, -32767, -1, -1}},
      {"decoding stops at the first other character", u"AQD/fw==AQD/fw==", {1, 1, 32767, 32767}},
      {"one byte: no whole sample", u"AQ==", {}},
      {"not Base64 from the start", u"!AQD/fw==", {}},
      {"empty", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string answer = saveAudio(c.payload);
    if (c.samples.empty()) {
      EXPECT_EQ(answer, u"");
      EXPECT_TRUE(tempFiles().empty());
      continue;
    }
    const std::string id = platform::WideToMultiByte(platform::CodePage::kUtf8, answer);
    ASSERT_TRUE(platform::IsUuidText(id)) << id;
    EXPECT_EQ(ReadSpeechWav(folder_.file("temp/" + id + ".wav")).samples, c.samples);
    std::filesystem::remove(folder_.file("temp/" + id + ".wav"));
  }
}

TEST_F(SpeechEvalHandlerTest, EachPayloadIsSavedOnceUnderItsOwnId) {
  const std::string key = engine_.parkMessagePayload(u"AQD/fw==");
  const std::u16string first = saveAudioByKey(key);
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(saveAudioByKey(key), u"");
  EXPECT_EQ(saveAudioByKey("no-such-key"), u"");

  const std::u16string second = saveAudio(u"AQD/fw==");
  EXPECT_EQ(second.size(), 36u);
  EXPECT_NE(second, first);
  std::vector<std::string> expected{
      platform::WideToMultiByte(platform::CodePage::kUtf8, first) + ".wav",
      platform::WideToMultiByte(platform::CodePage::kUtf8, second) + ".wav"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tempFiles(), expected);
}

// A "temp" that is a regular file cannot hold the recording, whoever runs the test.
TEST_F(SpeechEvalHandlerTest, SaveAudioAnswersNothingSavedWhenTheFileCannotBeCreated) {
  std::filesystem::remove(folder_.file("temp"));
  folder_.write("temp", "not a folder");
  EXPECT_EQ(saveAudio(u"AQD/fw=="), u"");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_.file("temp")));
  EXPECT_EQ(std::filesystem::file_size(folder_.file("temp")), 12u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace speech
