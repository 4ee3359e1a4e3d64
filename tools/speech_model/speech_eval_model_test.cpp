// The pages' scoring messages end to end on the trained test model: a held-out recording saved
// with "JsExt.SaveAudio" and scored with the scoring messages against the exercise file of an
// installed unit, as a page sends them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/engine_user_maps.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "platform/child_process.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "speech/engine/eval_engine.h"
#include "speech/speech_eval_handler.h"
#include "speech_model_files.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kEvalModelDir = BREVALLE_SPEECH_MODEL_DIR;
const std::string kEvalToolSources = SPEECH_MODEL_SOURCE_DIR;
// The installed unit that holds the exercise file: type 3, id 12.
constexpr char kUnitExercise[] = "unit_zip_dl/3/12/heldout.dat";

class SpeechEvalModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"qvdhmms.dll", "lexicon.txt", "heldout.tsv"}) {
      ASSERT_TRUE(std::filesystem::exists(kEvalModelDir + "/" + name))
          << kEvalModelDir << "/" << name << " is missing: run scripts/make-speech-model";
    }
    engine_.configure(folder_.path(), "", "", "1.0.0");
    std::filesystem::create_directory(folder_.file("temp"));
    std::filesystem::copy_file(kEvalModelDir + "/qvdhmms.dll", folder_.file("qvdhmms.dll"));
    std::filesystem::create_directories(folder_.file("unit_zip_dl/3/12"));
    platform::ChildProcess compiler;
    ASSERT_TRUE(compiler.start(
        {EXERCISE_COMPILER, kEvalToolSources + "/heldout.txt", kEvalModelDir + "/lexicon.txt",
         kEvalModelDir + "/qvdhmms.dll", folder_.file(kUnitExercise)},
        ""));
    ASSERT_EQ(compiler.wait(0), platform::ChildProcess::WaitResult::kExited);
    ASSERT_EQ(compiler.exitCode(), 0);
    ASSERT_TRUE(speech_model::ReadLines(kEvalToolSources + "/heldout.txt", &items_));
    ASSERT_TRUE(speech_model::ReadUtterances(kEvalModelDir + "/heldout.tsv", &heldOut_));
    speech::RegisterSpeechEvalHandler(client_->delegates());
  }
  void TearDown() override {
    if (engine_.evalEngineStarted) {
      speech::EngineSession session;
      speech::EvalEngineRelease();
    }
  }

  // Sends a message named name with arguments from the page and answers the texts of its
  // answer, which must carry the same name.
  std::vector<std::string> send(const std::u16string& name, const std::vector<int>& integers,
                                const std::vector<std::u16string>& texts,
                                const std::vector<int>& order) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    size_t nextInteger = 0;
    size_t nextText = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] == 0) {
        arguments->SetString(i, texts[nextText++]);
      } else {
        arguments->SetInt(i, integers[nextInteger++]);
      }
    }
    platform::RendererMessageRecorder recorder;
    EXPECT_TRUE(browser_->SendProcessMessage(PID_BROWSER, message));
    platform::RunUntilIdle();
    std::vector<std::string> answer;
    if (recorder.messages().size() != 1 || recorder.messages()[0].name != name) {
      ADD_FAILURE() << "expected one answer under the request's name";
      return answer;
    }
    CefRefPtr<CefListValue> values = recorder.messages()[0].arguments;
    for (size_t i = 0; i < values->GetSize(); ++i) {
      answer.push_back(platform::WideToMultiByte(platform::CodePage::kUtf8, values->GetString(i)));
    }
    return answer;
  }

  // Saves the samples as the page does: the bridge parks their Base64 text, the page sends the
  // key. Answers the recording id.
  std::u16string saveAudio(const std::vector<int16_t>& samples) {
    std::vector<char> text(
        static_cast<size_t>(core::Base64EncodedLength(static_cast<int>(samples.size() * 2))));
    std::vector<uint8_t> bytes;
    for (int16_t sample : samples) {
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) & 0xFF));
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    core::Base64Encode(text.data(), bytes.data(), static_cast<int>(bytes.size()));
    const std::string key = engine_.parkMessagePayload(
        platform::MultiByteToWide(platform::CodePage::kUtf8, text.data()));
    const std::vector<std::string> answer = send(
        u"JsExt.SaveAudio#1", {}, {platform::MultiByteToWide(platform::CodePage::kUtf8, key)}, {0});
    EXPECT_EQ(answer.size(), 1u);
    return answer.empty() ? u"" : platform::MultiByteToWide(platform::CodePage::kUtf8, answer[0]);
  }

  // "JsExt.SpeechEval"-shaped request of the recording id against item of the unit's exercise.
  std::vector<std::string> score(const std::u16string& name, const std::u16string& id, int item) {
    return send(name, {12, 3, item}, {id, u"heldout.dat"}, {0, 1, 1, 0, 1});
  }

  // The engine's own score of samples against item with the thresholds, read directly.
  float engineScore(std::vector<int16_t> samples, int item, float phone, float word) {
    speech::EngineSession session;
    speech::EvalLoadExercise(folder_.file(kUnitExercise));
    speech::EvalSetThresholds(phone, word);
    const int count = speech::EvalTrimSilence(samples.data(), static_cast<int>(samples.size()));
    return speech::EvalScoreItem(samples.data(), count, item, 1);
  }

  int itemOf(const std::string& text) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i] == text) return static_cast<int>(i);
    }
    return -1;
  }

  testsupport::TempDir folder_;
  core::RunningEngine engine_;
  std::vector<std::string> items_;
  std::vector<speech_model::Utterance> heldOut_;
  testsupport::ScopedEngine scopedEngine_;
  CefRefPtr<testsupport::HandlerTestClient> client_{new testsupport::HandlerTestClient(engine_)};
  CefRefPtr<CefBrowser> browser_ = platform::CreateBrowserForTesting(client_.get());
};

TEST_F(SpeechEvalModelTest, ASavedRecordingScoresHigherOnItsOwnSentenceThanOnAnother) {
  // The three voices the model was not trained on (two of espeak-ng, flite's rms), each against
  // a sentence of other words.
  for (size_t u : {size_t{1}, size_t{11}, size_t{21}}) {
    ASSERT_LT(u, heldOut_.size());
    SCOPED_TRACE(heldOut_[u].wav + ": " + heldOut_[u].text);
    std::vector<int16_t> samples;
    ASSERT_TRUE(speech_model::ReadWav(kEvalModelDir + "/" + heldOut_[u].wav, &samples));
    const std::u16string id = saveAudio(samples);
    ASSERT_EQ(id.size(), 36u);
    const int own = itemOf(heldOut_[u].text);
    ASSERT_GE(own, 0);
    const int other = itemOf("The ship sailed across the blue sea.");

    const std::vector<std::string> correct = score(u"JsExt.SpeechEval#2", id, own);
    const std::vector<std::string> wrong = score(u"JsExt.SpeechEval#3", id, other);
    ASSERT_EQ(correct.size(), 1u);
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_GT(std::atof(correct[0].c_str()), std::atof(wrong[0].c_str()))
        << correct[0] << " against " << wrong[0];
    EXPECT_EQ(score(u"JsExt.SpeechEvalListenTest#4", id, own), correct);

    // One value per word of the sentence; a well-read sentence has right words.
    const std::vector<std::string> plus = score(u"JsExt.SpeechEvalPlus#5", id, own);
    ASSERT_EQ(plus.size(), 2u);
    EXPECT_EQ(plus[0], correct[0]);
    std::vector<std::string> values;
    core::SplitString(values, plus[1], ",", true);
    EXPECT_EQ(values.size(), speech_model::SplitSentence(heldOut_[u].text).size()) << plus[1];
    EXPECT_NE(plus[1].find_first_of("123456789"), std::string::npos) << plus[1];
  }
}

// The keyword entry of the item's text sets the thresholds and the formula the raw score is
// mapped by.
TEST_F(SpeechEvalModelTest, TheKeywordOfTheItemMapsItsScore) {
  const speech_model::Utterance& u = heldOut_.at(3);
  std::vector<int16_t> samples;
  ASSERT_TRUE(speech_model::ReadWav(kEvalModelDir + "/" + u.wav, &samples));
  const std::u16string id = saveAudio(samples);
  const int own = itemOf(u.text);
  ASSERT_GE(own, 0);
  std::string word = u.text;
  core::KeyWordEntry entry;
  entry.pvValue = 0.6f;
  entry.wvValue = 0.55f;
  entry.formula = "x/2";
  engine_.addWordKeyWord(word, entry);

  const std::vector<std::string> answer = score(u"JsExt.SpeechEval#6", id, own);
  const float raw = engineScore(samples, own, 0.6f, 0.55f);
  ASSERT_GT(raw, 0);
  EXPECT_EQ(answer,
            std::vector<std::string>{core::FormatString("%.1f", static_cast<float>(raw / 2.0))});
}

}  // namespace
