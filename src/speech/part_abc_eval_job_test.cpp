// "JsExt.SpeechEvalPartAbc" through the speech handler and the evaluation pool, with a stand-in
// for the scoring library, and once through the library itself on the trained test model.

#include "speech/part_abc_eval_job.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/jobs.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "platform/code_page.h"
#include "platform/uuid.h"
#include "scoring/tarnwick_model_fixture.h"
#include "speech/speech_eval_handler.h"
#include "speech/speech_eval_handler_test_controls.h"
#include "speech/tarnwick_call.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/job_gate.h"
#include "tests/support/scoped_environment.h"

namespace speech {
namespace {

constexpr char kAbcRecording[] = "5b2e0c7a-1f3d-4e8b-9a6c-2d4f6e8a0b1c";
constexpr int kAbcUnitId = 31;
constexpr int kAbcUnitType = 5;

// One recording slot of list.xml; texts in UTF-8.
struct AbcSlot {
  std::string key;  // secId.itemId.recId, split into the three elements
  std::string evalType;
  std::string recScore;  // as written; "" leaves the element out
  std::vector<std::string> texts;
};

// A list.xml naming dicUrl and holding slots, each in a section and item of its own (keys
// sharing a section or item are written into the same one).
std::string AbcList(const std::string& dicUrl, const std::vector<AbcSlot>& slots) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xml><dicUrl>" + dicUrl +
                    "</dicUrl><sections>";
  for (const AbcSlot& slot : slots) {
    const size_t first = slot.key.find('.');
    const size_t second = slot.key.find('.', first + 1);
    xml += "<section><secId>" + slot.key.substr(0, first) + "</secId><items><item><itemId>" +
           slot.key.substr(first + 1, second - first - 1) + "</itemId><mp3Recs><mp3Rec><recId>" +
           slot.key.substr(second + 1) + "</recId><evalType>" + slot.evalType + "</evalType>";
    if (!slot.recScore.empty()) xml += "<recScore>" + slot.recScore + "</recScore>";
    xml += "<evalTxts>";
    for (const std::string& text : slot.texts) xml += "<evalTxt>" + text + "</evalTxt>";
    xml += "</evalTxts></mp3Rec></mp3Recs></item></items></section>";
  }
  return xml + "</sections></xml>";
}

// Interleaved frames as a 16-bit WAV file at 16000 Hz.
void AbcWriteWav(const std::string& path, const std::vector<int16_t>& frames, int channels) {
  SF_INFO info{};
  info.samplerate = 16000;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path;
  sf_writef_short(file, frames.data(), static_cast<sf_count_t>(frames.size()) / channels);
  sf_close(file);
}

// The library's result texts (code page 936) with the given total.
std::string PartAResult(const std::string& total) {
  return core::Utf8ToAnsi("语音语调得分: 11.0 信息得分: 3.0 总分: " + total);
}
std::string PartBResult(const std::string& total) {
  return core::Utf8ToAnsi("发音: 1.0 信息: 0.5 总分: " + total);
}
std::string InfoPointsResult(const std::string& total) {
  return core::Utf8ToAnsi("信息点得分: 8.0 综合得分: 4.0 总分: " + total);
}

class PartAbcEvalTest : public testsupport::HandlerFixture {
 protected:
  PartAbcEvalTest() {
    RegisterSpeechEvalHandler(delegates());
    engine_.createWorkerPools();
    AbcWriteWav(programFolder_.file(std::string("temp/") + kAbcRecording + ".wav"),
                {1, 100, 2, 200, 3, 300}, 2);
  }
  ~PartAbcEvalTest() override { engine_.destroyPools(); }

  std::string unitFolder(int unitId = kAbcUnitId) const {
    return programFolder_.file("unit_zip_dl/" + std::to_string(kAbcUnitType) + "/" +
                               std::to_string(unitId));
  }
  void writeList(const std::string& xml, int unitId = kAbcUnitId) {
    programFolder_.write("unit_zip_dl/" + std::to_string(kAbcUnitType) + "/" +
                             std::to_string(unitId) + "/list.xml",
                         xml);
  }

  static CefRefPtr<CefProcessMessage> request(const std::string& name, const std::string& key,
                                              const std::string& recording = kAbcRecording,
                                              int unitId = kAbcUnitId) {
    CefRefPtr<CefProcessMessage> message = pageMessage(name);
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    arguments->SetString(0, platform::MultiByteToWide(platform::CodePage::kUtf8, recording));
    arguments->SetInt(1, unitId);
    arguments->SetInt(2, kAbcUnitType);
    arguments->SetString(3, platform::MultiByteToWide(platform::CodePage::kUtf8, key));
    return message;
  }

  // Sends a request for key and answers the texts of its answer (UTF-8), once it came.
  std::vector<std::string> score(const std::string& key,
                                 const std::string& recording = kAbcRecording,
                                 int unitId = kAbcUnitId) {
    const std::string name = "JsExt.SpeechEvalPartAbc#" + platform::NewUuidText();
    sendFromPage(request(name, key, recording, unitId));
    if (!recorder_.waitFor(platform::MultiByteToWide(platform::CodePage::kUtf8, name), 1)) {
      ADD_FAILURE() << "no answer to " << key;
      return {};
    }
    for (const testsupport::HandlerAnswer& answer : answers()) {
      if (answer.name != name) continue;
      std::vector<std::string> texts;
      for (size_t i = 0; i < answer.arguments->GetSize(); ++i) {
        texts.push_back(platform::WideToMultiByte(platform::CodePage::kUtf8,
                                                  answer.arguments->GetString(i)));
      }
      return texts;
    }
    return {};
  }

  // A job of the evaluation pool that waits at gate, so that tests can fill the pool; it
  // records the job ids it was given.
  bool holdWorker(testsupport::JobGate& gate) {
    return engine_.addEvalJob("hold", nullptr,
                              [this, &gate](int jobId) {
                                {
                                  std::lock_guard<std::mutex> lock(heldIdsMutex_);
                                  heldIds_.push_back(jobId);
                                }
                                gate.pass();
                                engine_.removeEvalJob(jobId);
                              },
                              0, 0, "", "");
  }

  std::mutex heldIdsMutex_;
  std::vector<int> heldIds_;  // guarded by heldIdsMutex_
  ScriptedTarnwick tarnwick_;
};

// The full mark and the total of the slot's type give the score: Part A out of 20, Part B out
// of 2, the information points out of 24; any evaluation type but exactly "PA" and "PB" is the
// information points.
TEST_F(PartAbcEvalTest, TheTotalIsScaledToTheSlotsFullMark) {
  struct Case {
    std::string evalType;
    std::string recScore;
    std::string result;  // what the library writes
    tarnwickType type;   // what it must be called with
    std::string score;
  };
  const Case cases[] = {
      {"PA", "10", PartAResult("14.0"), tarnwickPartA, "7"},
      {"PB", "4", PartBResult("1.5"), tarnwickPartB, "3"},
      {"pa", "6", InfoPointsResult("12.0"), tarnwickInfoPoints, "3"},
      {"PAB", "6", InfoPointsResult("12.0"), tarnwickInfoPoints, "3"},
      {"PA", "3", PartAResult("10.0"), tarnwickPartA, "1.5"},
      {"PA", "1", PartAResult("5.0"), tarnwickPartA, "0.25"},
      {"X", "8", InfoPointsResult(" 10.0 "), tarnwickInfoPoints, "3.33333"},
      {"PA", "10", PartBResult("14.0"), tarnwickPartA, "0"},
      {"PA", "10", PartAResult("many"), tarnwickPartA, "0"},
      // The library's own failure inside a call: true with nothing written.
      {"PA", "10", "", tarnwickPartA, "0"},
  };
  std::vector<AbcSlot> slots;
  for (size_t i = 0; i < std::size(cases); ++i) {
    slots.push_back({"S.I." + std::to_string(i), cases[i].evalType, cases[i].recScore, {"hello"}});
  }
  writeList(AbcList("dict.txt", slots));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i) + " " + c.evalType + " " + c.recScore);
    tarnwick_.results = {{c.type, c.result}};
    EXPECT_EQ(score("S.I." + std::to_string(i)),
              (std::vector<std::string>{c.score, c.evalType, ""}));
    ASSERT_EQ(tarnwick_.calls().size(), i + 1);
    EXPECT_EQ(tarnwick_.calls().back().type, c.type);
  }
}

TEST_F(PartAbcEvalTest, NothingIsScoredWithoutASlotTextsOrADictionary) {
  programFolder_.write("unit_zip_dl/outside.txt", "a dictionary above the unit");
  const std::vector<AbcSlot> slots = {
      {"S1.I1.R1", "PA", "10", {"hello"}},
      {"S1.I1.R2", "PA", "10", {}},
      {"S1.I1.R3", "", "10", {"hello"}},
  };
  writeList(AbcList("dict.txt", slots), 1);
  writeList(AbcList("", slots), 2);
  writeList(AbcList("../../outside.txt", slots), 3);
  writeList("<xml><dicUrl>dict.txt</dicUrl><sections>", 4);
  struct Case {
    const char* what;
    int unitId;
    std::string key;
    std::vector<std::string> answer;
  };
  const Case cases[] = {
      {"no slot with the key", 1, "S1.I1.R9", {"0.0", "", ""}},
      {"a key of another case", 1, "s1.i1.r1", {"0.0", "", ""}},
      {"no expected text", 1, "S1.I1.R2", {"0.0", "PA", ""}},
      {"no evaluation type", 1, "S1.I1.R3", {"0.0", "", ""}},
      {"empty dicUrl", 2, "S1.I1.R1", {"0.0", "PA", ""}},
      {"dicUrl above the unit folder", 3, "S1.I1.R1", {"0.0", "PA", ""}},
      {"list.xml not well-formed", 4, "S1.I1.R1", {"0.0", "", ""}},
      {"no list.xml", 5, "S1.I1.R1", {"0.0", "", ""}},
  };
  tarnwick_.results = {{tarnwickPartA, PartAResult("14.0")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(score(c.key, kAbcRecording, c.unitId), c.answer);
  }
  EXPECT_TRUE(tarnwick_.calls().empty());
}

// Without a full mark the score stays "0.0"; a failing library's message is passed on.
TEST_F(PartAbcEvalTest, NoFullMarkOrAFailedCallAnswersZeroWithTheLibrarysMessage) {
  writeList(AbcList("dict.txt", {{"S.I.0", "PA", "0", {"hello"}},
                                 {"S.I.1", "PB", "", {"hello"}},
                                 {"S.I.2", "PA", "-2", {"hello"}},
                                 {"S.I.3", "PA", "10", {"hello"}}}));
  tarnwick_.results = {{tarnwickPartA, PartAResult("14.0")}, {tarnwickPartB, PartBResult("1.5")}};
  EXPECT_EQ(score("S.I.0"), (std::vector<std::string>{"0.0", "PA", ""}));
  EXPECT_EQ(score("S.I.1"), (std::vector<std::string>{"0.0", "PB", ""}));
  EXPECT_EQ(score("S.I.2"), (std::vector<std::string>{"0.0", "PA", ""}));
  EXPECT_EQ(tarnwick_.calls().size(), 3u);

  for (const char* message : {"加载词典失败", "WAV录音数据为空", "测评异常 lasterr:2\n"}) {
    SCOPED_TRACE(message);
    tarnwick_.failure = core::Utf8ToAnsi(message);
    EXPECT_EQ(score("S.I.3"), (std::vector<std::string>{"0.0", "PA", message}));
  }
}

// The library gets the slot's texts and the dictionary's path in code page 936, the model and
// cache folder of the program folder and the first channel of the recording.
TEST_F(PartAbcEvalTest, TheLibraryGetsTheSlotsTextsTheUnitsDictionaryAndTheFirstChannel) {
  writeList(AbcList("词典.txt", {{"S1.I1.R1", "PA", "10", {"hello"}},
                                 {"S1.I2.R1", "PB", "10", {"你好", "good day"}}}));
  EXPECT_EQ(score("S1.I2.R1"), (std::vector<std::string>{"0", "PB", ""}));
  ASSERT_EQ(tarnwick_.calls().size(), 1u);
  const ScriptedTarnwick::Call call = tarnwick_.calls()[0];
  EXPECT_EQ(call.type, tarnwickPartB);
  EXPECT_EQ(call.templates, (std::vector<std::string>{"\xC4\xE3\xBA\xC3", "good day"}));
  EXPECT_EQ(call.dictionary, unitFolder() + "/\xB4\xCA\xB5\xE4.txt");
  EXPECT_EQ(call.model, programFolder_.file("qvdhmms.dll"));
  EXPECT_EQ(call.cache, programFolder_.file("gorvane"));
  EXPECT_EQ(call.samples, (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(call.count, 3);
  EXPECT_EQ(call.factor, 1.0f);

  // An id that is no UUID opens no file, even one that exists.
  const std::string name = "not-a-uuid";
  AbcWriteWav(programFolder_.file("temp/" + name + ".wav"), {1, 100}, 2);
  score("S1.I2.R1", name);
  ASSERT_EQ(tarnwick_.calls().size(), 2u);
  EXPECT_TRUE(tarnwick_.calls()[1].samples.empty());
  EXPECT_EQ(tarnwick_.calls()[1].count, 0);
}

TEST_F(PartAbcEvalTest, MalformedRequestsGetNoAnswerAndARefusedJobIsAnsweredAtOnce) {
  writeList(AbcList("dict.txt", {{"S.I.R", "PA", "10", {"hello"}}}));
  tarnwick_.results = {{tarnwickPartA, PartAResult("14.0")}};
  // Three arguments, or a text for the unit id: no job, no answer.
  CefRefPtr<CefProcessMessage> three = pageMessage("JsExt.SpeechEvalPartAbc#3");
  three->GetArgumentList()->SetString(0, u"a");
  three->GetArgumentList()->SetInt(1, 1);
  three->GetArgumentList()->SetInt(2, 2);
  sendFromPage(three);
  CefRefPtr<CefProcessMessage> text = request("JsExt.SpeechEvalPartAbc#t", "S.I.R");
  text->GetArgumentList()->SetString(1, u"31");
  sendFromPage(text);
  // Both workers held and the queue of 20 full.
  testsupport::JobGate gate;
  ASSERT_TRUE(holdWorker(gate));
  ASSERT_TRUE(holdWorker(gate));
  gate.waitEntered(2);
  for (int i = 0; i < 20; ++i) {
    sendFromPage(request("JsExt.SpeechEvalPartAbc#q" + std::to_string(i), "S.I.R"));
  }
  EXPECT_TRUE(answers().empty());
  const std::string refused = "JsExt.SpeechEvalPartAbc#" + platform::NewUuidText();
  EXPECT_TRUE(client_->OnProcessMessageReceived(browser_, PID_RENDERER, request(refused, "S.I.R")));
  // Answered while every worker is still held.
  ASSERT_TRUE(recorder_.waitFor(platform::MultiByteToWide(platform::CodePage::kUtf8, refused), 1));
  EXPECT_EQ(answerTexts(), std::vector<std::string>{refused + " [\"0.0\", \"\", \"\"]"});
  EXPECT_TRUE(tarnwick_.calls().empty());

  gate.open();
  ASSERT_TRUE(recorder_.waitFor(u"JsExt.SpeechEvalPartAbc#q19", 1));
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(recorder_.waitFor(
        u"JsExt.SpeechEvalPartAbc#q" + platform::MultiByteToWide(platform::CodePage::kUtf8,
                                                                 std::to_string(i)),
        1));
  }
  engine_.destroyPools();
  EXPECT_EQ(answers().size(), 21u);
  EXPECT_EQ(tarnwick_.calls().size(), 20u);
  EXPECT_EQ(tarnwick_.mostAtOnce(), 1);
}

// The two workers score at the same time, but the library is entered by one call at a time.
TEST_F(PartAbcEvalTest, LibraryCallsNeverOverlap) {
  writeList(AbcList("dict.txt", {{"S.I.R", "PA", "10", {"hello"}}}));
  tarnwick_.results = {{tarnwickPartA, PartAResult("14.0")}};
  testsupport::JobGate gate;
  tarnwick_.whileCalling = [&gate] { gate.pass(); };
  sendFromPage(request("JsExt.SpeechEvalPartAbc#1", "S.I.R"));
  sendFromPage(request("JsExt.SpeechEvalPartAbc#2", "S.I.R"));
  gate.waitEntered(1);
  // While one call is held inside, the library is closed to every other thread.
  if (TarnwickCallMutex().try_lock()) {
    ADD_FAILURE() << "the library is open while a call is inside";
    TarnwickCallMutex().unlock();
  }
  gate.open();
  ASSERT_TRUE(recorder_.waitFor(u"JsExt.SpeechEvalPartAbc#1", 1));
  ASSERT_TRUE(recorder_.waitFor(u"JsExt.SpeechEvalPartAbc#2", 1));
  EXPECT_EQ(tarnwick_.calls().size(), 2u);
  EXPECT_EQ(tarnwick_.mostAtOnce(), 1);
}

// A job answers from its record and then removes it; a job whose record is gone answers
// nothing.
TEST_F(PartAbcEvalTest, AJobAnswersUnderTheFullNameAndThenRemovesItsRecord) {
  writeList(AbcList("dict.txt", {{"S.I.R", "PA", "10", {"hello"}}}));
  tarnwick_.results = {{tarnwickPartA, PartAResult("14.0")}};
  testsupport::JobGate gate;
  ASSERT_TRUE(holdWorker(gate));
  ASSERT_TRUE(holdWorker(gate));
  gate.waitEntered(2);
  int queuedId = 0;
  {
    std::lock_guard<std::mutex> lock(heldIdsMutex_);
    queuedId = std::max(heldIds_[0], heldIds_[1]) + 1;
  }
  const std::string name = "JsExt.SpeechEvalPartAbc#" + platform::NewUuidText();
  sendFromPage(request(name, "S.I.R"));
  ASSERT_NE(engine_.getEvalJob(queuedId), nullptr);
  EXPECT_EQ(engine_.getEvalJob(queuedId)->secondText, "S.I.R");

  // Served here while the pool still holds it in its queue.
  bool recordDuringCall = false;
  tarnwick_.whileCalling = [&] { recordDuringCall = engine_.getEvalJob(queuedId) != nullptr; };
  PartAbcEvalJob(engine_, queuedId);
  EXPECT_TRUE(recordDuringCall);
  EXPECT_EQ(engine_.getEvalJob(queuedId), nullptr);
  ASSERT_TRUE(recorder_.waitFor(platform::MultiByteToWide(platform::CodePage::kUtf8, name), 1));
  EXPECT_EQ(answerTexts(), std::vector<std::string>{name + " [\"7\", \"PA\", \"\"]"});

  // The pool's own run finds no record.
  tarnwick_.whileCalling = nullptr;
  gate.open();
  engine_.destroyPools();
  EXPECT_EQ(answers().size(), 1u);
  EXPECT_EQ(tarnwick_.calls().size(), 1u);
}

// One request through the scoring library on the trained test model: a held-out recording
// against its own text, with a dictionary of the held-out texts in the unit folder.
class PartAbcLibraryTest : public testsupport::HandlerFixture {
 protected:
  PartAbcLibraryTest() {
    RegisterSpeechEvalHandler(delegates());
    engine_.createWorkerPools();
  }
  ~PartAbcLibraryTest() override { engine_.destroyPools(); }

  // Unit 5/31 with slot "S1.I1.R1" (PA, full mark 10) for a held-out recording, the model and
  // that recording spoken `times` times, in `channels` channels, in the program folder, all but
  // the cache folder "gorvane".
  void writeHeldOutUnit(int times, int channels = 1) {
    const tarnwick_fixture::HeldOut spoken = tarnwick_fixture::ReadHeldOut(1);
    ASSERT_FALSE(spoken.samples.empty()) << "scripts/make-speech-model makes the held-out files";
    std::vector<std::string> sentences;
    for (int i = 0; i < 10; ++i) sentences.push_back(tarnwick_fixture::ReadHeldOut(i).text);
    const std::string unit = "unit_zip_dl/5/31/";
    std::filesystem::create_directories(programFolder_.file(unit));
    ASSERT_TRUE(
        tarnwick_fixture::WriteDictionary(programFolder_.file(unit + "dict.txt"), sentences));
    std::filesystem::copy_file(tarnwick_fixture::ModelPath(), programFolder_.file("qvdhmms.dll"));
    programFolder_.write(unit + "list.xml",
                         AbcList("dict.txt", {{"S1.I1.R1", "PA", "10", {spoken.text}}}));
    std::vector<int16_t> frames;
    for (int i = 0; i < times; ++i) {
      for (int16_t sample : spoken.samples) frames.insert(frames.end(), channels, sample);
    }
    AbcWriteWav(programFolder_.file(std::string("temp/") + kAbcRecording + ".wav"), frames,
                channels);
  }

  // The three texts (UTF-8) answering a request for slot "S1.I1.R1" of unit 5/31.
  std::vector<std::string> askForScore(const std::string& name) {
    CefRefPtr<CefProcessMessage> message = pageMessage(name);
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    arguments->SetString(0, platform::MultiByteToWide(platform::CodePage::kUtf8, kAbcRecording));
    arguments->SetInt(1, 31);
    arguments->SetInt(2, 5);
    arguments->SetString(3, u"S1.I1.R1");
    sendFromPage(message);
    const std::u16string wideName = platform::MultiByteToWide(platform::CodePage::kUtf8, name);
    std::vector<std::string> texts;
    if (!recorder_.waitFor(wideName, 1)) return texts;
    for (const testsupport::HandlerAnswer& answer : answers()) {
      if (answer.name != name) continue;
      for (size_t i = 0; i < answer.arguments->GetSize(); ++i) {
        texts.push_back(platform::WideToMultiByte(platform::CodePage::kUtf8,
                                                  answer.arguments->GetString(i)));
      }
    }
    return texts;
  }
};

TEST_F(PartAbcLibraryTest, AHeldOutRecordingIsScored) {
  // Stereo, as the recording saver writes it.
  ASSERT_NO_FATAL_FAILURE(writeHeldOutUnit(1, 2));
  std::filesystem::create_directory(programFolder_.file("gorvane"));

  const std::vector<std::string> texts = askForScore("JsExt.SpeechEvalPartAbc");
  ASSERT_EQ(answers().size(), 1u);
  ASSERT_EQ(texts.size(), 3u);
  const std::string& scoreText = texts[0];
  EXPECT_EQ(texts[1], "PA");
  EXPECT_EQ(texts[2], "");
  char* end = nullptr;
  const double value = std::strtod(scoreText.c_str(), &end);
  EXPECT_EQ(*end, '\0') << scoreText;
  EXPECT_GT(value, 0) << scoreText;
  EXPECT_LE(value, 10) << scoreText;
}

// A decoding that loses its trellis is a failure of the library, answered with its message, not
// a score of 0; with a cache folder it can write to, the same recording is scored.
TEST_F(PartAbcLibraryTest, ATrellisThatCannotSpillAnswersTheLibrarysFailure) {
  // A budget of 1 MiB holds about 200 frames of this network; the answer spoken three times has
  // some 600, and the rest spills.
  ASSERT_NO_FATAL_FAILURE(writeHeldOutUnit(3));
  testsupport::ScopedEnvironment environment;
  environment.set("TARNWICK_MEMORY_BUDGET_MIB", "1");
  // A folder in which nothing can be made, whoever runs the test.
  std::filesystem::create_directory_symlink("/proc/self", programFolder_.file("gorvane"));
  const std::vector<std::string> failed = askForScore("JsExt.SpeechEvalPartAbc#unwritable");
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(failed[0], "0.0");
  EXPECT_EQ(failed[1], "PA");
  EXPECT_EQ(failed[2].rfind("测评异常 lasterr:", 0), 0u) << failed[2];

  std::filesystem::remove(programFolder_.file("gorvane"));
  std::filesystem::create_directory(programFolder_.file("gorvane"));
  const std::vector<std::string> scored = askForScore("JsExt.SpeechEvalPartAbc#writable");
  ASSERT_EQ(scored.size(), 3u);
  char* end = nullptr;
  const double value = std::strtod(scored[0].c_str(), &end);
  EXPECT_EQ(*end, '\0') << scored[0];
  EXPECT_GT(value, 0) << scored[0];
  EXPECT_EQ(scored[2], "");
}

}  // namespace
}  // namespace speech
