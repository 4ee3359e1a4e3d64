/*
 * Reads and writes the text and audio files the speech-model tools share, splits sentences into
 * lexicon keys, and runs child programs. Utterance lists carry phone segments labelled by word
 * index. CountPronunciations and SplitJoinedWords both group those segments by word through
 * WordSegments and match them to SplitSentence's words by index, so a segment's word field and the
 * sentence's word order must agree. SplitJoinedWords takes counts gathered by CountPronunciations
 * and relabels segments in place. ReadLines underlies every text reader here, so blank lines and
 * '#' lines are skipped in all of them.
 */
#include "speech_model_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace speech_model {

namespace {

// Appends the low `bytes` bytes of value, least significant first; WriteWav writes every header
// field and sample through it.
void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads `bytes` bytes from `at` as a little-endian number by starting at the highest byte and
// shifting each lower one in. It checks no bounds, so callers make sure at + bytes fits inside
// `in`.
uint32_t GetLe(const std::string& in, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

constexpr char kFestivalPrefix[] = "festival:";
constexpr char kFlitePrefix[] = "flite:";
// compare with a count longer than text compares only what is there, so a text shorter than the
// prefix simply gives false.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Both bounds on the "@<stretch>" factor are inclusive and are checked in ParseVoice.
constexpr double kLeastStretch = 0.5;
constexpr double kMostStretch = 2;

// A Festival voice name must be non-empty and made only of lower-case ASCII letters, digits and
// underscores.
bool ValidFestivalVoice(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The cast to unsigned char keeps bytes above 127 from reaching std::isalnum as negative values,
// which it does not accept.
bool IsWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Each word's phones, by its index in the sentence, as pointers into segments (const or not).
template <typename Segments>
auto WordSegments(Segments& segments) {
  // decltype of &front() is Segment* for a mutable vector and const Segment* for a const one, so
  // SplitJoinedWords can relabel through the pointers while CountPronunciations only reads. The
  // map is ordered by word index, and each list keeps segment order.
  std::map<int, std::vector<decltype(&segments.front())>> words;
  for (auto& s : segments) {
    // Pause segments carry a negative word and belong to no word.
    if (s.word >= 0) words[s.word].push_back(&s);
  }
  return words;
}

template <typename Words>
bool FollowedByUnspoken(const Words& words, int word, size_t sentenceWords) {
  return word + 1 < static_cast<int>(sentenceWords) && words.count(word + 1) == 0;
}

}  // namespace

bool ParseVoice(const std::string& line, Voice* voice) {
  voice->line = line;
  voice->stretch = 1;
  if (!StartsWith(line, kFestivalPrefix) && !StartsWith(line, kFlitePrefix)) {
    voice->synthesizer = Synthesizer::kEspeakNg;
    voice->name = line;
    return !voice->name.empty();
  }
  const bool festival = StartsWith(line, kFestivalPrefix);
  voice->synthesizer = festival ? Synthesizer::kFestival : Synthesizer::kFlite;
  voice->name = line.substr(std::strlen(festival ? kFestivalPrefix : kFlitePrefix));
  const size_t at = voice->name.find('@');
  if (at != std::string::npos) {
    const std::string stretch = voice->name.substr(at + 1);
    voice->name.resize(at);
    char* rest = nullptr;
    voice->stretch = std::strtod(stretch.c_str(), &rest);
    // strtod must consume the whole text, leaving rest on the terminator, so "1.5x" fails. The
    // negated comparisons also reject NaN, for which both plain comparisons are false.
    if (stretch.empty() || *rest != '\0' || !(voice->stretch >= kLeastStretch) ||
        !(voice->stretch <= kMostStretch)) {
      return false;
    }
  }
  // Only Festival names are limited in their characters; a flite name only has to be non-empty.
  return festival ? ValidFestivalVoice(voice->name) : !voice->name.empty();
}

// Any value other than kFestival or kFlite, including kEspeakNg, falls through to "espeak-ng".
const char* SynthesizerName(Synthesizer synthesizer) {
  switch (synthesizer) {
    case Synthesizer::kFestival:
      return "festival";
    case Synthesizer::kFlite:
      return "flite";
    case Synthesizer::kEspeakNg:
      break;
  }
  return "espeak-ng";
}

// std::getline yields no empty field after a trailing separator and nothing for an empty line, so
// "a\t" gives one field and "a\t\tb" gives three. With ' ' as the separator, the empty fields
// between repeated spaces are dropped, so "ih  n" gives two phones.
std::vector<std::string> SplitFields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) {
    if (separator != ' ' || !field.empty()) fields.push_back(field);
  }
  return fields;
}

// *lines is cleared only once the file has opened; on false it is untouched. A trailing '\r' is
// removed so CRLF files read the same. A line of only spaces is kept.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path);
  if (!in) return false;
  lines->clear();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    lines->push_back(line);
  }
  return true;
}

// Lines are added to map->phones, and a repeated mnemonic replaces the earlier one. On failure,
// the lines before the bad one have already been stored.
bool ReadPhoneMap(const std::string& path, PhoneMap* map, std::string* error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) {
    *error = "cannot read " + path;
    return false;
  }
  std::set<std::string> inventory;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitFields(line, '\t');
    std::vector<std::string> phones;
    if (fields.size() == 2) phones = SplitFields(fields[1], ' ');
    // Accepts one or two phones after a non-empty mnemonic; the glide may only stand alone, never
    // in a pair.
    if (phones.empty() || phones.size() > 2 || fields[0].empty() ||
        (phones.size() == 2 && (phones[0] == kGlidePhone || phones[1] == kGlidePhone))) {
      *error = path + ": malformed line \"" + line + "\"";
      return false;
    }
    for (const std::string& phone : phones) {
      // The std::set both sorts and removes duplicates, so inventory lists each phone once in byte
      // order, without sil and the glide; sp stays if it appears.
      if (phone != kSilencePhone && phone != kGlidePhone) inventory.insert(phone);
    }
    map->phones[fields[0]] = phones;
  }
  // inventory is rebuilt from this file's lines only.
  map->inventory.assign(inventory.begin(), inventory.end());
  return true;
}

// A file that cannot be opened leaves out in a failed state, so the result is false then, as it is
// after any write error.
bool WriteUtterances(const std::string& path, const std::vector<Utterance>& utterances) {
  std::ofstream out(path, std::ios::binary);
  for (const Utterance& u : utterances) {
    out << u.wav << '\t' << u.voice << '\t' << u.text << '\t';
    for (size_t i = 0; i < u.segments.size(); ++i) {
      const Segment& s = u.segments[i];
      // Example: segments ("dh",0,160,1) and ("ah",160,320,1) are written as "dh,0,160,1
      // ah,160,320,1".
      out << (i ? " " : "") << s.phone << ',' << s.start << ',' << s.end << ',' << s.word;
    }
    out << '\n';
  }
  return static_cast<bool>(out);
}

// On false, *utterances holds the lines read before the bad one. A line needs exactly four tab
// fields, and each segment exactly four comma parts, the last three parsed with std::stoi.
bool ReadUtterances(const std::string& path, std::vector<Utterance>* utterances) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) return false;
  utterances->clear();
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitFields(line, '\t');
    if (fields.size() != 4) return false;
    Utterance u{fields[0], fields[1], fields[2], {}};
    for (const std::string& text : SplitFields(fields[3], ' ')) {
      const std::vector<std::string> parts = SplitFields(text, ',');
      if (parts.size() != 4) return false;
      u.segments.push_back(
          {parts[0], std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3])});
    }
    utterances->push_back(std::move(u));
  }
  return true;
}

// Word bytes are those std::isalnum accepts, and everything else separates words and is left out.
// Example: "Zoe's, o'clock!" gives "zoe's" [0,5) and "o'clock" [7,14). In "dogs' toys", the
// apostrophe before the space ends "dogs".
std::vector<SentenceWord> SplitSentence(const std::string& text) {
  std::vector<SentenceWord> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsWordByte(text[i])) ++i;
    if (i == text.size()) break;
    SentenceWord word;
    word.begin = static_cast<int>(i);
    // An apostrophe belongs to the word only between two of its letters (o'clock, Zoe's).
    while (i < text.size() && (IsWordByte(text[i]) || (text[i] == '\'' && i + 1 < text.size() &&
                                                       IsWordByte(text[i + 1])))) {
      // Keys are lower-cased byte by byte so "The" and "the" share a lexicon entry, while begin
      // and end still point into the original text.
      word.key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
      ++i;
    }
    word.end = static_cast<int>(i);
    words.push_back(word);
  }
  return words;
}

// Counts are added to, so calling it again accumulates. Example: "for a friend" with f er r ah on
// word 0 and f on word 2 counts nothing for "for", because "a" has no segments, and counts {f}
// once for "friend".
void CountPronunciations(const std::vector<Utterance>& utterances, PronunciationCounts* counts) {
  for (const Utterance& u : utterances) {
    const std::map<int, std::vector<const Segment*>> words = WordSegments(u.segments);
    const std::vector<SentenceWord> text = SplitSentence(u.text);
    for (const auto& [word, segments] : words) {
      // A word index past the sentence's word count means the segments and the text disagree; such
      // words are skipped, as are words whose next word was joined to them.
      if (word >= static_cast<int>(text.size()) || FollowedByUnspoken(words, word, text.size())) {
        continue;
      }
      std::vector<std::string> phones;
      for (const Segment* s : segments) phones.push_back(s->phone);
      (*counts)[text[word].key][phones]++;
    }
  }
}

int SplitJoinedWords(const PronunciationCounts& alone, std::vector<Utterance>* utterances) {
  int joinedLeft = 0;
  for (Utterance& u : *utterances) {
    std::map<int, std::vector<Segment*>> words = WordSegments(u.segments);
    const std::vector<SentenceWord> text = SplitSentence(u.text);
    // From the end, so that of two words joined to one the last is taken off first.
    for (int word = static_cast<int>(text.size()) - 1; word > 0; --word) {
      if (words.count(word) > 0) continue;
      int carrier = word - 1;
      while (carrier >= 0 && words.count(carrier) == 0) --carrier;
      if (carrier < 0) continue;
      // words is a std::map, so the reference joined stays valid when words[word] inserts a new
      // entry further down.
      std::vector<Segment*>& joined = words[carrier];
      // Where the word's phones begin, 0 when no pronunciation of key fits.
      auto split = [&](const std::string& key, bool atEnd) -> size_t {
        const auto known = alone.find(key);
        if (known == alone.end()) return 0;
        std::vector<std::pair<int, std::vector<std::string>>> candidates;
        // Negated counts make std::sort put the most frequent pronunciation first, with ties
        // broken by comparing the phone vectors.
        for (const auto& [phones, count] : known->second) candidates.push_back({-count, phones});
        std::sort(candidates.begin(), candidates.end());
        for (const auto& [count, phones] : candidates) {
          // A candidate must be strictly shorter than joined so the carrier keeps at least one
          // phone; this also keeps an end match from starting at 0, the "no fit" answer.
          if (phones.size() >= joined.size()) continue;
          const size_t first = atEnd ? joined.size() - phones.size() : 0;
          bool matches = true;
          for (size_t i = 0; i < phones.size(); ++i) {
            matches = matches && joined[first + i]->phone == phones[i];
          }
          // An end match gives the word's phones from first on. A start match is the carrier's own
          // pronunciation, so the word's phones start right after it.
          if (matches) return atEnd ? first : phones.size();
        }
        return 0;
      };
      size_t first = split(text[word].key, true);
      // A prefix match on the carrier is tried only when the carrier is the word just before; with
      // empty words between, the rest would belong to more than one word. Example "do not": joined
      // is d uw n aa t, "not" is unknown, and "do" is d uw, so first = 2 and n aa t go to "not".
      if (first == 0 && carrier == word - 1) first = split(text[carrier].key, false);
      if (first == 0) {
        joinedLeft++;
        continue;
      }
      // Relabelling the segments and shortening the carrier's list means the next, earlier word is
      // split from what remains. In "out of the", "the" takes dh ah off aw t ah v dh ah, then "of"
      // takes ah v, leaving aw t.
      for (size_t i = first; i < joined.size(); ++i) joined[i]->word = word;
      words[word].assign(joined.begin() + static_cast<long>(first), joined.end());
      joined.resize(first);
    }
  }
  // The count of words still joined, summed over all utterances.
  return joinedLeft;
}

// Strict > keeps the first of equal counts, which is the smallest sequence in map order. counts
// must not be empty, since best would then be end().
std::vector<std::string> MostFrequent(const std::map<std::vector<std::string>, int>& counts) {
  auto best = counts.begin();
  for (auto i = counts.begin(); i != counts.end(); ++i) {
    if (i->second > best->second) best = i;
  }
  return best->first;
}

// std::map iteration writes the words in sorted order, in the format ReadLexicon parses.
bool WriteLexicon(const std::string& path,
                  const std::map<std::string, std::vector<std::string>>& lexicon) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& [word, phones] : lexicon) {
    out << word << '\t';
    for (size_t i = 0; i < phones.size(); ++i) out << (i ? " " : "") << phones[i];
    out << '\n';
  }
  return static_cast<bool>(out);
}

// Entries are added to *lexicon rather than replacing it, and a repeated word keeps its last line.
// A line without exactly one tab-separated phones field fails the read.
bool ReadLexicon(const std::string& path,
                 std::map<std::string, std::vector<std::string>>* lexicon) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) return false;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitFields(line, '\t');
    if (fields.size() != 2) return false;
    (*lexicon)[fields[0]] = SplitFields(fields[1], ' ');
  }
  return true;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  // Example: 16000 samples (one second) give 32000 data bytes, a RIFF size of 36 + 32000 = 32036
  // and a 32044-byte file. 36 is what the 44-byte header holds after "RIFF" and its size field.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string bytes = "RIFF";
  PutLe(&bytes, 36 + dataBytes, 4);
  bytes += "WAVEfmt ";
  PutLe(&bytes, 16, 4);
  PutLe(&bytes, 1, 2);  // PCM
  PutLe(&bytes, 1, 2);  // mono
  PutLe(&bytes, kSampleRate, 4);
  // The byte rate is 16000 samples × 2 bytes. The next 2 is the block align, and 16 is the bits
  // per sample.
  PutLe(&bytes, kSampleRate * 2, 4);
  PutLe(&bytes, 2, 2);
  PutLe(&bytes, 16, 2);
  bytes += "data";
  PutLe(&bytes, dataBytes, 4);
  // The cast to uint16_t keeps the two's-complement bits of negative samples, so -1 is written as
  // FF FF.
  for (int16_t s : samples) PutLe(&bytes, static_cast<uint16_t>(s), 2);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// After the 12-byte RIFF/WAVE header, walks the chunks one by one, each an id, a 4-byte size and
// its body, until it reaches data.
bool ReadWav(const std::string& path, std::vector<int16_t>* samples) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return false;
  }
  bool format = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = GetLe(bytes, at + 4, 4);
    at += 8;
    // Comparing against the remaining bytes, rather than at + size, keeps a huge size from
    // wrapping around.
    if (size > bytes.size() - at) return false;
    if (id == "fmt ") {
      // size >= 16 is tested first, so the reads up to offset 15 stay inside the chunk. It checks
      // format tag 1, one channel, kSampleRate and 16 bits; the byte rate and block align are not
      // checked. A later fmt chunk replaces the result.
      format = size >= 16 && GetLe(bytes, at, 2) == 1 && GetLe(bytes, at + 2, 2) == 1 &&
               GetLe(bytes, at + 4, 4) == kSampleRate && GetLe(bytes, at + 14, 2) == 16;
    } else if (id == "data") {
      // A data chunk before any acceptable fmt chunk fails the read.
      if (!format) return false;
      // An odd final byte of data is dropped.
      samples->resize(size / 2);
      for (size_t i = 0; i < samples->size(); ++i) {
        (*samples)[i] = static_cast<int16_t>(GetLe(bytes, at + 2 * i, 2));
      }
      return true;
    }
    // Chunks are padded to an even length, so an odd size skips one more byte.
    at += size + (size & 1);
  }
  // Reached when the chunks run out with no data chunk.
  return false;
}

// Returns "" at the first phone missing from codes.
std::string NotationToken(const std::vector<std::string>& phones) {
  static const std::map<std::string, std::string> codes = {
      {"aa", "B:"}, {"ae", "A"}, {"ah", "Q"}, {"ao", "R:"}, {"aw", "aJ"}, {"ay", "ai"}, {"b", "b"},
      {"ch", "tF"}, {"d", "d"},  {"dh", "T"}, {"eh", "e"},  {"er", "E:"}, {"ey", "ei"}, {"f", "f"},
      {"g", "g"},   {"hh", "h"}, {"ih", "i"}, {"iy", "i:"}, {"jh", "dV"}, {"k", "k"},   {"l", "l"},
      {"m", "m"},   {"n", "n"},  {"ng", "N"}, {"ow", "Eu"}, {"oy", "Ci"}, {"p", "p"},   {"r", "r"},
      {"s", "s"},   {"sh", "F"}, {"t", "t"},  {"th", "W"},  {"uh", "J"},  {"uw", "u:"}, {"v", "v"},
      {"w", "w"},   {"y", "j"},  {"z", "z"},  {"zh", "V"},
  };
  static const std::set<std::string> twoCharCodes = {"B:", "R:", "aJ", "au", "ai", "tF",
                                                     "ZE", "E:", "ei", "Eu", "EJ", "iE",
                                                     "i:", "dV", "Ci", "uE", "u:"};
  std::string token;
  for (const std::string& phone : phones) {
    const auto code = codes.find(phone);
    if (code == codes.end()) return "";
    // The previous code's last character and this code's first character are looked up as a pair;
    // when they form an entry of twoCharCodes, an apostrophe goes between them. Example: eh then
    // ih give "e" and "i", and "ei" is listed, so the token is "e'i".
    if (!token.empty() && twoCharCodes.count({token.back(), code->second.front()}) > 0) {
      token += '\'';
    }
    token += code->second;
  }
  return token;
}

// Each key is written at most once, in order of first appearance across texts. On false, the file
// keeps the lines written before the failure.
bool WriteNotationDictionary(const std::string& path, const std::vector<std::string>& texts,
                             const std::map<std::string, std::vector<std::string>>& lexicon) {
  std::set<std::string> written;
  std::ofstream out(path, std::ios::binary);
  for (const std::string& text : texts) {
    for (const SentenceWord& word : SplitSentence(text)) {
      // insert's second is false for a key already written.
      if (!written.insert(word.key).second) continue;
      const auto entry = lexicon.find(word.key);
      if (entry == lexicon.end()) return false;
      const std::string token = NotationToken(entry->second);
      if (token.empty()) return false;
      out << word.key << ' ' << token << '\n';
    }
  }
  // Closing before the check makes a failed final flush show in the stream state.
  out.close();
  return static_cast<bool>(out);
}

// argv is copied because posix_spawnp takes non-const char* and args must end in a null pointer.
// args[0] is looked up through PATH.
bool RunChild(const std::vector<std::string>& argv, const std::string& logPath, ChildRun* run) {
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, fd 1 becomes logPath, truncated, and then fd 2 duplicates fd 1, so both streams
  // land in one file.
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The actions are needed only by the spawn, so they are freed right after it, on every path.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage {};
  // Blocks until this child ends and collects its resource use along with its status.
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  // A child ended by a signal reports 128 plus the signal number, e.g. 137 for signal 9. A program
  // that itself exits with 127 is reported as not started.
  run->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run->cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                    usage.ru_stime.tv_usec / 1e6;
  // ru_maxrss is taken as kilobytes.
  run->peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024;
  // An exec failure after the fork shows as exit status 127 with nothing run.
  return run->exitCode != 127;
}

}  // namespace speech_model
