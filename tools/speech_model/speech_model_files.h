#pragma once
// The files the speech-model tools pass to each other: the phone map, the utterance lists with
// their phone segments, the lexicon and 16 kHz mono WAVs; and the child programs they run. Plain
// functions, any thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace speech_model {

constexpr int kSampleRate = 16000;
constexpr char kSilencePhone[] = "sil";
constexpr char kShortPausePhone[] = "sp";
// In a phone map: no phone of its own, a glide spoken as the end of the phone before.
constexpr char kGlidePhone[] = "+";

// Mnemonic → one or two phones, or kGlidePhone alone; also the sorted list of the phones other
// than sil.
struct PhoneMap {
  std::map<std::string, std::vector<std::string>> phones;
  std::vector<std::string> inventory;
};
// False with *error naming the line when a line is not "mnemonic<TAB>phones".
bool ReadPhoneMap(const std::string& path, PhoneMap* map, std::string* error);

// One phone of an utterance: [start, end) in samples at kSampleRate; word counts the sentence's
// words from 0, −1 for pauses.
struct Segment {
  std::string phone;
  int start = 0;
  int end = 0;
  int word = -1;
};
struct Utterance {
  std::string wav;  // relative to the list's folder
  std::string voice;
  std::string text;
  std::vector<Segment> segments;
};
// One utterance per line: wav, voice, text and the segments "phone,start,end,word" separated by
// spaces, the four fields by tabs. False when the file cannot be written or read or a line is
// malformed.
bool WriteUtterances(const std::string& path, const std::vector<Utterance>& utterances);
bool ReadUtterances(const std::string& path, std::vector<Utterance>* utterances);

// A word of a sentence: its bytes [begin, end) and the lexicon's key (lower case, letters,
// digits and inner apostrophes). Punctuation around words is not part of them.
struct SentenceWord {
  int begin = 0;
  int end = 0;
  std::string key;
};
std::vector<SentenceWord> SplitSentence(const std::string& text);

// word key → phone sequence → count.
using PronunciationCounts = std::map<std::string, std::map<std::vector<std::string>, int>>;
// Adds each word's phones of the utterances to *counts. espeak-ng speaks some word pairs as one
// ("in the", "do not"): the second word's phonemes come with the first word's text position, so
// the second gets none and the first word's phones are not its own; such a first word counts for
// nothing.
void CountPronunciations(const std::vector<Utterance>& utterances, PronunciationCounts* counts);
// Gives each word spoken joined to the one before it the end of the joined phones that matches a
// pronunciation of it in alone, or, for a pair, what follows a pronunciation of the first word in
// alone; by falling count, ties in sorted order. Answers the number of words left joined.
int SplitJoinedWords(const PronunciationCounts& alone, std::vector<Utterance>* utterances);
// The most frequent sequence, the first in sorted order among equals; counts is not empty.
std::vector<std::string> MostFrequent(const std::map<std::vector<std::string>, int>& counts);

enum class Synthesizer { kEspeakNg, kFestival, kFlite };

// A voice list line: "festival:<voice>" (the Scheme function voice_<voice>), "flite:<voice>"
// (flite -voice <voice>) or an espeak-ng voice name. A Festival or flite voice may end in
// "@<stretch>", its durations stretched by that factor (0.5 to 2): the voice speaking slower or
// faster.
struct Voice {
  Synthesizer synthesizer = Synthesizer::kEspeakNg;
  std::string name;  // the synthesiser's own name of the voice
  double stretch = 1;
  std::string line;  // as the list gives it; the utterance lists name the voice so
};
// False for an empty name, a Festival voice name with other than [a-z0-9_] or a stretch that is
// no number from 0.5 to 2.
bool ParseVoice(const std::string& line, Voice* voice);
// "espeak-ng", "festival" or "flite".
const char* SynthesizerName(Synthesizer synthesizer);

// word<TAB>phones, one word a line, sorted by word.
bool WriteLexicon(const std::string& path,
                  const std::map<std::string, std::vector<std::string>>& lexicon);
bool ReadLexicon(const std::string& path, std::map<std::string, std::vector<std::string>>* lexicon);

// A pronunciation as one token of the scoring library's dictionary notation ("B:" for aa, "tF"
// for ch, …); a stress mark parts two codes whose touching characters would read as another
// code. "" when a phone has no code.
std::string NotationToken(const std::vector<std::string>& phones);
// Writes "word token" lines for the words of texts, each once, with their pronunciations from
// lexicon. False when lexicon lacks a word or the file cannot be written.
bool WriteNotationDictionary(const std::string& path, const std::vector<std::string>& texts,
                             const std::map<std::string, std::vector<std::string>>& lexicon);

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples);
// Only 16-bit mono PCM at kSampleRate; false otherwise.
bool ReadWav(const std::string& path, std::vector<int16_t>* samples);

std::vector<std::string> SplitFields(const std::string& line, char separator);

// A child program run by argument vector, standard output and error into logPath; its exit
// status and, from wait4, its CPU time and peak RSS.
struct ChildRun {
  int exitCode = -1;
  double cpuSeconds = 0;
  double peakRssBytes = 0;
};
// False when the program cannot be started (*run untouched).
bool RunChild(const std::vector<std::string>& argv, const std::string& logPath, ChildRun* run);

// The lines of a text file without their line ends, skipping empty ones and "#" comments.
bool ReadLines(const std::string& path, std::vector<std::string>* lines);

}  // namespace speech_model
