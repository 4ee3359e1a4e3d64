/*
 * Drives three synthesizers and turns what each reports about its timing into phone Segments on
 * the sample timeline of the speech it produced. espeak-ng runs in this process: a synchronous
 * callback fills a global EspeakOutput, and EventSpans turns its phoneme events into NamedSpans.
 * Festival runs as a child on a generated Scheme script that saves one WAV per sentence and prints
 * token and segment lines, which FestivalSpans reads. flite runs twice: first on every distinct
 * word to learn its phones, then on all sentences, whose frame-state lines ParseFliteFrames counts
 * and AssignWords aligns to those words. Every path ends in MapSpans, which looks names up in a
 * PhoneMap and splits multi-phone entries evenly; Festival and flite first pass through FitSpans.
 */
#include "synthesizers.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace speech_model {

namespace {

// flite's pause name. It is left out of word pronunciations and of aligned phones, and its spans
// belong to no word.
constexpr char kPause[] = "pau";
constexpr char kRColouredVowel[] = "er";

// True only for a map entry that is exactly one silence phone.
bool IsPause(const std::vector<std::string>& phones) {
  return phones.size() == 1 && phones[0] == kSilencePhone;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- espeak-ng

// Filled by the synthesis callback for the sentence being spoken.
struct EspeakOutput {
  std::vector<int16_t> samples;
  std::vector<PhonemeEvent> events;
  // WORD events set this, and every PHONEME event that follows records it, so each phoneme is tied
  // to the word being spoken.
  int wordPosition = 0;  // text position (1-based) of the word being spoken
};
// This points at the sentence being spoken only while speak runs espeak_Synth, so only one
// sentence can be spoken at a time.
EspeakOutput* g_output = nullptr;

// Audio chunks are appended as they arrive. Returning 0 tells espeak-ng to continue synthesis.
int CollectSpeech(short* wav, int count, espeak_EVENT* events) {
  if (wav != nullptr && count > 0)
    g_output->samples.insert(g_output->samples.end(), wav, wav + count);
  for (espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_WORD) {
      g_output->wordPosition = e->text_position;
    } else if (e->type == espeakEVENT_PHONEME) {
      // id.string is a fixed-size array that need not be null-terminated, so strnlen bounds the
      // mnemonic.
      g_output->events.push_back(
          {std::string(e->id.string, strnlen(e->id.string, sizeof e->id.string)), e->sample,
           g_output->wordPosition});
    }
  }
  return 0;
}

// --- Festival

// A Scheme string literal of text.
std::string SchemeString(const std::string& text) {
  // Quotes and backslashes are escaped. For example, say "hi" becomes "say \"hi\"".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Per sentence: its WAV, then "token" lines of its top-level tokens, "seg" lines and "end".
std::string FestivalScript(const Voice& voice, const std::vector<std::string>& sentences,
                           const std::string& folder) {
  // The voice is selected by calling its Scheme function voice_<name>.
  std::string script = "(voice_" + voice.name + ")\n";
  // The duration stretch is only set when it differs from 1. std::to_string writes it with six
  // decimals.
  if (voice.stretch != 1) {
    script += "(Parameter.set 'Duration_Stretch " + std::to_string(voice.stretch) + ")\n";
  }
  // tokens walks the Token relation and prints each item's id. segment prints the phone name, its
  // end time in seconds and the id of the token of its word, reached through its syllable.
  script +=
      "(define (tokens k) (if k (begin (format t \"token %s\\n\" "
      "(item.feat k \"id\")) (tokens (item.next k)))))\n"
      "(define (segment s) (format t \"seg %s %f %s\\n\" (item.name s) "
      "(item.feat s \"end\") "
      "(item.feat s \"R:SylStructure.parent.parent.R:Token.parent.id\")))\n";
  for (size_t i = 0; i < sentences.size(); ++i) {
    // For each sentence i, the script synthesizes it, saves it as i.wav in RIFF format, prints its
    // tokens and segments, and prints "end". SpeakWithFestival splits the output on those "end"
    // lines.
    script += "(set! u (utt.synth (Utterance Text " + SchemeString(sentences[i]) + ")))\n" +
              "(utt.save.wave u " + SchemeString(folder + "/" + std::to_string(i) + ".wav") +
              " 'riff)\n(tokens (utt.relation.first u 'Token))\n"
              "(mapcar segment (utt.relation.items u 'Segment))\n(format t \"end\\n\")\n";
  }
  return script;
}

// --- flite

bool IsVowel(const std::string& phone) {
  // The vowels among flite's phone names. AssignWords charges less for a substitution between two
  // vowels or two non-vowels.
  static const std::set<std::string> vowels{"aa", "ae", "ah", "ao", "aw", "ax", "axr", "ay", "eh",
                                            "er", "ey", "ih", "iy", "ow", "oy", "uh",  "uw"};
  return vowels.count(phone) > 0;
}

// Runs flite; its standard output (the segment lines) in outPath.
bool RunFlite(const std::vector<std::string>& argv, const std::string& outPath,
              std::string* error) {
  ChildRun run;
  // A failure to start and a nonzero exit are reported separately. Only the second points at
  // outPath, which holds flite's output.
  if (!RunChild(argv, outPath, &run)) {
    *error = "cannot start flite (Debian package flite)";
    return false;
  }
  if (run.exitCode != 0) {
    *error = "flite failed with status " + std::to_string(run.exitCode) + "; see " + outPath;
    return false;
  }
  return true;
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Lines of spaces only are dropped. Any other character, a tab included, keeps the line.
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The segments' times are rounded: none may pass the end of the speech, and the last runs to it.
void FitSpans(int samples, std::vector<NamedSpan>* spans) {
  // For example, with 1000 samples, a span ending at 1003 ends at 1000. The last span is then set
  // to end at 1000 even if it stopped short of it.
  for (NamedSpan& span : *spans) {
    span.start = std::min(span.start, samples);
    span.end = std::min(span.end, samples);
  }
  if (!spans->empty()) spans->back().end = samples;
}

bool ReadSpoken(const std::string& wav, SpokenSentence* spoken, std::string* error) {
  // The rate is set to kSampleRate before reading, so on success the segments are computed at 16
  // kHz.
  spoken->rate = kSampleRate;
  if (!ReadWav(wav, &spoken->samples)) {
    *error = wav + " is no 16 kHz mono 16-bit WAV";
    return false;
  }
  return true;
}

}  // namespace

// A name missing from the map fails the whole sentence, even on a span of zero length, because the
// lookup comes before the length test.
bool MapSpans(const std::vector<NamedSpan>& spans, const PhoneMap& map,
              std::vector<Segment>* segments, std::string* error) {
  segments->clear();
  // A span that belongs to no word but is no pause is folded into the one before it.
  std::vector<NamedSpan> kept;
  std::vector<std::vector<std::string>> phones;
  for (const NamedSpan& span : spans) {
    const auto mapped = map.phones.find(span.name);
    if (mapped == map.phones.end()) {
      *error = "the phone map has no entry for \"" + span.name + "\"";
      return false;
    }
    if (span.end <= span.start) continue;
    const bool pause = IsPause(mapped->second);
    // A glide is never kept as a span of its own. It either lengthens the span before it or is
    // dropped.
    const bool glide = mapped->second[0] == kGlidePhone;
    // Folding only lengthens a kept span that is not a pause. A wordless phone that follows a
    // pause or starts the sentence is kept instead.
    if (!pause && (span.word < 0 || glide) && !kept.empty() && !IsPause(phones.back())) {
      kept.back().end = span.end;
      continue;
    }
    if (glide) continue;
    kept.push_back(span);
    // A pause loses any word it was tied to.
    if (pause) kept.back().word = -1;
    phones.push_back(mapped->second);
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    const NamedSpan& span = kept[i];
    const int n = static_cast<int>(phones[i].size());
    for (int k = 0; k < n; ++k) {
      // Phone k of n: [start + length·k/n, start + length·(k+1)/n).
      const int start = span.start + (span.end - span.start) * k / n;
      const int end = span.start + (span.end - span.start) * (k + 1) / n;
      const std::string& phone = phones[i][k];
      Segment* last = segments->empty() ? nullptr : &segments->back();
      const bool pause = phone == kSilencePhone;
      // An r after an r-coloured vowel of its word is part of it (espeak-ng's "3 r-").
      const bool sameSound = last != nullptr && (last->phone == phone ||
                                                 (last->phone == kRColouredVowel && phone == "r"));
      // The same phone in the same word, or two pauses, lengthens the last segment instead of
      // adding one. So espeak-ng's "3" and "r-" that map to er and r become one er segment.
      if (sameSound && ((pause && last->word < 0) || (!pause && last->word == span.word))) {
        last->end = end;
      } else {
        segments->push_back({phone, start, end, pause ? -1 : span.word});
      }
    }
  }
  return true;
}

std::vector<NamedSpan> EventSpans(const std::vector<PhonemeEvent>& events, int samples,
                                  const std::vector<SentenceWord>& words) {
  std::vector<NamedSpan> spans;
  for (size_t i = 0; i < events.size(); ++i) {
    const PhonemeEvent& e = events[i];
    // Each event lasts until the next event's sample. The last one lasts until the end of the
    // speech.
    const int end = i + 1 < events.size() ? events[i + 1].sample : samples;
    int word = -1;
    for (size_t w = 0; w < words.size(); ++w) {
      // textPosition is 1-based. The last word whose [begin, end) holds textPosition − 1 wins, and
      // -1 means none does.
      if (e.textPosition - 1 >= words[w].begin && e.textPosition - 1 < words[w].end) {
        word = static_cast<int>(w);
      }
    }
    spans.push_back({e.mnemonic, e.sample, end, word});
  }
  // An event without time takes the second part of the one before: both spans then share the
  // time, split at its middle (pauses keep theirs).
  for (size_t i = 1; i < spans.size(); ++i) {
    NamedSpan& before = spans[i - 1];
    // A span is skipped when it has time of its own or the span before has none. Names starting
    // with '_' are pauses.
    if (spans[i].end > spans[i].start || before.end <= before.start || spans[i].name[0] == '_' ||
        before.name[0] == '_') {
      continue;
    }
    // For example, before 100–200 and current 200–200 become 100–150 and 150–200.
    const int middle = (before.start + before.end) / 2;
    spans[i].start = middle;
    spans[i].end = before.end;
    before.end = middle;
    if (spans[i].word < 0) spans[i].word = before.word;
  }
  return spans;
}

bool EspeakNg::start() {
  // Output is synchronous, so the callback runs inside espeak_Synth, and phoneme events are
  // switched on. The return value is the speech's sample rate, and a value not above 0 means
  // failure.
  rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
  if (rate_ <= 0) return false;
  espeak_SetSynthCallback(CollectSpeech);
  return true;
}

EspeakNg::~EspeakNg() {
  // espeak-ng is only terminated if start succeeded.
  if (rate_ > 0) espeak_Terminate();
}

bool EspeakNg::speak(const std::string& voice, const std::string& sentence, const PhoneMap& map,
                     SpokenSentence* spoken, std::string* error) {
  // The voice is only set again when it differs from the previous sentence's.
  if (voice != voice_) {
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
      *error = "espeak-ng has no voice " + voice;
      return false;
    }
    voice_ = voice;
  }
  EspeakOutput output;
  g_output = &output;
  // The size includes the terminating null. Positions are counted in characters from 0, matching
  // the character offsets that EventSpans compares.
  espeak_Synth(sentence.c_str(), sentence.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
               nullptr, nullptr);
  g_output = nullptr;
  spoken->rate = rate_;
  spoken->samples = std::move(output.samples);
  const std::vector<NamedSpan> spans =
      EventSpans(output.events, static_cast<int>(spoken->samples.size()), SplitSentence(sentence));
  if (!MapSpans(spans, map, &spoken->segments, error)) {
    *error = "espeak-ng phoneme: " + *error;
    return false;
  }
  return true;
}

bool FestivalSpans(const std::vector<std::string>& lines, const std::string& sentence, int rate,
                   std::vector<NamedSpan>* spans, std::string* error) {
  std::map<std::string, int> tokens;
  spans->clear();
  int start = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitFields(line, ' ');
    if (fields.size() == 2 && fields[0] == "token") {
      // Tokens are numbered in the order their lines appear, which is also the word order that the
      // count check below assumes.
      const int index = static_cast<int>(tokens.size());
      tokens[fields[1]] = index;
    } else if (fields.size() == 4 && fields[0] == "seg") {
      char* rest = nullptr;
      const double seconds = std::strtod(fields[2].c_str(), &rest);
      // The whole field must parse as a number, or the line is rejected.
      if (rest == fields[2].c_str() || *rest != '\0') {
        *error = "festival: malformed line \"" + line + "\"";
        return false;
      }
      // The end time in seconds becomes a sample index. For example, 0.25 s at 16000 Hz is 4000.
      const int end = static_cast<int>(std::lround(seconds * rate));
      const auto token = tokens.find(fields[3]);
      // Each segment starts where the one before ended. A token id not seen among the token lines
      // leaves the span without a word.
      spans->push_back({fields[1], start, end, token == tokens.end() ? -1 : token->second});
      start = std::max(start, end);
    }
  }
  // Festival's tokens are the sentence's words when the text has no digits, hyphens or the like.
  if (tokens.size() != SplitSentence(sentence).size()) {
    *error = "festival read " + std::to_string(tokens.size()) + " tokens in \"" + sentence + "\"";
    return false;
  }
  return true;
}

bool SpeakWithFestival(const Voice& voice, const std::vector<std::string>& sentences,
                       const PhoneMap& map, const std::string& folder,
                       std::vector<SpokenSentence>* spoken, std::string* error) {
  std::filesystem::create_directories(folder);
  const std::string script = folder + "/speak.scm";
  std::ofstream(script, std::ios::binary) << FestivalScript(voice, sentences, folder);
  const std::string output = folder + "/festival.out";
  ChildRun run;
  // -b runs the script in batch mode. Its standard output, the token and segment lines, goes to
  // festival.out.
  if (!RunChild({"festival", "-b", script}, output, &run)) {
    *error = "cannot start festival (Debian package festival)";
    return false;
  }
  if (run.exitCode != 0) {
    *error = "festival failed with status " + std::to_string(run.exitCode) + "; see " + output;
    return false;
  }
  // There is one group to start, and each "end" opens another. n sentences therefore give n + 1
  // groups, the last holding whatever follows the final "end".
  std::vector<std::vector<std::string>> perSentence(1);
  std::istringstream in(ReadText(output));
  std::string line;
  while (std::getline(in, line)) {
    if (line == "end") {
      perSentence.emplace_back();
    } else {
      perSentence.back().push_back(line);
    }
  }
  if (perSentence.size() != sentences.size() + 1) {
    *error = "festival spoke " + std::to_string(perSentence.size() - 1) + " of " +
             std::to_string(sentences.size()) + " sentences; see " + output;
    return false;
  }
  spoken->assign(sentences.size(), {});
  for (size_t i = 0; i < sentences.size(); ++i) {
    SpokenSentence& s = (*spoken)[i];
    std::vector<NamedSpan> spans;
    if (!ReadSpoken(folder + "/" + std::to_string(i) + ".wav", &s, error) ||
        !FestivalSpans(perSentence[i], sentences[i], s.rate, &spans, error)) {
      *error = "festival voice " + voice.line + ": " + *error;
      return false;
    }
    FitSpans(static_cast<int>(s.samples.size()), &spans);
    if (!MapSpans(spans, map, &s.segments, error)) {
      *error = "festival voice " + voice.line + ": " + *error;
      return false;
    }
  }
  // The folder is only removed on success. After a failure its files stay where the error message
  // points.
  std::filesystem::remove_all(folder);
  return true;
}

// Each field is phone_state. For example, "pau_0 pau_1 hh_0 hh_0 hh_1 hh_0" gives (pau, 2), (hh,
// 3), (hh, 1), because the last hh_0 falls below state 1. A field without digits after its last
// underscore, or starting with one, rejects the line.
bool ParseFliteFrames(const std::string& line, std::vector<std::pair<std::string, int>>* phones) {
  phones->clear();
  int lastState = -1;
  for (const std::string& field : SplitFields(line, ' ')) {
    const size_t underscore = field.rfind('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == field.size() ||
        field.find_first_not_of("0123456789", underscore + 1) != std::string::npos) {
      return false;
    }
    const std::string phone = field.substr(0, underscore);
    const int state = std::stoi(field.substr(underscore + 1));
    // A phone's states count up; a state below the one before starts the phone again.
    if (phones->empty() || phones->back().first != phone || state < lastState) {
      phones->push_back({phone, 0});
    }
    phones->back().second++;
    lastState = state;
  }
  return !phones->empty();
}

// Aligns the spoken phones with the words' concatenated pronunciations by edit distance. A
// substitution costs 0 for equal phones, 1 within vowels or within non-vowels and 2 across them;
// an insertion or deletion costs 2.
std::vector<int> AssignWords(const std::vector<std::string>& phones,
                             const std::vector<std::vector<std::string>>& pronunciations) {
  std::vector<std::string> expected;
  std::vector<int> wordOf;
  for (size_t w = 0; w < pronunciations.size(); ++w) {
    for (const std::string& p : pronunciations[w]) {
      expected.push_back(p);
      wordOf.push_back(static_cast<int>(w));
    }
  }
  const size_t n = phones.size();
  const size_t m = expected.size();
  std::vector<int> words(n, -1);
  // With no words, every phone stays at -1.
  if (pronunciations.empty()) return words;
  constexpr int kIndel = 2;
  auto substitution = [&](size_t i, size_t j) {
    if (phones[i] == expected[j]) return 0;
    return IsVowel(phones[i]) == IsVowel(expected[j]) ? 1 : 2;
  };
  // cost[i][j]: the least cost of aligning the first i spoken with the first j expected phones,
  //   cost[i][j] = min(cost[i−1][j−1] + sub(i−1, j−1), cost[i−1][j] + 2, cost[i][j−1] + 2).
  std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = 1; i <= n; ++i) cost[i][0] = static_cast<int>(i) * kIndel;
  for (size_t j = 1; j <= m; ++j) cost[0][j] = static_cast<int>(j) * kIndel;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      cost[i][j] = std::min({cost[i - 1][j - 1] + substitution(i - 1, j - 1),
                             cost[i - 1][j] + kIndel, cost[i][j - 1] + kIndel});
    }
  }
  // Back from the end, a pair before a skip, so that equal costs give the same path every run.
  size_t i = n;
  size_t j = m;
  while (i > 0 && j > 0) {
    if (cost[i][j] == cost[i - 1][j - 1] + substitution(i - 1, j - 1)) {
      // A matched pair gives the spoken phone the word of its expected phone.
      words[--i] = wordOf[--j];
    } else if (cost[i][j] == cost[i - 1][j] + kIndel) {
      --i;
    } else {
      --j;
    }
  }
  for (size_t k = 0; k < n; ++k) {
    // Inserted phones take the word of the phone before them. Inserted phones at the start take
    // word 0.
    if (words[k] < 0) words[k] = k > 0 ? words[k - 1] : 0;
  }
  return words;
}

bool SpeakWithFlite(const Voice& voice, const std::vector<std::string>& sentences,
                    const PhoneMap& map, const std::string& folder,
                    std::vector<SpokenSentence>* spoken, std::string* error) {
  std::filesystem::create_directories(folder);
  // flite parts its text into sentences by its own rules ("in May. My" is one); an empty line
  // always ends one.
  auto writeParagraphs = [&](const std::string& path, const auto& texts) {
    std::ofstream out(path, std::ios::binary);
    // Each text is followed by an empty line, so flite ends a sentence exactly there.
    for (const std::string& text : texts) out << text << "\n\n";
  };
  std::vector<std::vector<SentenceWord>> words(sentences.size());
  // The set is sorted and free of duplicates. flite speaks the words in this order, so its k-th
  // line belongs to the set's k-th word.
  std::set<std::string> distinct;
  for (size_t i = 0; i < sentences.size(); ++i) {
    words[i] = SplitSentence(sentences[i]);
    for (const SentenceWord& w : words[i]) distinct.insert(w.key);
  }
  // The words' own pronunciations: each word spoken alone, one line of phones each.
  const std::string wordsText = folder + "/words.txt";
  const std::string wordsOut = folder + "/words.out";
  writeParagraphs(wordsText, distinct);
  // The stretch of the voice: flite reads "--setf duration_stretch=<factor>".
  std::vector<std::string> flite{"flite", "-voice", voice.name};
  if (voice.stretch != 1) {
    flite.insert(flite.end(), {"--setf", "duration_stretch=" + std::to_string(voice.stretch)});
  }
  auto with = [&flite](std::initializer_list<std::string> more) {
    std::vector<std::string> argv = flite;
    argv.insert(argv.end(), more);
    return argv;
  };
  // -pr Segment prints the phones of each word, and -o none writes no audio.
  if (!RunFlite(with({"-pr", "Segment", "-f", wordsText, "-o", "none"}), wordsOut, error)) {
    return false;
  }
  const std::vector<std::string> wordLines = NonEmptyLines(ReadText(wordsOut));
  // The count must match exactly, or pairing lines with words by position would misassign them.
  if (wordLines.size() != distinct.size()) {
    *error = "flite voice " + voice.line + " spoke " + std::to_string(wordLines.size()) +
             " words alone, not " + std::to_string(distinct.size()) + "; see " + wordsOut;
    return false;
  }
  std::map<std::string, std::vector<std::string>> pronunciation;
  {
    size_t k = 0;
    for (const std::string& key : distinct) {
      for (const std::string& phone : SplitFields(wordLines[k], ' ')) {
        if (phone != kPause) pronunciation[key].push_back(phone);
      }
      ++k;
    }
  }

  // All sentences in one run: the WAV holds them in turn, and per sentence one line names the
  // model state of each 5 ms frame; a sentence's speech is one frame shorter than its frames.
  const std::string text = folder + "/sentences.txt";
  const std::string out = folder + "/sentences.out";
  const std::string wav = folder + "/sentences.wav";
  writeParagraphs(text, sentences);
  // All sentences go into one WAV, with the frame-state lines printed to out.
  if (!RunFlite(with({"-pr", "mcep", "-f", text, "-o", wav}), out, error)) {
    return false;
  }
  const std::vector<std::string> lines = NonEmptyLines(ReadText(out));
  SpokenSentence all;
  if (!ReadSpoken(wav, &all, error)) return false;
  if (lines.size() != sentences.size()) {
    *error = "flite voice " + voice.line + " spoke " + std::to_string(lines.size()) + " of " +
             std::to_string(sentences.size()) + " sentences; see " + out;
    return false;
  }
  // One 5 ms frame at 16 kHz is 16000 / 200 = 80 samples.
  constexpr int kFrameSamples = kSampleRate / 200;
  spoken->assign(sentences.size(), {});
  size_t at = 0;
  for (size_t i = 0; i < sentences.size(); ++i) {
    std::vector<std::pair<std::string, int>> frames;
    if (!ParseFliteFrames(lines[i], &frames)) {
      *error = "flite voice " + voice.line + ": malformed frame line " + std::to_string(i + 1) +
               " in " + out;
      return false;
    }
    int count = 0;
    std::vector<std::string> phones;
    for (const auto& [phone, n] : frames) {
      count += n;
      if (phone != kPause) phones.push_back(phone);
    }
    // For example, 101 frames give 100 · 80 = 8000 samples of this sentence's speech.
    const size_t length = static_cast<size_t>(count - 1) * kFrameSamples;
    if (at + length > all.samples.size()) break;
    SpokenSentence& s = (*spoken)[i];
    s.rate = kSampleRate;
    // The sentences are cut from the shared WAV in turn, each starting where the last one ended.
    s.samples.assign(all.samples.begin() + static_cast<long>(at),
                     all.samples.begin() + static_cast<long>(at + length));
    at += length;
    std::vector<std::vector<std::string>> expected;
    // Each word brings the phones flite gave it when spoken alone. AssignWords aligns the
    // sentence's phones against these.
    for (const SentenceWord& w : words[i]) expected.push_back(pronunciation[w.key]);
    const std::vector<int> wordOf = AssignWords(phones, expected);
    std::vector<NamedSpan> spans;
    int frame = 0;
    size_t k = 0;
    for (const auto& [phone, n] : frames) {
      // Spans are laid out frame by frame. The one extra frame makes the last span pass the
      // speech's end, which FitSpans trims.
      spans.push_back({phone, frame * kFrameSamples, (frame + n) * kFrameSamples,
                       phone == kPause ? -1 : wordOf[k++]});
      frame += n;
    }
    FitSpans(static_cast<int>(s.samples.size()), &spans);
    if (!MapSpans(spans, map, &s.segments, error)) {
      *error = "flite voice " + voice.line + ": " + *error;
      return false;
    }
  }
  // The slices must use up the whole WAV. Otherwise the frame counts and the audio disagree and
  // the cut points are wrong.
  if (at != all.samples.size()) {
    *error = "flite voice " + voice.line + ": the sentences' frames give " + std::to_string(at) +
             " samples, the WAV holds " + std::to_string(all.samples.size());
    return false;
  }
  std::filesystem::remove_all(folder);
  return true;
}

}  // namespace speech_model
