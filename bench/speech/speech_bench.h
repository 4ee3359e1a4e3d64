#pragma once
// The files the speech benchmark's programs pass to each other and the figures compare makes of
// them: espeak-ng's times as truth, our engine's alignments, pocketsphinx's hypseg files, their
// boundary errors and score correlation, and the one Markdown table. Plain functions, any thread.

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech_model_files.h"

namespace speech_bench {

constexpr int kFrameHop = 160;      // samples per 10 ms frame at 16 kHz
constexpr int kWindowCentre = 200;  // a 25 ms window's centre, in samples from its start
constexpr int kCloseFrames = 2;     // a boundary within this many frames of the truth counts close
constexpr int kRingFrames = 20000;  // the decoder's in-memory trellis rows
constexpr int kTrellisNodeBytes = 72;

// The frame a phone starting at sample b begins with: the first whose window centre lies at or
// after b, so both engines' frame indices and the truth mean the same instant.
int FrameOfSample(int sample);

// One aligned phone or word: frames [start, end), the word it belongs to (from 0) and, for
// phones, its score (our engine's u; pocketsphinx's acoustic score per frame).
struct Span {
  std::string label;
  int start = 0;
  int end = 0;
  int word = -1;
  double score = 0;
};

struct AlignedUtterance {
  std::string id;    // the WAV's path relative to the truth file's folder, without ".wav"
  std::string item;  // the text it was aligned with (our engine); "" when that is the truth's
  std::vector<Span> words;
  std::vector<Span> phones;
};

// Truth: the synth tool's utterance list, phones other than sil in frames with their words.
// False when the file cannot be read.
bool ReadTruth(const std::string& path, std::map<std::string, AlignedUtterance>* truth,
               std::map<std::string, std::string>* texts);

// The expected phones of a text from the lexicon, each with its word; false with *error naming
// the first word the lexicon lacks.
bool ExpectedPhones(const std::string& text,
                    const std::map<std::string, std::vector<std::string>>& lexicon,
                    std::vector<Span>* phones, std::string* error);

// Our engine's file: "key value …" statistics lines, then per utterance an "utt" line and its
// "word" and "phone" lines. Written by engine_align, read by compare.
struct EngineStats {
  std::map<std::string, double> values;  // audio_s, front_end_s, decoding_s, scoring_s, …
  double value(const std::string& key) const;
};
bool WriteEngineFile(const std::string& path, const EngineStats& stats,
                     const std::vector<AlignedUtterance>& utterances);
bool ReadEngineFile(const std::string& path, EngineStats* stats,
                    std::vector<AlignedUtterance>* utterances);

// A pocketsphinx -hypseg file: per line the utterance id, "S s T t A a L l" and then per entry
// its start frame, acoustic and language score and word, closed by the frame count. Fillers
// (<sil>, SIL, +…+ and […] words) are left out, alternates lose "(n)"; an entry's score is its
// acoustic score per frame. False when the file cannot be read or a line is malformed.
bool ReadHypseg(const std::string& path, std::map<std::string, std::vector<Span>>* entries);

// Mean absolute boundary error in frames and the share within ±kCloseFrames.
struct BoundaryStats {
  int count = 0;
  double absoluteSum = 0;
  int close = 0;
  void add(int truth, int found);
  double mean() const { return count > 0 ? absoluteSum / count : 0; }
  double closeShare() const { return count > 0 ? static_cast<double>(close) / count : 0; }
};

// Spearman's rank correlation, tied values sharing their mean rank; 0 for fewer than two pairs
// or a constant list.
double Spearman(const std::vector<double>& a, const std::vector<double>& b);

// Adds the start and end of every word of found to stats, matched to truth by word index: a word
// to which espeak-ng gave no phone of its own has no truth and is not counted.
void AddWordBoundaries(const std::vector<Span>& truth, const std::vector<Span>& found,
                       BoundaryStats* stats);
// Adds the boundaries of the phones of found (in the order of expected, the same length, else
// nothing) for each word whose truth has as many phones as expected gives it: espeak-ng may speak
// a word otherwise than the lexicon's most frequent pronunciation.
void AddPhoneBoundaries(const std::vector<Span>& truth, const std::vector<Span>& expected,
                        const std::vector<Span>& found, BoundaryStats* stats);

// The phones of a lexicon upper-cased, as a pocketsphinx dictionary of one word per phone.
// False with *error naming the first lexicon phone that the model's phones lack.
bool SphinxPhoneDictionary(const std::map<std::string, std::vector<std::string>>& lexicon,
                           const std::set<std::string>& sphinxPhones, std::string* dictionary,
                           std::string* error);
// The context-independent phones of a model definition in pocketsphinx_mdef_convert's text form.
std::set<std::string> SphinxPhones(const std::string& mdefText);

// The figures of one run of one engine on one input.
struct RunFigures {
  std::string name;
  double audioSeconds = 0;
  double cpuSeconds = -1;  // −1: not measured
  double peakRssBytes = -1;
  BoundaryStats words;
  BoundaryStats phones;
  std::string notes;
  // pocketsphinx's search ended outside the grammar in some utterance: no CPU figure, and the
  // other figures are those of the utterances it aligned.
  bool failedByReference = false;
};

// One input: our run, pocketsphinx's runs (word alignment, phone alignment, phone loop; any may
// be missing), our per-phone u against pocketsphinx's phone-alignment scores, and the bound.
struct InputFigures {
  std::string label;
  RunFigures ours;
  std::vector<RunFigures> sphinx;
  double spearman = 0;
  int spearmanPairs = 0;
  double trellisBoundBytes = 0;
  double modelBytes = 0;
  // The goals this input is held against.
  bool speedGoal = false;
  bool alignmentGoal = false;
  bool memoryGoal = false;
  double sphinxWork() const;  // CPU s of the phone alignment and phone loop; 0 when missing
};

// The figures of one input from its files: the truth, our engine's file, pocketsphinx's hypseg
// files and statistics in sphinxFolder and dd's statistics in ddPath ("" or a missing file or
// folder: none); a run whose statistics count failed utterances (<run>_failed_utterances) is
// failed by the reference. False with *error when a file cannot be read or an utterance lacks
// its truth.
bool EvaluateInput(const std::string& label, const std::string& truthPath,
                   const std::string& enginePath, const std::string& sphinxFolder,
                   const std::string& ddPath,
                   const std::map<std::string, std::vector<std::string>>& lexicon,
                   InputFigures* figures, std::string* error);

// The one Markdown table of every input, then one line per goal of an input, met or missed.
std::string FormatTable(const std::vector<InputFigures>& inputs);

// Child programs run by argument vector (speech_model_files.h).
using speech_model::ChildRun;
using speech_model::RunChild;

// Key-value statistics files: "key value" per line.
bool WriteStats(const std::string& path, const std::map<std::string, double>& values);
bool ReadStats(const std::string& path, std::map<std::string, double>* values);

}  // namespace speech_bench
