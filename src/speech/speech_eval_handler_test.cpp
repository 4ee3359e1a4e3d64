#include "speech/speech_eval_handler.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/engine_user_maps.h"
#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "platform/uuid.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine_start_test_controls.h"
#include "speech/speech_eval_handler_test_controls.h"
#include "speech/speech_request_fixture.h"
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

using SpeechArgument = PageArgument;

CefRefPtr<CefProcessMessage> SpeechRequest(const std::u16string& name,
                                           const std::vector<SpeechArgument>& arguments) {
  return PageRequest(name, arguments);
}

// Well-formed arguments of the scoring groups, naming the recording kScoredRecording.
constexpr char kScoredRecording[] = "3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9";
const std::vector<SpeechArgument> kEvalArguments{u"3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9", 12, 3,
                                                 u"ex.dat", 0};
const std::vector<SpeechArgument> kActivityArguments{u"3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9",
                                                     u"act", u"ex.dat", 1};

// Writes frames (interleaved samples of channels) as a 16-bit WAV file at 16000 Hz.
void WriteSpeechWav(const std::string& path, const std::vector<int16_t>& frames, int channels,
                    int rate = 16000, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path;
  sf_writef_short(file, frames.data(), static_cast<sf_count_t>(frames.size()) / channels);
  sf_close(file);
}

core::KeyWordEntry SpeechKeyWord(float pv, float wv, float wc, const std::string& formula) {
  core::KeyWordEntry entry;
  entry.pvValue = pv;
  entry.wvValue = wv;
  entry.wcValue = wc;
  entry.formula = formula;
  return entry;
}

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

  // Saves the recording kScoredRecording with the frames (1, 100), (2, 200), (3, 300).
  void writeScoredRecording() {
    WriteSpeechWav(folder_.file(std::string("temp/") + kScoredRecording + ".wav"),
                   {1, 100, 2, 200, 3, 300}, 2);
  }

  // The keyword entry for "*", replacing all others.
  void setAnyKeyWord(const core::KeyWordEntry& entry) {
    engine_.clearKeyWords();
    std::string any = "*";
    engine_.addWordKeyWord(any, entry);
  }

  // The answer texts of the one answer to request, as UTF-8.
  std::vector<std::string> answerTo(const CefRefPtr<CefProcessMessage>& request) {
    const std::vector<Answer> answers = ask(request);
    if (answers.size() != 1) {
      ADD_FAILURE() << "expected one answer, got " << answers.size();
      return {};
    }
    std::vector<std::string> texts;
    for (const std::u16string& text : answers[0].texts) {
      texts.push_back(platform::WideToMultiByte(platform::CodePage::kUtf8, text));
    }
    return texts;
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

  // Declared before the browser engine, so that they outlive its threads. The engine starts at
  // the first try unless a test emplaces other answers.
  std::optional<ScriptedEngineStart> engineStart_{std::in_place, std::vector<int>{}};
  ScriptedScoringEngine scorer_;
  testsupport::ScopedEngine scopedEngine_;
  testsupport::TempDir folder_;
  core::RunningEngine engine_;
  CefRefPtr<SpeechHandlerTestClient> client_{new SpeechHandlerTestClient(engine_)};
  CefRefPtr<CefBrowser> browser_ = platform::CreateBrowserForTesting(client_.get());
};

// Each group with well-formed arguments, under a "#" name or its bare name: the body of the
// group that comes first in the table answers, with its own count of texts.
TEST_F(SpeechEvalHandlerTest, EachNameGoesToTheFirstGroupThatMatchesIt) {
  writeScoredRecording();
  scorer_.score = 50;
  scorer_.wordCount = 1;
  scorer_.words = {{0.5f, 0, 2, 2}};
  struct Case {
    std::u16string name;
    std::vector<SpeechArgument> arguments;
    std::vector<std::u16string> texts;  // empty: no answer
  };
  const Case cases[] = {
      {u"JsExt.SpeechEval#7", kEvalArguments, {u"50.8"}},
      {u"JsExt.SpeechEval", kEvalArguments, {u"50.8"}},
      {u"JsExt.SpeechEvalPlus#x", kEvalArguments, {u"50.8", u"0.5"}},
      {u"JsExt.SpeechEvalPlus", kEvalArguments, {u"50.8", u"0.5"}},
      {u"JsExt.SpeechEvalPlusActivity#1", kActivityArguments, {u"50.8", u"0.5"}},
      {u"JsExt.SpeechEvalListenTest#2", kEvalArguments, {u"50.8"}},
      {u"JsExt.SpeechEvalCustom#3", kEvalArguments, {u"50.8"}},
      // No evaluation pool here: the job is refused and answered at once.
      {u"JsExt.SpeechEvalPartAbc#4", {u"id", 12, 3, u"key"}, {u"0.0", u"", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToMultiByte(platform::CodePage::kUtf8, c.name));
    const std::vector<Answer> answers = ask(SpeechRequest(c.name, c.arguments));
    if (c.texts.empty()) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].name, c.name);
    EXPECT_EQ(answers[0].texts, c.texts);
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

// Where each scoring group finds the exercise file and which item it scores; the recording's
// first channel is scored. The engine is started by the first request only.
TEST_F(SpeechEvalHandlerTest, EachScoringGroupScoresTheFirstChannelAgainstItsExerciseFile) {
  writeScoredRecording();
  const std::u16string id = u"3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9";
  struct Case {
    std::u16string name;
    std::vector<SpeechArgument> arguments;
    std::string exercise;  // below the program folder
    int item;
  };
  const Case cases[] = {
      {u"JsExt.SpeechEval#1", {id, 12, 3, u"ex.dat", 0}, "unit_zip_dl/3/12/ex.dat", 0},
      {u"JsExt.SpeechEvalListenTest#2", {id, 12, 3, u"ex.dat", 0}, "unit_zip_dl/3/12/ex.dat", 0},
      {u"JsExt.SpeechEvalPlus#3", {id, 7, 1, u"sub/ex.dat", 2}, "unit_zip_dl/1/7/sub/ex.dat", 2},
      {u"JsExt.SpeechEvalPlusActivity#4",
       {id, u"act", u"ex.dat", 1},
       "unit_zip_dl/AcitivityRes/act/ex.dat",
       1},
      {u"JsExt.SpeechEvalCustom#5", {id, 5, 6, u"custom/ex.dat", 4}, "custom/ex.dat", 4},
      // A page may spell the exercise's folder with "\".
      {u"JsExt.SpeechEval#6", {id, 7, 1, u"sub\\ex.dat", 2}, "unit_zip_dl/1/7/sub/ex.dat", 2},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToMultiByte(platform::CodePage::kUtf8, c.name));
    answerTo(SpeechRequest(c.name, c.arguments));
    const std::vector<std::string> calls = scorer_.calls();
    const std::string item = std::to_string(c.item);
    EXPECT_EQ(
        std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(seen), calls.end()),
        (std::vector<std::string>{"load " + folder_.file(c.exercise), "text " + item,
                                  "count " + item, "thresholds 0.65 0.65", "trim 3",
                                  "score 3 " + item}));
    seen = calls.size();
    EXPECT_EQ(scorer_.trimmedSamples(), (std::vector<int16_t>{1, 2, 3}));
  }
  EXPECT_EQ(engineStart_->calls(), std::vector<std::string>{"init " + folder_.file("qvdhmms.dll")});
  EXPECT_TRUE(engine_.evalEngineStarted);
}

// The raw score, clamped, mapped by the keyword's formula or the polynomial
// 0.0009 x² + 0.97 x, clamped again and printed with one decimal.
TEST_F(SpeechEvalHandlerTest, TheScoreIsMappedByTheKeywordFormulaOrThePolynomial) {
  writeScoredRecording();
  struct Case {
    float score;
    const char* formula;  // nullptr: no keyword entry
    const char* answer;
  };
  const Case cases[] = {
      {50, nullptr, "50.8"},     // 2.25 + 48.5 = 50.75
      {100, nullptr, "100.0"},   // 106, clamped
      {-5, nullptr, "0.0"},      // clamped before the mapping
      {80, "x/2", "40.0"},       //
      {80, "X*2", "100.0"},      // 160, clamped
      {80, "y+1", "83.4"},       // unknown name: 5.76 + 77.6
      {80, "x+", "83.4"},        // syntax error
      {80, "sqrt(-x)", "83.4"},  // no number
      {80, "x-85", "0.0"},       // -5, clamped
      {120, "x-50", "50.0"},     // the raw score is clamped to 100 first
      {33.33f, "x", "33.3"},     //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + " " + (c.formula ? c.formula : "(no entry)"));
    engine_.clearKeyWords();
    if (c.formula != nullptr) setAnyKeyWord(SpeechKeyWord(0, 0, -1, c.formula));
    scorer_.score = c.score;
    EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEval", kEvalArguments)),
              std::vector<std::string>{c.answer});
  }
}

// The entry of the item's text wins over the "N" entry of its word count, which wins over "*";
// an entry equal to the default one counts as absent; thresholds of 0 or below stay 0.65.
TEST_F(SpeechEvalHandlerTest, TheKeywordEntryIsTheTextsThenTheWordCountsThenStar) {
  writeScoredRecording();
  scorer_.itemText = " Good Morning Tom";
  scorer_.wordCount = 3;
  scorer_.score = 80;
  struct Case {
    const char* name;
    bool text;
    bool defaultText;  // an entry for the text equal to the default entry
    int countKey;      // the "N" entry's word count; 0: none
    bool star;
    const char* thresholds;
    const char* answer;
  };
  const Case cases[] = {
      {"all three", true, false, 3, true, "thresholds 0.5 0.4", "40.0"},
      {"count and star", false, false, 3, true, "thresholds 0.3 0.2", "20.0"},
      {"default text entry", false, true, 3, true, "thresholds 0.3 0.2", "20.0"},
      {"another count", false, false, 2, true, "thresholds 0.1 0.15", "16.0"},
      {"nothing", false, false, 0, false, "thresholds 0.65 0.65", "83.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.clearKeyWords();
    std::string text = "good morning tom";
    if (c.text) engine_.addWordKeyWord(text, SpeechKeyWord(0.5f, 0.4f, -1, "x/2"));
    if (c.defaultText) engine_.addWordKeyWord(text, core::KeyWordEntry());
    if (c.countKey > 0) engine_.addIdKeyWord(c.countKey, SpeechKeyWord(0.3f, 0.2f, -1, "x/4"));
    std::string any = "*";
    if (c.star) engine_.addWordKeyWord(any, SpeechKeyWord(0.1f, 0.15f, -1, "x/5"));
    EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEval", kEvalArguments)),
              std::vector<std::string>{c.answer});
    EXPECT_EQ(scorer_.calls().at(scorer_.calls().size() - 3), c.thresholds);
  }

  setAnyKeyWord(SpeechKeyWord(0, -1, -1, "x"));
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEval", kEvalArguments)),
            std::vector<std::string>{"80.0"});
  EXPECT_EQ(scorer_.calls().at(scorer_.calls().size() - 3), "thresholds 0.65 0.65");
}

// The Plus groups set a score above 0 to 0 when the passed-word ratio does not exceed the
// keyword's minimum; a minimum below -10 switches the rule off without asking for the ratio.
TEST_F(SpeechEvalHandlerTest, PlusScoresAreZeroWhenTooFewWordsPassed) {
  writeScoredRecording();
  scorer_.wordCount = 1;
  scorer_.words = {{0.9f, 0, 10, 10}};
  struct Case {
    const char* name;
    const char16_t* message;
    std::optional<float> minimum;  // wcValue; none: no keyword entry
    float score;
    float ratio;
    std::vector<std::string> answer;
    bool ratioAsked;
  };
  const Case cases[] = {
      {"none passed", u"JsExt.SpeechEvalPlus", 0.0f, 80, 0, {"0.0", "0"}, true},
      {"ratio at the minimum", u"JsExt.SpeechEvalPlus", 0.5f, 80, 0.5f, {"0.0", "0"}, true},
      {"ratio above", u"JsExt.SpeechEvalPlus", 0.5f, 80, 0.6f, {"83.4", "0.9"}, true},
      {"negative minimum", u"JsExt.SpeechEvalPlus", -5.0f, 80, 0, {"83.4", "0.9"}, true},
      {"minimum below -10", u"JsExt.SpeechEvalPlus", -11.0f, 80, 0, {"83.4", "0.9"}, false},
      {"no entry", u"JsExt.SpeechEvalPlus", std::nullopt, 80, 0, {"83.4", "0.9"}, false},
      {"score 0", u"JsExt.SpeechEvalPlus", 0.0f, 0, 0, {"0.0", "0"}, false},
      {"not Plus", u"JsExt.SpeechEval", 0.0f, 80, 0, {"83.4"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.clearKeyWords();
    if (c.minimum) setAnyKeyWord(SpeechKeyWord(0, 0, *c.minimum, ""));
    scorer_.score = c.score;
    scorer_.wordsPassedRatio = c.ratio;
    EXPECT_EQ(answerTo(SpeechRequest(c.message, kEvalArguments)), c.answer);
    EXPECT_EQ(scorer_.calls().back() == "ratio", c.ratioAsked);
  }
}

// One value per declared word: its mean score unless the word is wrong, has fewer than 30 % good
// phones, or the item scored below 20.
TEST_F(SpeechEvalHandlerTest, PlusWordListHoldsTheMeanOfEachRightWord) {
  writeScoredRecording();
  using Word = ScriptedScoringEngine::Word;
  struct Case {
    const char* name;
    float score;
    int wordCount;
    std::vector<Word> words;
    std::vector<std::string> answer;
  };
  const Case cases[] = {
      {"means as a stream prints them",
       80,
       3,
       {{0.734512f, 0, 4, 4}, {0.5f, 0, 0, 0}, {1, 50, 0, 0}},
       {"83.4", "0.734512,0.5,1"}},
      {"a wrong word", 80, 2, {{0.7f, 51, 4, 1}, {0.8f, 255, 4, 4}}, {"83.4", "0,0"}},
      {"3 good phones of 10 count", 80, 1, {{0.6f, 0, 10, 3}}, {"83.4", "0.6"}},
      {"2 good phones of 10 do not", 80, 1, {{0.6f, 0, 10, 2}}, {"83.4", "0"}},
      {"a score below 20",
       19.9f,
       3,
       {{0.9f, 0, 3, 3}, {0.8f, 0, 3, 3}, {0.7f, 0, 3, 3}},
       {"19.7", "0,0,0"}},
      {"a score of 20", 20, 1, {{0.9f, 0, 3, 3}}, {"19.8", "0.9"}},
      {"no words", 80, 0, {}, {"83.4", ""}},
      {"fewer results than words", 80, 2, {{0.5f, 0, 2, 2}}, {"83.4", "0.5,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scorer_.score = c.score;
    scorer_.wordCount = c.wordCount;
    scorer_.words = c.words;
    EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)), c.answer);
  }
}

// Without a model file each request tries three times, releasing the engine after each failure,
// answers its empty texts and scores nothing; the next request tries again.
TEST_F(SpeechEvalHandlerTest, AnEngineThatDoesNotStartIsTriedAgainByTheNextRequest) {
  writeScoredRecording();
  scorer_.score = 50;
  engineStart_.emplace(std::vector<int>{1, 1, 1, 1, 2, 1});
  const std::string init = "init " + folder_.file("qvdhmms.dll");
  const std::vector<std::string> threeTries{init,      "release",  "wait 200", init,
                                            "release", "wait 200", init,       "release"};

  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEval#1", kEvalArguments)),
            std::vector<std::string>{""});
  EXPECT_EQ(engineStart_->calls(), threeTries);
  EXPECT_FALSE(engine_.evalEngineStarted);
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus#2", kEvalArguments)),
            (std::vector<std::string>{"", ""}));
  EXPECT_EQ(engineStart_->calls().size(), 2 * threeTries.size());
  EXPECT_TRUE(scorer_.calls().empty());

  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalCustom#3", kEvalArguments)),
            std::vector<std::string>{"50.8"});
  EXPECT_EQ(engineStart_->calls().size(), 2 * threeTries.size() + 1);
  EXPECT_TRUE(engine_.evalEngineStarted);
}

// A recording id that is no UUID, or an exercise file or activity folder that could lead out of
// its folder, is answered with the empty texts before the engine is started or a file read.
TEST_F(SpeechEvalHandlerTest, IdsAndPathsThatLeaveTheirFolderAreRefused) {
  folder_.write("unit_zip_dl/3/12/ex.dat", "exercise");
  WriteSpeechWav(folder_.file("x.wav"), {1, 1, 2, 2}, 2);  // what "temp/../x.wav" names
  const std::u16string id = u"3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9";
  struct Case {
    const char* what;
    const char16_t* name;
    std::vector<SpeechArgument> arguments;
  };
  const Case cases[] = {
      {"id climbing out", u"JsExt.SpeechEval", {u"../x", 12, 3, u"ex.dat", 0}},
      {"empty id", u"JsExt.SpeechEval", {u"", 12, 3, u"ex.dat", 0}},
      {"UUID and more",
       u"JsExt.SpeechEval",
       {u"3f0c2b1a-9d8e-4f70-a6b5-c4d3e2f1a0b9/../../x", 12, 3, u"ex.dat", 0}},
      {"exercise climbing out", u"JsExt.SpeechEval", {id, 12, 3, u"../../etc/passwd", 0}},
      {"exercise climbing out later", u"JsExt.SpeechEvalPlus", {id, 12, 3, u"a/../../../x", 0}},
      {"absolute exercise", u"JsExt.SpeechEvalCustom", {id, 0, 0, u"/etc/passwd", 0}},
      {"leading backslash", u"JsExt.SpeechEvalCustom", {id, 0, 0, u"\\x.dat", 0}},
      {"drive letter", u"JsExt.SpeechEvalCustom", {id, 0, 0, u"C:x.dat", 0}},
      {"backslash climbing out", u"JsExt.SpeechEvalCustom", {id, 0, 0, u"..\\sys.db", 0}},
      {"empty exercise", u"JsExt.SpeechEvalCustom", {id, 0, 0, u"", 0}},
      {"activity climbing out",
       u"JsExt.SpeechEvalPlusActivity",
       {id, u"../../unit_zip_dl/3/12", u"ex.dat", 0}},
      {"absolute activity", u"JsExt.SpeechEvalPlusActivity", {id, u"/tmp", u"ex.dat", 0}},
      {"activity of two folders", u"JsExt.SpeechEvalPlusActivity", {id, u"a/act", u"ex.dat", 0}},
      {"activity of no folder", u"JsExt.SpeechEvalPlusActivity", {id, u"", u"ex.dat", 0}},
      {"activity exercise climbing out",
       u"JsExt.SpeechEvalPlusActivity",
       {id, u"act", u"../ex.dat", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool plus = std::u16string(c.name).find(u"Plus") != std::u16string::npos;
    EXPECT_EQ(answerTo(SpeechRequest(c.name, c.arguments)),
              std::vector<std::string>(plus ? 2 : 1, ""));
  }
  EXPECT_TRUE(scorer_.calls().empty());
  EXPECT_TRUE(engineStart_->calls().empty());
  EXPECT_FALSE(engine_.evalEngineStarted);
}

// A recording that cannot be read or holds no samples scores "0.0" whatever the formula; the
// engine is still asked, so the word list follows its empty results.
TEST_F(SpeechEvalHandlerTest, ARecordingWithoutSamplesScoresZeroWithoutMapping) {
  setAnyKeyWord(SpeechKeyWord(0, 0, -1, "x+10"));
  scorer_.wordCount = 2;
  const std::string path = folder_.file(std::string("temp/") + kScoredRecording + ".wav");
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no file; "": a WAV file without frames
  };
  const Case cases[] = {{"missing", nullptr}, {"no frames", ""}, {"not a WAV file", "RIFF?"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.bytes != nullptr && *c.bytes == '\0') WriteSpeechWav(path, {}, 2);
    if (c.bytes != nullptr && *c.bytes != '\0')
      folder_.write(path.substr(folder_.path().size() + 1), c.bytes);
    EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)),
              (std::vector<std::string>{"0.0", "0,0"}));
    const std::vector<std::string> calls = scorer_.calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"trim 0", "score 0 0"}));
  }
  // The same request with samples is mapped.
  writeScoredRecording();
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)),
            (std::vector<std::string>{"10.0", "0,0"}));
}

// Only what the saver writes is scored: 16-bit PCM at 16000 Hz, in one channel or two. Another
// rate, sample format or channel count is not scored as if it were one: the request gets the
// failure texts and the engine is not asked.
TEST_F(SpeechEvalHandlerTest, ARecordingOfAnotherFormatGetsTheFailureAnswer) {
  scorer_.score = 50;
  scorer_.wordCount = 1;
  scorer_.words = {{0.5f, 0, 2, 2}};
  const std::string path = folder_.file(std::string("temp/") + kScoredRecording + ".wav");
  struct Case {
    const char* name;
    int channels;
    int rate;
    int format;
    std::vector<std::string> eval;  // the answer to "JsExt.SpeechEval"
    std::vector<std::string> plus;  // the answer to "JsExt.SpeechEvalPlus"
  };
  const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const Case cases[] = {
      {"44.1 kHz stereo", 2, 44100, pcm16, {""}, {"", ""}},
      {"8 kHz mono", 1, 8000, pcm16, {""}, {"", ""}},
      {"16 kHz mono of 8-bit samples", 1, 16000, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, {""}, {"", ""}},
      {"16 kHz mono of float samples", 1, 16000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {""}, {"", ""}},
      {"16 kHz in four channels", 4, 16000, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, {""}, {"", ""}},
      {"16 kHz mono", 1, 16000, pcm16, {"50.8"}, {"50.8", "0.5"}},
      {"16 kHz stereo, as saved", 2, 16000, pcm16, {"50.8"}, {"50.8", "0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    // One second of frames.
    WriteSpeechWav(path, std::vector<int16_t>(static_cast<size_t>(c.rate * c.channels), 100),
                   c.channels, c.rate, c.format);
    const size_t before = scorer_.calls().size();
    EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEval", kEvalArguments)), c.eval);
    EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)), c.plus);
    EXPECT_EQ(scorer_.calls().size() == before, c.eval[0].empty());
  }
}

// A failure while scoring answers "0.0" and a word list as far as it was made; the engine is free
// again for the next request.
TEST_F(SpeechEvalHandlerTest, AFailureWhileScoringAnswersZero) {
  writeScoredRecording();
  scorer_.score = 50;
  scorer_.wordCount = 1;
  scorer_.words = {{0.5f, 0, 1, 1}};
  scorer_.whileScoring = [] { throw std::bad_alloc(); };
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)),
            (std::vector<std::string>{"0.0", ""}));
  scorer_.whileScoring = nullptr;
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)),
            (std::vector<std::string>{"50.8", "0.5"}));
}

// A trellis the engine lost is answered like a failure while scoring: "0.0" and no word list.
TEST_F(SpeechEvalHandlerTest, ALostTrellisAnswersZeroWithoutAWordList) {
  writeScoredRecording();
  scorer_.wordCount = 3;
  scorer_.words = {{0.5f, 0, 1, 1}, {0.5f, 0, 1, 1}, {0.5f, 0, 1, 1}};
  scorer_.scoringFailed = true;
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEval", kEvalArguments)),
            std::vector<std::string>{"0.0"});
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)),
            (std::vector<std::string>{"0.0", ""}));
  scorer_.scoringFailed = false;
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)),
            (std::vector<std::string>{"0.0", "0,0,0"}));
}

// A page's engine session on IO that begins while a scoring request is inside the engine finds
// the engine taken, and gets it only after the request's last engine call.
TEST_F(SpeechEvalHandlerTest, ConcurrentPageSessionWaitsForTheScoringRequest) {
  writeScoredRecording();
  setAnyKeyWord(SpeechKeyWord(0, 0, 0.5f, ""));
  scorer_.score = 50;
  scorer_.wordsPassedRatio = 1;
  testsupport::JobGate pageTried;
  pageTried.open();
  std::atomic<bool> engineFree{false};
  scorer_.whileScoring = [&] {
    PostTask(TID_IO, [&] {
      // A page that found the engine free here would come between the request's calls.
      if (EngineMutex().try_lock()) {
        engineFree = true;
        EngineMutex().unlock();
      }
      pageTried.pass();
      EngineSession page;
      scorer_.note("page");
    });
    pageTried.waitEntered(1);
  };
  EXPECT_EQ(answerTo(SpeechRequest(u"JsExt.SpeechEvalPlus", kEvalArguments)),
            (std::vector<std::string>{"50.8", ""}));
  EXPECT_FALSE(engineFree);
  const std::vector<std::string> calls = scorer_.calls();
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"score 3 0", "ratio", "page"}));
}

}  // namespace
}  // namespace speech
