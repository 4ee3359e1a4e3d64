// The synthesisers' phones: espeak-ng's mnemonics through the phone map (dark and syllabic l,
// r-coloured vowels, glides), the spans every synthesiser gives, flite's frames and words, and
// Festival and flite run for real on two sentences.
#include "synthesizers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace speech_model {
namespace {

// The folder of the tool's sources, from the SPEECH_MODEL_SOURCE_DIR macro; ReadMap looks up
// phone_map.tsv and arpabet_map.tsv there.
const std::string kToolSources = SPEECH_MODEL_SOURCE_DIR;

// A failed read is only an expectation, so the test goes on with whatever map ReadPhoneMap left,
// and later steps fail with their own messages.
PhoneMap ReadMap(const std::string& name) {
  PhoneMap map;
  std::string error;
  EXPECT_TRUE(ReadPhoneMap(kToolSources + "/" + name, &map, &error)) << error;
  return map;
}

// The phones of each word, sil left out.
std::vector<std::string> WordPhones(const std::vector<Segment>& segments, size_t words) {
  // One string per word index, with word w's phones joined by single spaces: segments ah b aw t,
  // all of word 0, give {"ah b aw t"}.
  std::vector<std::string> out(words);
  for (const Segment& s : segments) {
    if (s.word < 0) continue;
    // A word index at or past the count returns a single "word N" entry instead of the phones. The
    // comparison then fails and shows the stray index rather than writing out of range.
    if (static_cast<size_t>(s.word) >= words) return {"word " + std::to_string(s.word)};
    out[s.word] += (out[s.word].empty() ? "" : " ") + s.phone;
  }
  return out;
}

// Segments follow one another without gap to the last sample (espeak-ng's first event may come
// after the first samples).
::testing::AssertionResult Contiguous(const std::vector<Segment>& segments, int samples) {
  // Starts at the first segment's start, not at 0. With no segments, at stays 0, so the check
  // passes only when there are no samples.
  int at = segments.empty() ? 0 : segments.front().start;
  for (const Segment& s : segments) {
    // A gap, an overlap or a segment without time (end ≤ start) fails, naming that segment and
    // where the one before it ended.
    if (s.start != at || s.end <= s.start) {
      return ::testing::AssertionFailure()
             << s.phone << " [" << s.start << ", " << s.end << ") after " << at;
    }
    at = s.end;
  }
  // The last end must be the sample count: segments ending at 15999 of 16000 samples fail.
  if (at != samples) return ::testing::AssertionFailure() << "ends at " << at << " of " << samples;
  return ::testing::AssertionSuccess();
}

// The words that espeak-ng used to lose phones of (an l inside a vowel's time, an r twice) or
// bend (the weak a, a schwa after i or ay, an r after er, a glide between vowels), spoken alone.
TEST(EspeakPhoneMapTest, EachWordGetsItsPhones) {
  const PhoneMap map = ReadMap("phone_map.tsv");
  EspeakNg espeak;
  // One started engine serves every case below; speak needs start() first.
  ASSERT_TRUE(espeak.start());
  const struct {
    const char* voice;
    const char* word;
    const char* phones;
  } cases[] = {
      {"en-us", "film", "f ih l m"},
      {"en-us", "twelve", "t w eh l v"},
      {"en-us", "milk", "m ih l k"},
      {"en-us", "school", "s k uw l"},
      {"en-us", "whale", "w ey l"},
      {"en-us", "oil", "oy l"},
      {"en-us", "little", "l ih t ah l"},
      {"en-us", "people", "p iy p ah l"},
      {"en-us", "nearest", "n ih r ih s t"},
      {"en-us", "museum", "m y uw z iy ah m"},
      {"en-us", "car", "k aa r"},
      {"en-us", "air", "eh r"},
      {"en-us", "wore", "w ao r"},
      {"en-us", "girl", "g er l"},
      {"en-us", "fire", "f ay er"},
      {"en-us", "quiet", "k w ay ah t"},
      {"en-us", "pleasure", "p l eh zh er"},
      {"en-us", "weather", "w eh dh er"},
      {"en-us", "about", "ah b aw t"},
      {"en-us", "money", "m ah n iy"},
      {"en-us", "piano", "p iy ae n ow"},
      {"en-gb-x-rp", "film", "f ih l m"},
      {"en-gb-x-rp", "shelf", "sh eh l f"},
      {"en-gb-x-rp", "nearest", "n ih r ih s t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.voice) + " " + c.word);
    SpokenSentence spoken;
    std::string error;
    // Each word is spoken alone as its own sentence, so all its phones belong to word 0.
    ASSERT_TRUE(espeak.speak(c.voice, c.word, map, &spoken, &error)) << error;
    // Passing 1 as the word count turns any segment of another word into a "word N" mismatch.
    EXPECT_EQ(WordPhones(spoken.segments, 1), std::vector<std::string>{c.phones});
    EXPECT_TRUE(Contiguous(spoken.segments, static_cast<int>(spoken.samples.size())));
  }
}

TEST(EspeakPhoneMapTest, AnEventWithoutTimeSharesTheOneBefore) {
  // Text positions are 1-based: "film" starts at 1 and "hall" at 6, which are the positions the
  // events below carry.
  const std::vector<SentenceWord> words = SplitSentence("film hall");
  // f I l m | h O: l, the two l without time of their own, then the closing pause and an event
  // without time after it.
  const std::vector<PhonemeEvent> events{{"f", 0, 1},    {"I", 100, 1},   {"l", 700, 1},
                                         {"m", 700, 1},  {"h", 900, 6},   {"O:", 1000, 6},
                                         {"l", 1400, 6}, {"_:", 1400, 0}, {"l", 1600, 0}};
  // The l at 700 has no time before m, so it halves I's 100..700 into 100..400 and 400..700. The l
  // at 1400 likewise halves O:'s 1000..1400 into 1000..1200 and 1200..1400.
  const std::vector<NamedSpan> spans = EventSpans(events, 1600, words);
  const std::vector<std::pair<int, int>> times{{0, 100},     {100, 400},   {400, 700},
                                               {700, 900},   {900, 1000},  {1000, 1200},
                                               {1200, 1400}, {1400, 1600}, {1600, 1600}};
  ASSERT_EQ(spans.size(), times.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::make_pair(spans[i].start, spans[i].end), times[i]);
  }
  EXPECT_EQ(spans[2].word, 0);
  EXPECT_EQ(spans[6].word, 1);
  // The last l comes after the pause, at the final sample 1600. It gets the empty span 1600..1600
  // and no word, since its text position is 0, and the pause keeps its 1400..1600.
  EXPECT_EQ(spans[8].word, -1);  // a pause keeps its time
}

TEST(MapSpansTest, PhonesOfEachSpan) {
  PhoneMap map;
  // A@ and @L give two phones, ";" gives the glide, and both "_" and "pau" give sil.
  map.phones = {{"a", {"aa"}},  {"A@", {"aa", "r"}}, {"r", {"r"}}, {"3", {"er"}},
                {"_", {"sil"}}, {"pau", {"sil"}},    {";", {"+"}}, {"i", {"iy"}},
                {"k", {"k"}},   {"@L", {"ah", "l"}}, {"z", {"z"}}, {"b", {"b"}}};
  struct Case {
    const char* name;
    std::vector<NamedSpan> spans;
    std::vector<Segment> segments;
  };
  // Halves use the span's integer middle: @L over 0..11 gives ah 0..5 and l 5..11. A@ over 10..30
  // gives aa 10..20 and r 20..30, and that r joins the next r of the same word into r 20..40.
  const Case cases[] = {
      {"two phones split the span in halves",
       {{"@L", 0, 11, 0}},
       {{"ah", 0, 5, 0}, {"l", 5, 11, 0}}},
      {"an r-coloured vowel's r and the r after it are one r",
       {{"k", 0, 10, 0}, {"A@", 10, 30, 0}, {"r", 30, 40, 0}},
       {{"k", 0, 10, 0}, {"aa", 10, 20, 0}, {"r", 20, 40, 0}}},
      {"er and the r after it are one er", {{"3", 0, 10, 0}, {"r", 10, 20, 0}}, {{"er", 0, 20, 0}}},
      {"an r of the next word stays",
       {{"A@", 0, 20, 0}, {"r", 20, 30, 1}, {"3", 30, 40, 1}, {"r", 40, 50, 2}},
       {{"aa", 0, 10, 0}, {"r", 10, 20, 0}, {"r", 20, 30, 1}, {"er", 30, 40, 1}, {"r", 40, 50, 2}}},
      {"a glide lengthens the vowel before",
       {{"i", 0, 10, 0}, {";", 10, 15, 0}, {"a", 15, 25, 1}},
       {{"iy", 0, 15, 0}, {"aa", 15, 25, 1}}},
      {"a phone without a word lengthens the phone before",
       {{"3", 0, 10, 0}, {"r", 10, 14, -1}, {"pau", 14, 20, -1}},
       {{"er", 0, 14, 0}, {"sil", 14, 20, -1}}},
      {"pauses lose their word and join; spans without time are dropped",
       {{"_", 0, 5, 3}, {"pau", 5, 9, -1}, {"b", 9, 9, 0}, {"z", 9, 12, 0}},
       {{"sil", 0, 9, -1}, {"z", 9, 12, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> segments;
    std::string error;
    ASSERT_TRUE(MapSpans(c.spans, map, &segments, &error)) << error;
    ASSERT_EQ(segments.size(), c.segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].phone, c.segments[i].phone) << i;
      EXPECT_EQ(segments[i].start, c.segments[i].start) << i;
      EXPECT_EQ(segments[i].end, c.segments[i].end) << i;
      EXPECT_EQ(segments[i].word, c.segments[i].word) << i;
    }
  }
  std::vector<Segment> segments;
  std::string error;
  // "x#" has no entry in the map, so mapping fails, and the error quotes the name.
  EXPECT_FALSE(MapSpans({{"k", 0, 5, 0}, {"x#", 5, 9, 0}}, map, &segments, &error));
  EXPECT_EQ(error, "the phone map has no entry for \"x#\"");
}

TEST(PhoneMapFileTest, AGlideStandsAlone) {
  testsupport::TempDir dir;
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{";\t+\n", true}, {";\t+ y\n", false}, {";\ty +\n", false}, {";\t\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dir.write("map.tsv", c.text);
    PhoneMap map;
    std::string error;
    EXPECT_EQ(ReadPhoneMap(dir.file("map.tsv"), &map, &error), c.valid);
    if (c.valid) {
      // The glide mapping adds nothing to the inventory of phones.
      EXPECT_TRUE(map.inventory.empty());
    }
  }
}

TEST(FliteFramesTest, StatesBecomePhonesWithTheirFrames) {
  std::vector<std::pair<std::string, int>> phones;
  // The state number rising or staying keeps a phone: pau 141, 142, 142 is one pau of 3 frames.
  // The fall from l_107 to l_106 starts a second l, so the four l frames give two l of 2.
  ASSERT_TRUE(
      ParseFliteFrames("pau_141 pau_142 pau_142 dh_51 dh_53 ax_26 l_106 l_107 l_106 "
                       "l_108 pau_143",
                       &phones));
  const std::vector<std::pair<std::string, int>> expected{{"pau", 3}, {"dh", 2}, {"ax", 1},
                                                          {"l", 2},   {"l", 2},  {"pau", 1}};
  EXPECT_EQ(phones, expected);
  // Each of these is rejected: an empty line, a field without "_", an empty state, an empty phone,
  // a non-numeric state, and a bad field after a good one.
  for (const char* bad : {"", "pau", "pau_", "_14", "pau_1x", "dh_51 ax"}) {
    EXPECT_FALSE(ParseFliteFrames(bad, &phones)) << bad;
  }
}

TEST(AssignWordsTest, SpokenPhonesFollowTheWordsOwnPronunciations) {
  using Words = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::vector<std::string> phones;
    Words alone;
    std::vector<int> words;
  };
  // ax against ey is a vowel for a vowel and costs 1, so ax stays with word 0. The extra d has no
  // counterpart, so it follows n into word 0. The extra leading hh goes to the first word. The
  // missing final t is a deletion that moves no spoken phone.
  const Case cases[] = {
      {"spoken as alone",
       {"dh", "ax", "k", "ae", "t"},
       Words{{"dh", "ax"}, {"k", "ae", "t"}},
       {0, 0, 1, 1, 1}},
      {"a vowel spoken otherwise",
       {"ax", "k", "ae", "t"},
       Words{{"ey"}, {"k", "ae", "t"}},
       {0, 1, 1, 1}},
      {"a phone more belongs to the word before",
       {"ae", "n", "d", "k", "ae", "t"},
       Words{{"ae", "n"}, {"k", "ae", "t"}},
       {0, 0, 0, 1, 1, 1}},
      {"a phone spoken more at the start belongs to the first word",
       {"hh", "ae", "t"},
       Words{{"ae", "t"}},
       {0, 0, 0}},
      {"a phone less", {"t", "uw", "s", "iy"}, Words{{"t", "uw"}, {"s", "iy", "t"}}, {0, 0, 1, 1}},
      {"no words", {"ae"}, Words{}, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AssignWords(c.phones, c.alone), c.words);
  }
}

TEST(FestivalSpansTest, TokensAreTheSentencesWords) {
  // Ends in seconds times rate 1000 give samples: 0.010 is 10. Each span starts where the one
  // before ended, the first at 0. Token "0" gives word −1, as for the r over 30..31.
  const std::vector<std::string> lines{
      "token _1",          "token _2",      "seg pau 0.010000 0", "seg ae 0.020000 _1",
      "seg t 0.030000 _1", "seg r 0.031 0", "seg ow 0.040000 _2", "seg pau 0.050000 0"};
  std::vector<NamedSpan> spans;
  std::string error;
  ASSERT_TRUE(FestivalSpans(lines, "At, oh.", 1000, &spans, &error)) << error;
  const std::vector<std::pair<int, int>> times{{0, 10},  {10, 20}, {20, 30},
                                               {30, 31}, {31, 40}, {40, 50}};
  const std::vector<int> words{-1, 0, 0, -1, 1, -1};
  ASSERT_EQ(spans.size(), times.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(std::make_pair(spans[i].start, spans[i].end), times[i]) << i;
    EXPECT_EQ(spans[i].word, words[i]) << i;
  }
  // Three words but only two token lines: the sentence and the token count must agree.
  EXPECT_FALSE(FestivalSpans(lines, "At oh no.", 1000, &spans, &error));
  EXPECT_EQ(error, "festival read 2 tokens in \"At oh no.\"");
  // An end of "x" is not a number, so the line is malformed.
  EXPECT_FALSE(FestivalSpans({"token _1", "seg ae x _1"}, "At.", 1000, &spans, &error));
  EXPECT_EQ(error, "festival: malformed line \"seg ae x _1\"");
}

// Festival's and flite's own runs on sentences of which flite would make one ("in May. My"):
// each sentence gets its speech, and each word its phones.
TEST(SynthesizerProgramsTest, FestivalAndFliteGiveEachWordItsPhones) {
  const PhoneMap map = ReadMap("arpabet_map.tsv");
  const std::vector<std::string> sentences{"Many men made money in May.",
                                           "My mother makes marmalade."};
  testsupport::TempDir dir;
  struct Case {
    const char* voice;
    std::vector<std::vector<std::string>> words;
  } cases[] = {
      {"festival:ked_diphone",
       {{"m ah n iy", "m eh n", "m ey d", "m ah n iy", "ah n", "m ey"},
        {"m ay", "m ah dh er", "m ey k s", "m aa r m ah l ey d"}}},
      {"flite:awb",
       {{"m eh n iy", "m eh n", "m ey d", "m ah n iy", "ih n", "m ey"},
        {"m ay", "m ah dh er", "m ey k s", "m aa r m ah l ey d"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice);
    Voice voice;
    ASSERT_TRUE(ParseVoice(c.voice, &voice));
    std::vector<SpokenSentence> spoken;
    std::string error;
    // Each voice gets its own folder, named by the voice; the call must remove it.
    const std::string folder = dir.file(voice.name);
    // The voice line picks the synthesiser; these voice lines are festival or flite only.
    ASSERT_TRUE(voice.synthesizer == Synthesizer::kFestival
                    ? SpeakWithFestival(voice, sentences, map, folder, &spoken, &error)
                    : SpeakWithFlite(voice, sentences, map, folder, &spoken, &error))
        << error;
    ASSERT_EQ(spoken.size(), sentences.size());
    for (size_t i = 0; i < sentences.size(); ++i) {
      EXPECT_EQ(spoken[i].rate, kSampleRate);
      // kSampleRate samples are one second, so each sentence must last longer than a second.
      EXPECT_GT(spoken[i].samples.size(), static_cast<size_t>(kSampleRate));
      EXPECT_TRUE(Contiguous(spoken[i].segments, static_cast<int>(spoken[i].samples.size())));
      // The expected phones differ only where the voices' lexicons do: "Many" and "in".
      EXPECT_EQ(WordPhones(spoken[i].segments, c.words[i].size()), c.words[i]);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

// A stretched voice speaks slower: the same sentence takes longer.
TEST(SynthesizerProgramsTest, AStretchedVoiceSpeaksSlower) {
  const PhoneMap map = ReadMap("arpabet_map.tsv");
  testsupport::TempDir dir;
  for (const char* name : {"festival:ked_diphone", "flite:awb"}) {
    SCOPED_TRACE(name);
    size_t samples[2] = {0, 0};
    for (int stretched = 0; stretched < 2; ++stretched) {
      Voice voice;
      ASSERT_TRUE(ParseVoice(std::string(name) + (stretched ? "@1.3" : ""), &voice));
      std::vector<SpokenSentence> spoken;
      std::string error;
      const std::vector<std::string> sentence{"The cat sat on the mat."};
      // Both runs can share one folder because each run removes it afterwards.
      const std::string folder = dir.file("spoken");
      ASSERT_TRUE(voice.synthesizer == Synthesizer::kFestival
                      ? SpeakWithFestival(voice, sentence, map, folder, &spoken, &error)
                      : SpeakWithFlite(voice, sentence, map, folder, &spoken, &error))
          << error;
      samples[stretched] = spoken.at(0).samples.size();
    }
    // Pauses keep their length.
    EXPECT_GT(samples[1], samples[0] * 11 / 10);
  }
}

TEST(VoiceTest, ALineNamesTheSynthesizerAndItsVoice) {
  struct Case {
    const char* line;
    bool valid;
    Synthesizer synthesizer;
    const char* name;
    double stretch;
  } cases[] = {
      {"en-us+m1", true, Synthesizer::kEspeakNg, "en-us+m1", 1},
      {"festival:ked_diphone", true, Synthesizer::kFestival, "ked_diphone", 1},
      {"flite:rms", true, Synthesizer::kFlite, "rms", 1},
      {"flite:awb@1.2", true, Synthesizer::kFlite, "awb", 1.2},
      {"festival:ked_diphone@0.5", true, Synthesizer::kFestival, "ked_diphone", 0.5},
      {"festival:ked) (system", false, Synthesizer::kFestival, "ked) (system", 1},
      {"flite:", false, Synthesizer::kFlite, "", 1},
      {"flite:awb@", false, Synthesizer::kFlite, "awb", 1},
      {"flite:awb@2.5", false, Synthesizer::kFlite, "awb", 2.5},
      {"flite:awb@1.2x", false, Synthesizer::kFlite, "awb", 1.2},
      {"", false, Synthesizer::kEspeakNg, "", 1},
  };
  // The cases accept stretches of 0.5 and 1.2 but reject 2.5, an empty stretch after "@", a
  // stretch with trailing text, an empty name, and a name with parentheses and spaces.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Voice voice;
    EXPECT_EQ(ParseVoice(c.line, &voice), c.valid);
    // Synthesiser and name are checked for invalid lines too, so ParseVoice must fill them before
    // rejecting.
    EXPECT_EQ(voice.synthesizer, c.synthesizer);
    EXPECT_EQ(voice.name, c.name);
    if (c.valid) {
      EXPECT_DOUBLE_EQ(voice.stretch, c.stretch);
    }
    // The voice keeps its line as given, valid or not.
    EXPECT_EQ(voice.line, c.line);
  }
}

}  // namespace
}  // namespace speech_model
