#include "scoring/answer_templates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scoring/variant_engine.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/model_file_writer.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

TEST(NormalizeTemplateText, BlanksPunctuationAndLowersAToZ) {
  struct Case {
    const char* text;
    const char* normalised;
  };
  const Case cases[] = {
      {"Hello, World!", "hello  world "},
      {"it\xA1\xAEs", "it's"},                 // left single quotation mark
      {"it\xA1\xAFs", "it\xA1\xAFs"},          // the right one stays
      {"one\xA3\xACtwo\xA1\xA3", "one two "},  // full-width comma, Chinese full stop
      {"don't", "don't"},
      {"A-B", "a b"},
      {"Say: \"Why?\" Now.", "say   why   now "},
      {"\xC4\xE3 OK", "\xC4\xE3 ok"},  // only A to Z change
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeTemplateText(c.text), c.normalised) << c.text;
}

TEST(DecodePronunciation, TwoCharacterCodesFirstAndOthersSkipped) {
  struct Case {
    const char* token;
    std::vector<std::string> phones;
  };
  const Case cases[] = {
      {"iEu", {"ih", "ow"}},  // "iE" only when no "u" follows
      {"hiE", {"hh", "ia"}},
      {"hElEu", {"hh", "ax", "l", "ow"}},
      {"B:t", {"aa", "t"}},
      {"'tFi:z,", {"ch", "iy", "z"}},  // stress marks skipped
      {"a9b'd", {"b", "d"}},           // a lone "a", a digit, an apostrophe
      {"aiaJauCi", {"ay", "aw", "aw", "oy"}},
      {"R:ZEE:eiEJdVuEu:", {"ao", "ea", "er", "ey", "ow", "jh", "ua", "uw"}},
      {"ACEFJNQTVW", {"ae", "oh", "ax", "sh", "uh", "ng", "ah", "dh", "zh", "th"}},
      {"bdefghijklmnprstuvwz", {"b", "d", "eh", "f", "g", "hh", "ih", "y", "k", "l",
                                "m", "n", "p",  "r", "s", "t",  "uh", "v", "w", "z"}},
      {"ti", {"t", "ih"}},  // a lone last "i"
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePronunciation(c.token), c.phones) << c.token;
}

TEST(PhoneIndex, FindsEveryPhoneOfTheSortedTable) {
  EXPECT_EQ(PhoneIndex("k"), 22);
  EXPECT_EQ(PhoneIndex("sil"), 34);
  EXPECT_EQ(PhoneIndex("xx"), -1);
  EXPECT_EQ(PhoneIndex(""), -1);
  for (int i = 0; i < kPhoneCount; ++i) EXPECT_EQ(PhoneIndex(kPhones[i].name), i) << i;
}

// Each test starts and ends with the engine released.
class AnswerTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseScoringEngine(); }
  void TearDown() override { ReleaseScoringEngine(); }

  // Makes a model of the given names (all on one state) the engine's, without the start's check
  // of the shipped model's counts.
  void useModel(const std::vector<std::string>& names,
                ModelFileLayout layout = ModelFileLayout::kNamed) {
    ModelFileWriter w;
    ModelFileWriter::Probabilities p{};
    p[0][1] = 1.0f;
    p[1][4] = 1.0f;
    const int t = w.addTransitionMatrix(p);
    GaussianMixture g;
    g.weight = 1.0f;
    g.variance.fill(1.0f);
    HmmState state;
    state.mixtures.push_back(g);
    const int s = w.addState(state);
    for (const std::string& name : names) w.addModel("\"" + name + "\"", {{s, s, s}}, t);
    w.setUnnamedIndices(0, 1, -1);
    const std::string path = dir_.file("model");
    ASSERT_TRUE(w.write(path, layout));
    Engine().model = std::make_unique<AcousticModel>();
    ASSERT_TRUE(Engine().model->load(path));
  }

  std::string dictionary(const std::string& text) { return dir_.write("dict.txt", text); }

  std::vector<std::string> headwords() const {
    std::vector<std::string> out;
    for (const PronunciationEntry& e : Engine().pronunciations) out.push_back(e.headword);
    return out;
  }
  std::vector<std::string> pronunciations() const {
    std::vector<std::string> out;
    for (const PronEntry& e : Variant().dictionary) {
      EXPECT_EQ(e.third, "");
      out.push_back(e.pronunciation);
    }
    return out;
  }

  testsupport::TempDir dir_;
};

TEST_F(AnswerTemplatesTest, DictionaryIsReadAsPairsOfTokens) {
  EXPECT_EQ(LoadPronDictionary(dictionary("read ri:d\r\nread\tred\n\n  it  it\nlone")), 3);
  EXPECT_EQ(headwords(), (std::vector<std::string>{"read", "read", "it"}));
  EXPECT_EQ(pronunciations(), (std::vector<std::string>{"ri:d", "red", "it"}));

  // A long token stays one token, so the pairs after it keep their order.
  const std::string longWord(120, 'w');
  EXPECT_EQ(LoadPronDictionary(dictionary(longWord + " wE:d it it")), 2);
  EXPECT_EQ(headwords(), (std::vector<std::string>{longWord, "it"}));
  EXPECT_EQ(pronunciations(), (std::vector<std::string>{"wE:d", "it"}));

  EXPECT_EQ(LoadPronDictionary(dictionary("single")), 0);
  EXPECT_TRUE(headwords().empty());
  EXPECT_EQ(LoadPronDictionary(dictionary(" \r\n")), 0);
  LoadPronDictionary(dictionary("it it"));
  EXPECT_EQ(LoadPronDictionary(dir_.file("missing")), 0);
  EXPECT_TRUE(headwords().empty());
  EXPECT_TRUE(pronunciations().empty());
}

TEST_F(AnswerTemplatesTest, ModelLookupPrefersTheExactNameThenTheCheapestContext) {
  struct Case {
    const char* name;
    std::vector<std::string> models;  // after "sil" and "sp"
    const char* phone;
    int expected;  // index among the models given, counting "sil" and "sp"
  };
  const Case cases[] = {
      {"exact name", {"ih", "p-ih+k", "b-ih+g"}, "b-ih+g", 4},
      // b and p share a left class, g and k a right class: 11 + 11.
      {"only other contexts of the centre", {"aa", "p-ih+k"}, "b-ih+g", 3},
      {"an empty context costs 1", {"p-ih+k", "ih+k"}, "b-ih+g", 3},
      // m and b differ in left class (21 + 11), so the later p-ih+k (22) wins.
      {"classes", {"m-ih+k", "p-ih+k"}, "b-ih+g", 3},
      // ax is a vowel of another class: 21 + 10 against 11 + 11.
      {"vowel flags", {"ax-ih+g", "p-ih+k"}, "b-ih+g", 3},
      // zz is in no class: b-ih+g costs 11 + 20, m-ih 21 + 1.
      {"context outside the phone table", {"b-ih+g", "m-ih"}, "b-ih+zz", 3},
      {"first of equal cost", {"p-ih", "t-ih"}, "b-ih", 2},
      {"no model of the centre", {"aa", "ih"}, "zz", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names = {"sil", "sp"};
    names.insert(names.end(), c.models.begin(), c.models.end());
    useModel(names);
    EXPECT_EQ(ModelIndexForTriphone(c.phone), c.expected);
  }
}

TEST_F(AnswerTemplatesTest, ModelLookupOnTheToneModelAndWithoutNames) {
  EXPECT_EQ(ModelIndexForTriphone("aa"), -1);  // not started
  ASSERT_TRUE(WriteToneModel(dir_.file("tone")));
  ASSERT_EQ(EvalEngineInit(dir_.file("tone"), ""), 0);
  EXPECT_EQ(ModelIndexForTriphone("sh-aa+sh"), kToneAa);
  EXPECT_EQ(ModelIndexForTriphone("aa+sh"), kToneAa);
  EXPECT_EQ(ModelIndexForTriphone("aa-sh"), kToneSh);
  ReleaseScoringEngine();

  ASSERT_TRUE(WriteToneModel(dir_.file("unnamed"), ModelFileLayout::kUnnamed));
  ASSERT_EQ(EvalEngineInit(dir_.file("unnamed"), ""), 0);
  EXPECT_EQ(ModelIndexForTriphone("aa"), -1);
}

TEST_F(AnswerTemplatesTest, TemplateBecomesAnItemWithModelsForItsWords) {
  useModel({"sil", "sp", "r+iy", "r-iy+d", "iy-d", "r+eh", "r-eh+d", "eh-d", "d-ih+t", "ih+t",
            "ih-t", "b-ah+b", "ah"});
  ASSERT_EQ(LoadPronDictionary(dictionary("read ri:d it it read red a Q unused Eu")), 5);
  EXPECT_EQ(AddEvalTemplate("Read it, a."), nullptr);
  EXPECT_TRUE(Variant().templateMode);

  const std::vector<ExerciseItem>& items = Engine().items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Read it, a.");
  EXPECT_EQ(items[0].words, (std::vector<std::string>{"read", "it", "a"}));
  EXPECT_EQ(items[0].wordCount, 3);
  const std::vector<PronunciationEntry>& entries = Engine().pronunciations;
  EXPECT_EQ(entries[0].modelIndices, (std::vector<int>{2, 3, 4}));  // both pronunciations
  EXPECT_EQ(entries[2].modelIndices, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(entries[1].modelIndices, (std::vector<int>{9, 10}));  // no context from "read"
  EXPECT_EQ(entries[3].modelIndices, (std::vector<int>{12}));     // the bare phone name
  EXPECT_TRUE(entries[4].modelIndices.empty());                   // not used

  // A word missing from the dictionary names itself; no item is added.
  const char* failure = AddEvalTemplate("it, Hello");
  ASSERT_NE(failure, nullptr);
  EXPECT_STREQ(failure, "hello");
  EXPECT_EQ(Engine().items.size(), 1u);
}

TEST_F(AnswerTemplatesTest, PhoneWithoutAModelNamesTheWordAndThePhone) {
  useModel({"sil", "sp", "sh", "iy"}, ModelFileLayout::kUnnamed);
  ASSERT_EQ(LoadPronDictionary(dictionary("she Fi:")), 1);
  const char* failure = AddEvalTemplate("She");
  ASSERT_NE(failure, nullptr);
  EXPECT_STREQ(failure, "she sh+iy");
  EXPECT_TRUE(Engine().items.empty());
  EXPECT_FALSE(Variant().templateMode);
  EXPECT_TRUE(Engine().pronunciations[0].modelIndices.empty());
}

TEST_F(AnswerTemplatesTest, WordWhosePronunciationsHaveNoPhoneFailsTheTemplate) {
  useModel({"sil", "sp", "m+ay", "m-ay", "ay"});
  // "0123'" and "@#%" hold no code of the notation; "my" also has a voiced entry in the last case.
  struct Case {
    const char* dictionary;
    const char* failure;  // null: the template is added
  };
  const Case cases[] = {
      {"my 0123'", "my"},
      {"my @#% my 0123'", "my"},
      {"my 0123' my mai", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    Engine().items.clear();
    ASSERT_GT(LoadPronDictionary(dictionary(c.dictionary)), 0);
    const char* failure = AddEvalTemplate("My");
    if (c.failure == nullptr) {
      EXPECT_EQ(failure, nullptr) << failure;
      EXPECT_EQ(Engine().items.size(), 1u);
    } else {
      ASSERT_NE(failure, nullptr);
      EXPECT_STREQ(failure, c.failure);
      EXPECT_TRUE(Engine().items.empty());
    }
  }
}

TEST_F(AnswerTemplatesTest, TemplateWithoutWordsIsAnItemWithoutWords) {
  useModel({"sil", "sp", "aa"});
  ASSERT_EQ(LoadPronDictionary(dictionary("a B:")), 1);
  EXPECT_EQ(AddEvalTemplate(" ,.!"), nullptr);
  ASSERT_EQ(Engine().items.size(), 1u);
  EXPECT_EQ(Engine().items[0].wordCount, 0);
  EXPECT_TRUE(Engine().items[0].words.empty());
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
