/*
 * Reads three kinds of alignment, all turned into frame-indexed Spans: the synth tool's truth, our
 * engine's tab-separated file and pocketsphinx hypseg files. It scores their word and phone
 * boundaries against the truth and renders the results as one Markdown table. EvaluateInput drives
 * the flow: ReadTruth and ReadEngineFile load the inputs, ExpectedPhones expands each text through
 * the lexicon, and AddWordBoundaries and AddPhoneBoundaries fill BoundaryStats for our run and
 * then for each pocketsphinx run read by ReadHypseg. Every source is matched through the Span word
 * field, a word's position in its sentence. Per-phone scores paired across both engines feed
 * Spearman, and FormatTable turns the resulting InputFigures into rows and goal lines.
 */
#include "speech_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "speech_model_files.h"

namespace speech_bench {

namespace {

// Bytes per MB in every MB figure, e.g. 3 << 20 bytes prints as 3.0.
constexpr double kMegabyte = 1048576.0;
// Goals the figures are held against.
constexpr double kSpeedGoal = 2.0;      // ours ÷ (phone alignment + phone loop)
constexpr double kAlignmentGoal = 1.5;  // our word-boundary error ÷ pocketsphinx's
// FormatTable counts a goal as met when the ratio is at or below its limit.
constexpr double kMemoryGoal = 1.3;     // peak RSS ÷ (trellis bound + model)

// snprintf truncates anything longer than 63 characters; the formats used here print short
// numbers.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Filler markers in hypseg output, e.g. "<sil>", "[NOISE]", "+NSN+" and "SIL", are dropped. So is
// any word that merely begins with '<', '[' or '+'.
bool IsFiller(const std::string& word) {
  return word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '+' || word == "SIL";
}

// "fire(2)" → "fire".
std::string WithoutAlternate(const std::string& word) {
  // Only the first '(' counts. A word starting with '(' or not ending in ')' comes back unchanged,
  // e.g. "(x)" or "a(b".
  const size_t open = word.find('(');
  return open != std::string::npos && open > 0 && word.back() == ')' ? word.substr(0, open) : word;
}

// Gives 1-based ranks, with each run of equal values sharing the mean of its positions: {1, 2, 2,
// 3} sorts to positions 0..3, the 2s span i = 1, j = 2, so each gets (1 + 2) / 2 + 1 = 2.5.
// std::sort is not stable, but tied values get one rank, so their order within a run does not
// matter.
std::vector<double> Ranks(const std::vector<double>& values) {
  std::vector<size_t> order(values.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
  std::vector<double> ranks(values.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
    const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
    for (size_t k = i; k <= j; ++k) ranks[order[k]] = mean;
    i = j + 1;
  }
  return ranks;
}

// A negative value is the "not measured" sentinel (see EngineStats::value and RunFigures) and
// prints as a dash.
std::string Cell(double value, const char* format) {
  return value < 0 ? std::string("—") : Format(format, value);
}

// Fills two table cells, the mean error and the close share rounded to a whole percent. With no
// boundaries counted both are dashes, not 0.00 and 0%.
std::string ErrorCells(const BoundaryStats& stats) {
  if (stats.count == 0) return "— | —";
  return Format("%.2f", stats.mean()) + " | " + Format("%.0f%%", 100 * stats.closeShare());
}

}  // namespace

// Ceiling division after moving to the window centre. Sample 201 gives after 1, so (1 + 159) / 160
// = 1. Sample 361 gives 161, so 320 / 160 = 2. Sample 200 or less gives frame 0.
int FrameOfSample(int sample) {
  const int after = sample - kWindowCentre;
  return after <= 0 ? 0 : (after + kFrameHop - 1) / kFrameHop;
}

// Fails only when the utterance list cannot be read. A later utterance with the same id replaces
// an earlier one in both maps.
bool ReadTruth(const std::string& path, std::map<std::string, AlignedUtterance>* truth,
               std::map<std::string, std::string>* texts) {
  std::vector<speech_model::Utterance> utterances;
  if (!speech_model::ReadUtterances(path, &utterances)) return false;
  for (const speech_model::Utterance& u : utterances) {
    AlignedUtterance a;
    // Drops the last four characters, the ".wav" extension, so ids match the engine file and
    // hypseg ids.
    a.id = u.wav.size() > 4 ? u.wav.substr(0, u.wav.size() - 4) : u.wav;
    for (const speech_model::Segment& s : u.segments) {
      // Silence phones are left out of both lists, so boundary counts never include pauses.
      if (s.phone == speech_model::kSilencePhone) continue;
      const Span phone{s.phone, FrameOfSample(s.start), FrameOfSample(s.end), s.word, 0};
      a.phones.push_back(phone);
      // A phone with no word (negative index) stays in phones but adds no word span.
      if (s.word < 0) continue;
      // Consecutive phones of one word grow a single span from the first phone's start to the last
      // phone's end. A word whose phones are not adjacent gets a second span.
      if (a.words.empty() || a.words.back().word != s.word) {
        a.words.push_back({"", phone.start, phone.end, s.word, 0});
      } else {
        a.words.back().end = phone.end;
      }
    }
    (*texts)[a.id] = u.text;
    (*truth)[a.id] = std::move(a);
  }
  return true;
}

// Each phone gets its word's position in the sentence as its word index and frames 0; only the
// order and word indices matter to AddPhoneBoundaries.
bool ExpectedPhones(const std::string& text,
                    const std::map<std::string, std::vector<std::string>>& lexicon,
                    std::vector<Span>* phones, std::string* error) {
  // On failure phones keeps the phones of the words before the missing one.
  phones->clear();
  const std::vector<speech_model::SentenceWord> words = speech_model::SplitSentence(text);
  for (size_t w = 0; w < words.size(); ++w) {
    const auto entry = lexicon.find(words[w].key);
    if (entry == lexicon.end()) {
      *error = "the lexicon has no word \"" + words[w].key + "\"";
      return false;
    }
    for (const std::string& phone : entry->second) {
      phones->push_back({phone, 0, 0, static_cast<int>(w), 0});
    }
  }
  return true;
}

// -1 for an absent key, the same sentinel Cell prints as a dash.
double EngineStats::value(const std::string& key) const {
  const auto found = values.find(key);
  return found == values.end() ? -1 : found->second;
}

// Writes all stat lines first, then per utterance one utt line followed by its word and phone
// lines. ReadEngineFile attaches word and phone lines to the last utt line, so this order is
// required. Word labels are not written.
bool WriteEngineFile(const std::string& path, const EngineStats& stats,
                     const std::vector<AlignedUtterance>& utterances) {
  std::ofstream out(path, std::ios::binary);
  // Ten significant digits so the statistics and scores read back close to their written values.
  out.precision(10);
  for (const auto& [key, value] : stats.values) out << "stat\t" << key << '\t' << value << '\n';
  for (const AlignedUtterance& u : utterances) {
    out << "utt\t" << u.id << '\t' << u.item << '\n';
    for (const Span& w : u.words)
      out << "word\t" << w.word << '\t' << w.start << '\t' << w.end << '\n';
    for (const Span& p : u.phones) {
      out << "phone\t" << p.label << '\t' << p.word << '\t' << p.start << '\t' << p.end << '\t'
          << p.score << '\n';
    }
  }
  // False when the file could not be opened or any write failed.
  return static_cast<bool>(out);
}

// Appends to utterances and overwrites repeated stat keys. Any unknown tag, wrong field count, or
// word or phone line before the first utt line makes it return false. std::stoi and std::stod
// throw on non-numeric fields.
bool ReadEngineFile(const std::string& path, EngineStats* stats,
                    std::vector<AlignedUtterance>* utterances) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = speech_model::SplitFields(line, '\t');
    if (f.empty()) continue;
    if (f[0] == "stat" && f.size() == 3) {
      stats->values[f[1]] = std::stod(f[2]);
    } else if (f[0] == "utt" && (f.size() == 2 || f.size() == 3)) {
      // The item field is optional; a two-field utt line gets an empty item.
      utterances->push_back({f[1], f.size() == 3 ? f[2] : "", {}, {}});
    } else if (f[0] == "word" && f.size() == 4 && !utterances->empty()) {
      // A word line holds index, start, end, which fill word, start and end of the Span.
      utterances->back().words.push_back(
          {"", std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[1]), 0});
    } else if (f[0] == "phone" && f.size() == 6 && !utterances->empty()) {
      // A phone line holds label, word, start, end, score, the order WriteEngineFile uses.
      utterances->back().phones.push_back(
          {f[1], std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[2]), std::stod(f[5])});
    } else {
      return false;
    }
  }
  return true;
}

// A line with the same id as an earlier one replaces its spans.
bool ReadHypseg(const std::string& path, std::map<std::string, std::vector<Span>>* entries) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> t = speech_model::SplitFields(line, ' ');
    if (t.empty()) continue;
    // id S s T t A a L l, entries of four, the frame count.
    if (t.size() < 10 || (t.size() - 10) % 4 != 0 || t[1] != "S" || t[3] != "T" || t[5] != "A" ||
        t[7] != "L") {
      // Ten fixed tokens plus groups of four: "held/2 S 0 T 0 A 0 L 0 0" has exactly ten, giving
      // an id with no entries. A 13-token line fails.
      return false;
    }
    std::vector<Span>& spans = (*entries)[t[0]];
    spans.clear();
    // Each entry ends where the next one starts, or at the closing frame count; hence the
    // look-ahead to t[i + 4].
    for (size_t i = 9; i + 4 < t.size(); i += 4) {
      const int start = std::stoi(t[i]);
      const int end = std::stoi(t[i + 4]);
      const std::string& word = t[i + 3];
      // Fillers are skipped before a word index is assigned, so indices count only spoken words.
      if (IsFiller(word)) continue;
      // Acoustic score per frame, e.g. -200 over frames 10 to 30 gives -10. A zero-length entry
      // scores 0 rather than dividing by zero.
      const double score = end > start ? std::stod(t[i + 1]) / (end - start) : 0;
      // The word index is the count of words kept so far in this line, matching the sentence
      // positions used by truth and ExpectedPhones.
      spans.push_back({WithoutAlternate(word), start, end, static_cast<int>(spans.size()), score});
    }
  }
  return true;
}

// Truth 10 and found 13 give error 3: counted in the mean but not close, since kCloseFrames is 2.
void BoundaryStats::add(int truth, int found) {
  const int error = std::abs(found - truth);
  ++count;
  absoluteSum += error;
  close += error <= kCloseFrames ? 1 : 0;
}

// Compares only the first min(a.size(), b.size()) pairs.
double Spearman(const std::vector<double>& a, const std::vector<double>& b) {
  // ρ = the Pearson correlation of the ranks.
  const size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0;
  const std::vector<double> ra = Ranks(std::vector<double>(a.begin(), a.begin() + n));
  const std::vector<double> rb = Ranks(std::vector<double>(b.begin(), b.begin() + n));
  // Ranks of n values always sum to n(n + 1) / 2, tied means included, so their mean is (n + 1) /
  // 2 for both lists.
  const double mean = (static_cast<double>(n) + 1) / 2;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (ra[i] - mean) * (rb[i] - mean);
    saa += (ra[i] - mean) * (ra[i] - mean);
    sbb += (rb[i] - mean) * (rb[i] - mean);
  }
  // A list of all-equal values has zero rank variance and gives 0 instead of dividing by zero.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// Found words whose index has no truth span add nothing. Each matched word adds two boundaries,
// its start and its end.
void AddWordBoundaries(const std::vector<Span>& truth, const std::vector<Span>& found,
                       BoundaryStats* stats) {
  std::map<int, const Span*> spoken;
  // When truth has two spans with one word index, the later one wins.
  for (const Span& w : truth) spoken[w.word] = &w;
  for (const Span& w : found) {
    const auto match = spoken.find(w.word);
    if (match == spoken.end()) continue;
    stats->add(match->second->start, w.start);
    stats->add(match->second->end, w.end);
  }
}

// The found phones' own word fields are ignored: word membership comes from expected, and found[i]
// is taken to be the phone at expected[i].
void AddPhoneBoundaries(const std::vector<Span>& truth, const std::vector<Span>& expected,
                        const std::vector<Span>& found, BoundaryStats* stats) {
  // Without equal lengths the positional pairing of found with expected does not hold, so the
  // utterance adds nothing.
  if (found.size() != expected.size()) return;
  std::map<int, std::vector<const Span*>> truthByWord;
  for (const Span& p : truth) {
    if (p.word >= 0) truthByWord[p.word].push_back(&p);
  }
  std::map<int, std::vector<size_t>> expectedByWord;
  for (size_t i = 0; i < expected.size(); ++i) expectedByWord[expected[i].word].push_back(i);
  for (const auto& [word, positions] : expectedByWord) {
    const auto spoken = truthByWord.find(word);
    // A word spoken with a different phone count than the lexicon gives is skipped whole, e.g.
    // three truth phones for a two-phone "go".
    if (spoken == truthByWord.end() || spoken->second.size() != positions.size()) continue;
    // The k-th truth phone of the word pairs with the found phone at the word's k-th expected
    // position.
    for (size_t k = 0; k < positions.size(); ++k) {
      stats->add(spoken->second[k]->start, found[positions[k]].start);
      stats->add(spoken->second[k]->end, found[positions[k]].end);
    }
  }
}

// Phones are checked before *dictionary is touched, so on failure it keeps its old contents. Lines
// come out in sorted set order with each phone listed once, e.g. "AA AA\nG G\nOW OW\n".
bool SphinxPhoneDictionary(const std::map<std::string, std::vector<std::string>>& lexicon,
                           const std::set<std::string>& sphinxPhones, std::string* dictionary,
                           std::string* error) {
  std::set<std::string> phones;
  for (const auto& [word, sequence] : lexicon) {
    for (const std::string& phone : sequence) {
      std::string upper = phone;
      // The cast to unsigned char keeps std::toupper defined for bytes above 127.
      std::transform(upper.begin(), upper.end(), upper.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      if (sphinxPhones.count(upper) == 0) {
        *error =
            "the lexicon phone \"" + phone + "\" (word \"" + word + "\") has no pocketsphinx phone";
        return false;
      }
      phones.insert(upper);
    }
  }
  dictionary->clear();
  for (const std::string& phone : phones) *dictionary += phone + " " + phone + "\n";
  return true;
}

// Keeps lines whose fields 1 to 3 are "-" and field 4 is "n/a". Filler lines carry "filler" there,
// triphone lines carry contexts, and comment lines start with '#'.
std::set<std::string> SphinxPhones(const std::string& mdefText) {
  // Context-independent lines: "AA - - - n/a 2 6 7 8 N"; fillers are marked "filler".
  std::set<std::string> phones;
  std::istringstream in(mdefText);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = speech_model::SplitFields(line, ' ');
    if (f.size() >= 5 && f[0][0] != '#' && f[1] == "-" && f[2] == "-" && f[3] == "-" &&
        f[4] == "n/a") {
      phones.insert(f[0]);
    }
  }
  return phones;
}

// Needs both runs with a measured CPU figure: phones 1 s and loop 1.5 s give 2.5, and a missing or
// unmeasured one gives 0.
double InputFigures::sphinxWork() const {
  double work = 0;
  int found = 0;
  for (const RunFigures& run : sphinx) {
    if ((run.name == "phones" || run.name == "loop") && run.cpuSeconds >= 0) {
      work += run.cpuSeconds;
      ++found;
    }
  }
  return found == 2 ? work : 0;
}

// Truth utterances absent from the engine file are ignored. Every engine utterance must have
// truth.
bool EvaluateInput(const std::string& label, const std::string& truthPath,
                   const std::string& enginePath, const std::string& sphinxFolder,
                   const std::string& ddPath,
                   const std::map<std::string, std::vector<std::string>>& lexicon,
                   InputFigures* figures, std::string* error) {
  std::map<std::string, AlignedUtterance> truth;
  std::map<std::string, std::string> texts;
  if (!ReadTruth(truthPath, &truth, &texts)) {
    *error = "cannot read " + truthPath;
    return false;
  }
  EngineStats stats;
  std::vector<AlignedUtterance> ours;
  if (!ReadEngineFile(enginePath, &stats, &ours)) {
    *error = "cannot read " + enginePath;
    return false;
  }
  figures->label = label;
  figures->ours.name = "ours";
  figures->ours.audioSeconds = stats.value("audio_s");
  // Our CPU time is the sum of the three measured stages.
  figures->ours.cpuSeconds =
      stats.value("front_end_s") + stats.value("decoding_s") + stats.value("scoring_s");
  figures->ours.peakRssBytes = stats.value("peak_rss_bytes");
  figures->trellisBoundBytes = stats.value("trellis_bound_bytes");
  figures->modelBytes = stats.value("model_bytes");
  figures->ours.notes = "front end " + Format("%.3f", stats.value("front_end_s")) +
                        " s, decoding " + Format("%.3f", stats.value("decoding_s")) +
                        " s, scoring " + Format("%.4f", stats.value("scoring_s")) + " s";
  // Cache notes appear only when the trellis cache wrote something. The dd comparison is added
  // only then and only if its statistics file reads.
  if (stats.value("cache_written_bytes") > 0) {
    figures->ours.notes += "; trellis cache wrote " +
                           Format("%.1f", stats.value("cache_written_bytes") / kMegabyte) +
                           " MB in " + Format("%.3f", stats.value("cache_write_s")) + " s, read " +
                           Format("%.1f", stats.value("cache_read_bytes") / kMegabyte) + " MB in " +
                           Format("%.3f", stats.value("cache_read_s")) + " s";
    std::map<std::string, double> dd;
    if (!ddPath.empty() && ReadStats(ddPath, &dd)) {
      // operator[] yields 0 for a key absent from the dd statistics.
      figures->ours.notes += "; dd wrote " + Format("%.1f", dd["bytes"] / kMegabyte) +
                             " MB to the same folder in " + Format("%.3f", dd["seconds"]) + " s";
    }
  }

  // Expected phones are kept per id because the pocketsphinx phone run below reuses them.
  std::map<std::string, std::vector<Span>> expected;
  std::vector<double> ourScores;
  std::vector<double> sphinxScores;
  for (const AlignedUtterance& u : ours) {
    const auto spoken = truth.find(u.id);
    if (spoken == truth.end()) {
      *error = "no truth for " + u.id + " in " + truthPath;
      return false;
    }
    // Expected phones are built before the item check, so an utterance skipped for our boundaries
    // still has them for the pocketsphinx phone run.
    if (!ExpectedPhones(texts[u.id], lexicon, &expected[u.id], error)) return false;
    // Aligned with another text (the long file's short item): no boundaries to compare.
    if (!u.item.empty() && u.item != texts[u.id]) continue;
    AddWordBoundaries(spoken->second.words, u.words, &figures->ours.words);
    AddPhoneBoundaries(spoken->second.phones, expected[u.id], u.phones, &figures->ours.phones);
  }

  // Without a pocketsphinx folder, figures hold only our run, with sphinx empty and spearman
  // unchanged.
  if (sphinxFolder.empty() || !std::filesystem::is_directory(sphinxFolder)) return true;
  std::map<std::string, double> sphinxStats;
  if (!ReadStats(sphinxFolder + "/sphinx.stats", &sphinxStats)) {
    *error = "cannot read " + sphinxFolder + "/sphinx.stats";
    return false;
  }
  // Runs are always processed and pushed in this order, which fixes the table's row order.
  for (const char* run : {"words", "phones", "loop"}) {
    RunFigures figuresOfRun;
    figuresOfRun.name = run;
    figuresOfRun.audioSeconds = figures->ours.audioSeconds;
    const std::string name = run;
    // An absent key becomes -1; a failed run's statistics carry no CPU figure.
    figuresOfRun.cpuSeconds =
        sphinxStats.count(name + "_cpu_s") ? sphinxStats[name + "_cpu_s"] : -1;
    figuresOfRun.peakRssBytes =
        sphinxStats.count(name + "_rss_bytes") ? sphinxStats[name + "_rss_bytes"] : -1;
    std::map<std::string, std::vector<Span>> entries;
    const std::string hypseg = sphinxFolder + "/" + name + ".hypseg";
    // Once the folder exists, each run's hypseg file must be readable.
    if (!ReadHypseg(hypseg, &entries)) {
      *error = "cannot read " + hypseg;
      return false;
    }
    int missing = 0;
    for (const AlignedUtterance& u : ours) {
      // Only our utterances are looked up. An id with no line or only fillers counts as missing.
      const auto found = entries.find(u.id);
      if (found == entries.end() || found->second.empty()) {
        ++missing;
        continue;
      }
      const AlignedUtterance& spoken = truth[u.id];
      // The word run feeds word boundaries and the phone run feeds phone boundaries. The loop run
      // adds only its CPU, memory and missing count.
      if (name == "words") {
        AddWordBoundaries(spoken.words, found->second, &figuresOfRun.words);
      } else if (name == "phones") {
        // Words of the phones from the expected sequence they were aligned with.
        std::vector<Span> phones = found->second;
        const std::vector<Span>& wanted = expected[u.id];
        if (phones.size() == wanted.size()) {
          for (size_t k = 0; k < phones.size(); ++k) phones[k].word = wanted[k].word;
        }
        AddPhoneBoundaries(spoken.phones, wanted, phones, &figuresOfRun.phones);
        // Scores pair by position only when our phones, pocketsphinx's phones and the expected
        // phones have equal length. Pairs pool across all utterances of the input, regardless of
        // the truth's phone counts.
        if (phones.size() == wanted.size() && u.phones.size() == wanted.size()) {
          for (size_t k = 0; k < phones.size(); ++k) {
            ourScores.push_back(u.phones[k].score);
            sphinxScores.push_back(phones[k].score);
          }
        }
      }
    }
    const auto failed = sphinxStats.find(name + "_failed_utterances");
    // A counted failure takes precedence over the missing-alignment note.
    if (failed != sphinxStats.end() && failed->second > 0) {
      figuresOfRun.failedByReference = true;
      figuresOfRun.notes = "failed by the reference: its search ended outside the grammar in " +
                           Format("%.0f", failed->second) + " of " + std::to_string(ours.size()) +
                           " utterance(s)";
    } else if (missing > 0) {
      figuresOfRun.notes = "no alignment for " + std::to_string(missing) + " of " +
                           std::to_string(ours.size()) + " utterance(s)";
    }
    figures->sphinx.push_back(figuresOfRun);
  }
  // Pooled pairs from every utterance; fewer than two pairs gives 0.
  figures->spearman = Spearman(ourScores, sphinxScores);
  figures->spearmanPairs = static_cast<int>(ourScores.size());
  return true;
}

std::string FormatTable(const std::vector<InputFigures>& inputs) {
  std::string out =
      "| input | run | audio s | CPU s | RTF | ours ÷ pocketsphinx (phone alignment + loop) | "
      "word error (frames) | words within ±2 | phone error (frames) | phones within ±2 | "
      "Spearman u ~ pocketsphinx score | peak RSS MB | trellis bound MB | notes |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  // Builds one row of 14 cells. The columns for speed ratio, Spearman and trellis bound are filled
  // only on our row.
  auto row = [&](const InputFigures& input, const RunFigures& run, bool ours) {
    // Real-time factor, e.g. 2.5 s CPU for 0.8 s audio gives 3.1250. Unmeasured CPU or zero audio
    // gives a dash.
    const double rtf =
        run.cpuSeconds >= 0 && run.audioSeconds > 0 ? run.cpuSeconds / run.audioSeconds : -1;
    const double work = input.sphinxWork();
    // Any run name other than words or phones is labelled as the phone loop.
    std::string name = ours                   ? "ours (one decoding)"
                       : run.name == "words"  ? "pocketsphinx word alignment"
                       : run.name == "phones" ? "pocketsphinx phone alignment"
                                              : "pocketsphinx phone loop";
    out += "| " + input.label + " | " + name + " | " + Cell(run.audioSeconds, "%.1f") + " | " +
           Cell(run.cpuSeconds, "%.2f") + " | " + Cell(rtf, "%.4f") + " | " +
           (ours && work > 0 ? Format("%.2f", run.cpuSeconds / work) : "—") + " | " +
           ErrorCells(run.words) + " | " + ErrorCells(run.phones) + " | " +
           (ours && input.spearmanPairs > 1 ? Format("%.2f", input.spearman) + " (" +
                                                  std::to_string(input.spearmanPairs) + " phones)"
                                            : "—") +
           " | " + Cell(run.peakRssBytes >= 0 ? run.peakRssBytes / kMegabyte : -1, "%.1f") + " | " +
           (ours ? Cell(input.trellisBoundBytes >= 0 ? input.trellisBoundBytes / kMegabyte : -1,
                        "%.1f")
                 : "—") +
           " | " + (run.notes.empty() ? "" : run.notes) + " |\n";
  };
  // Our row comes first for each input, then its pocketsphinx rows in EvaluateInput's order.
  for (const InputFigures& input : inputs) {
    row(input, input.ours, true);
    for (const RunFigures& run : input.sphinx) row(input, run, false);
  }

  // The goals, each with its size.
  std::string goals;
  // A missed goal shows how far over it is: 1.5 against 1.3 prints "MISSED by 1.15×".
  auto goal = [&](const std::string& what, double value, double limit) {
    goals += "- " + what + ": " + Format("%.2f", value) + " (goal ≤ " + Format("%.1f", limit) +
             ") " + (value <= limit ? "met" : "MISSED by " + Format("%.2f×", value / limit)) + "\n";
  };
  for (const InputFigures& input : inputs) {
    // Only the phone and loop runs make up sphinxWork, so only their failure affects the speed
    // goal.
    const bool referenceFailed =
        std::any_of(input.sphinx.begin(), input.sphinx.end(), [](const RunFigures& run) {
          return run.failedByReference && (run.name == "phones" || run.name == "loop");
        });
    // The "not measured" line and the measured speed line are tested independently.
    if (input.speedGoal && referenceFailed) {
      goals += "- speed on " + input.label +
               ", ours ÷ pocketsphinx (phone alignment + phone loop): not measured, "
               "failed by the reference\n";
    }
    // E.g. our 2.5 s against 1 s + 1.5 s gives 1.00.
    if (input.speedGoal && input.sphinxWork() > 0 && input.ours.cpuSeconds >= 0) {
      goal("speed on " + input.label + ", ours ÷ pocketsphinx (phone alignment + phone loop)",
           input.ours.cpuSeconds / input.sphinxWork(), kSpeedGoal);
    }
    for (const RunFigures& run : input.sphinx) {
      // Needs boundaries on both sides and a nonzero pocketsphinx mean to divide by. E.g. 1.1667 ÷
      // 1.5 gives 0.78.
      if (input.alignmentGoal && run.name == "words" && run.words.count > 0 &&
          input.ours.words.count > 0 && run.words.mean() > 0) {
        goal("word-boundary error on " + input.label + ", ours ÷ pocketsphinx",
             input.ours.words.mean() / run.words.mean(), kAlignmentGoal);
      }
    }
    // An unmeasured model size (-1) counts as 0. E.g. 3 MB ÷ (2 MB + 0) gives 1.50.
    if (input.memoryGoal && input.trellisBoundBytes > 0 && input.ours.peakRssBytes > 0) {
      goal("peak RSS on " + input.label + " ÷ (trellis bound + model)",
           input.ours.peakRssBytes / (input.trellisBoundBytes + std::max(input.modelBytes, 0.0)),
           kMemoryGoal);
    }
  }
  return out + "\n" + goals;
}

// Keys must not contain whitespace, since ReadStats splits on it.
bool WriteStats(const std::string& path, const std::map<std::string, double>& values) {
  std::ofstream out(path, std::ios::binary);
  out.precision(10);
  for (const auto& [key, value] : values) out << key << ' ' << value << '\n';
  return static_cast<bool>(out);
}

// Adds to or overwrites entries in values; pairs read before a bad token are kept.
bool ReadStats(const std::string& path, std::map<std::string, double>* values) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string key;
  double value = 0;
  while (in >> key >> value) (*values)[key] = value;
  // True only when reading stopped at the end of the file. A non-numeric value or a key with no
  // value stops it earlier and gives false.
  return in.eof();
}

}  // namespace speech_bench
