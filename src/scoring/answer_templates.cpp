/*
 * Turns a pronunciation dictionary and answer sentences into engine items whose words point at
 * acoustic models. LoadPronDictionary fills two parallel vectors, Engine().pronunciations with
 * headwords and Variant().dictionary with pronunciation tokens, so index k of one belongs to index
 * k of the other. AddEvalTemplate normalises and splits a sentence, decodes each matching entry's
 * token with DecodePronunciation, names each phone with its neighbours in the word, and resolves
 * that name through ModelIndexForTriphone, which ranks the model's triphones by the phone table.
 * Resolved indices stay on the entry for later templates, so the dictionary and the model must
 * both be in place first.
 */
#include "scoring/answer_templates.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>

#include "scoring/variant_engine.h"
#include "speech/engine/acoustic_model.h"
#include "speech/engine/engine_state.h"

namespace SPEECH_ENGINE_NAMESPACE {

// Must stay sorted in strcmp order with kPhoneCount rows, since PhoneIndex searches it by halving.
// Consonants carry one class for both sides; vowels carry separate left and right classes, e.g.
// "aa" is 17 on the left and 30 on the right.
const PhoneInfo kPhones[kPhoneCount] = {
    {"aa", true, 17, 30}, {"ae", true, 16, 30},  {"ah", true, 17, 30},   {"ao", true, 12, 34},
    {"aw", true, 15, 30}, {"ax", true, 10, 31},  {"ay", true, 11, 30},   {"b", false, 3, 3},
    {"ch", false, 9, 9},  {"d", false, 2, 2},    {"dh", false, 8, 8},    {"ea", true, 10, 32},
    {"eh", true, 16, 32}, {"er", true, 10, 31},  {"ey", true, 13, 32},   {"f", false, 7, 7},
    {"g", false, 4, 4},   {"hh", false, 36, 36}, {"ia", true, 10, 33},   {"ih", true, 11, 33},
    {"iy", true, 11, 33}, {"jh", false, 9, 9},   {"k", false, 4, 4},     {"l", false, 18, 18},
    {"m", false, 5, 5},   {"n", false, 5, 5},    {"ng", false, 5, 5},    {"oh", true, 12, 34},
    {"ow", true, 15, 31}, {"oy", true, 13, 34},  {"p", false, 3, 3},     {"r", false, 18, 18},
    {"s", false, 6, 6},   {"sh", false, 9, 9},   {"sil", false, 36, 36}, {"t", false, 2, 2},
    {"th", false, 8, 8},  {"ua", true, 10, 35},  {"uh", true, 14, 35},   {"uw", true, 14, 35},
    {"v", false, 7, 7},   {"w", false, 7, 7},    {"y", false, 11, 33},   {"z", false, 6, 6},
    {"zh", false, 9, 9},
};

namespace {

// A code of the pronunciation notation and its phone.
struct PronCode {
  const char* code;
  const char* phone;
};

// Two-character codes are tried first; "iE" only when no "u" follows.
constexpr PronCode kTwoCharCodes[] = {
    {"B:", "aa"}, {"R:", "ao"}, {"aJ", "aw"}, {"au", "aw"}, {"ai", "ay"}, {"tF", "ch"},
    {"ZE", "ea"}, {"E:", "er"}, {"ei", "ey"}, {"Eu", "ow"}, {"EJ", "ow"}, {"iE", "ia"},
    {"i:", "iy"}, {"dV", "jh"}, {"Ci", "oy"}, {"uE", "ua"}, {"u:", "uw"},
};
// Matched on the first byte only and case-sensitively, so "E" gives "ax" while a lowercase "a" has
// no row and is skipped.
constexpr PronCode kOneCharCodes[] = {
    {"A", "ae"}, {"C", "oh"}, {"E", "ax"}, {"F", "sh"}, {"J", "uh"}, {"N", "ng"},
    {"Q", "ah"}, {"T", "dh"}, {"V", "zh"}, {"W", "th"}, {"b", "b"},  {"d", "d"},
    {"e", "eh"}, {"f", "f"},  {"g", "g"},  {"h", "hh"}, {"i", "ih"}, {"j", "y"},
    {"k", "k"},  {"l", "l"},  {"m", "m"},  {"n", "n"},  {"p", "p"},  {"r", "r"},
    {"s", "s"},  {"t", "t"},  {"u", "uh"}, {"v", "v"},  {"w", "w"},  {"z", "z"},
};

// Separators of dictionary tokens and template words.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next token of in, however long; false at the end of the file.
bool ReadToken(std::istream& in, std::string* token) {
  token->clear();
  char c = 0;
  while (in.get(c) && IsBlank(c)) {
  }
  // True only once a non-blank byte is in c; empty or all-blank input ends here.
  if (!in) return false;
  // Takes c and what follows up to a blank, which is consumed, or the end of the file; a token
  // ending there still answers true, and the failed stream makes the next call answer false.
  do {
    token->push_back(c);
  } while (in.get(c) && !IsBlank(c));
  return true;
}

// Runs of non-blank bytes in order; empty or all-blank text gives no words, which AddEvalTemplate
// turns into an item without words.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// The parts of "left-centre+right" within its quote characters; a missing context is "".
struct Triphone {
  std::string left;
  std::string centre;
  std::string right;
};

// Expects the name inside its quote characters: for the quoted b-ih+g (8 bytes), the dash at 2
// gives the left "b" from index 1, and the plus at 5 gives the right "g" of 8 − 5 − 2 = 1 byte
// before the closing quote.
Triphone SplitQuoted(const std::string& quoted) {
  Triphone t;
  t.centre = AcousticModel::centrePhone(quoted);
  const size_t dash = quoted.find('-');
  const size_t plus = quoted.find('+');
  if (dash != std::string::npos && dash >= 1) t.left = quoted.substr(1, dash - 1);
  if (plus != std::string::npos && plus + 2 <= quoted.size()) {
    t.right = quoted.substr(plus + 1, quoted.size() - plus - 2);
  }
  return t;
}

// The cost of one context: nothing when equal, 1 when one of them is empty, else 11, plus 10
// when their classes differ and 10 when their vowel flags differ. A phone outside the table
// differs from every phone in both.
int ContextCost(const std::string& wanted, const std::string& offered, bool leftContext) {
  // For left contexts b and p, both class 3 and both consonants, the cost is 11; m against b adds
  // 10 for classes 5 and 3, giving 21; ax against b adds 10 for the class and 10 for the vowel
  // flag, giving 31, the most one context can cost.
  if (wanted == offered) return 0;
  if (wanted.empty() || offered.empty()) return 1;
  const int a = PhoneIndex(wanted);
  const int b = PhoneIndex(offered);
  int cost = 11;
  // 31, as much as two differences, e.g. zz against g.
  if (a < 0 || b < 0) return cost + 20;
  const int classA = leftContext ? kPhones[a].leftClass : kPhones[a].rightClass;
  const int classB = leftContext ? kPhones[b].leftClass : kPhones[b].rightClass;
  if (classA != classB) cost += 10;
  if (kPhones[a].vowel != kPhones[b].vowel) cost += 10;
  return cost;
}

// Above the 62 that two contexts can cost at most, so any model of the wanted centre beats every
// model of another; when none has it, the first model is the answer.
constexpr int kOtherCentreCost = 10000;

// Fails the template with a text naming what was missing.
const char* Fail(std::string text) {
  // Returns a pointer into the stored text, so AddEvalTemplate can hand it out directly.
  Variant().failureText = std::move(text);
  return Variant().failureText.c_str();
}

}  // namespace

// Halves the sorted table with strcmp: for "k", low 0 and high 44 give middle 22, found at once;
// the empty string sorts before every name, so high falls to −1 and the answer is −1.
int PhoneIndex(const std::string& phone) {
  int low = 0;
  int high = kPhoneCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = std::strcmp(phone.c_str(), kPhones[middle].name);
    if (order == 0) return middle;
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

int LoadPronDictionary(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  std::vector<PronunciationEntry>& entries = Engine().pronunciations;
  std::vector<PronEntry>& texts = Variant().dictionary;
  // Both vectors are cleared before the file is opened, so an unreadable path leaves them empty.
  entries.clear();
  texts.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::string word;
  std::string pronunciation;
  while (ReadToken(in, &word) && ReadToken(in, &pronunciation)) {
    // A headword starts with no models; AddEvalTemplate fills them when a template first uses the
    // word. Both vectors grow together, keeping one index per pair.
    entries.push_back(PronunciationEntry{word, {}});
    texts.push_back(PronEntry{pronunciation, std::string()});
  }
  return static_cast<int>(entries.size());
}

std::string NormalizeTemplateText(const std::string& text) {
  std::string out = text;
  for (const char* mark : {",", ".", ":", "?", "!", "\"", "-"}) ReplaceAll(&out, mark, " ");
  ReplaceAll(&out, "\xA1\xAE", "'");  // left single quotation mark
  ReplaceAll(&out, "\xA3\xAC", " ");  // full-width comma
  ReplaceAll(&out, "\xA1\xA3", " ");  // Chinese full stop
  // Lowers bytes in 'A' to 'Z' only; bytes from 0x80 up are left as they are.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> DecodePronunciation(const std::string& token) {
  std::vector<std::string> phones;
  size_t i = 0;
  while (i < token.size()) {
    const PronCode* found = nullptr;
    size_t length = 0;
    // A two-character code needs two bytes left; for the last byte only the one-character table is
    // tried.
    if (i + 2 <= token.size()) {
      for (const PronCode& code : kTwoCharCodes) {
        if (token.compare(i, 2, code.code) != 0) continue;
        // For "iEu", "iE" is passed over, so "i" gives "ih" and "Eu" then gives "ow".
        if (std::strcmp(code.code, "iE") == 0 && i + 2 < token.size() && token[i + 2] == 'u') {
          continue;
        }
        found = &code;
        length = 2;
        break;
      }
    }
    if (found == nullptr) {
      for (const PronCode& code : kOneCharCodes) {
        if (token[i] == code.code[0]) {
          found = &code;
          length = 1;
          break;
        }
      }
    }
    if (found == nullptr) {
      // A byte that is no code, such as a stress mark or digit, is dropped and decoding goes on
      // with the next.
      ++i;
      continue;
    }
    phones.push_back(found->phone);
    i += length;
  }
  return phones;
}

int ModelIndexForTriphone(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  const AcousticModel* model = Engine().model.get();
  // Only a named model can be matched, since candidates are compared by their names.
  if (model == nullptr || !model->named() || model->modelCount() == 0) return -1;
  // Model names carry their quote characters, so the wanted name is quoted to match them whole and
  // for SplitQuoted.
  const std::string quoted = "\"" + name + "\"";
  const Triphone wanted = SplitQuoted(quoted);
  int best = -1;
  int bestCost = 0;
  for (int i = 0; i < model->modelCount(); ++i) {
    const std::string& offeredName = model->model(i).name;
    if (offeredName == quoted) return i;
    const Triphone offered = SplitQuoted(offeredName);
    const int cost = offered.centre != wanted.centre
                         ? kOtherCentreCost
                         : ContextCost(wanted.left, offered.left, true) +
                               ContextCost(wanted.right, offered.right, false);
    // Strictly lower, so the first model of the lowest cost stays: for b-ih+g among m-ih+k (21 +
    // 11) and p-ih+k (11 + 11), p-ih+k wins. bestCost is only read once best is set.
    if (best < 0 || cost < bestCost) {
      best = i;
      bestCost = cost;
    }
  }
  return best;
}

const char* AddEvalTemplate(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& engine = Engine();
  std::vector<PronunciationEntry>& entries = engine.pronunciations;
  const std::vector<PronEntry>& texts = Variant().dictionary;
  ExerciseItem item;
  item.text = text;
  item.words = SplitWords(NormalizeTemplateText(text));
  for (const std::string& word : item.words) {
    bool spelled = false;
    bool voiced = false;  // some pronunciation of the word has phones, so its path has a way
    // Every entry of the word is visited, so all its pronunciations get models; the loop stops at
    // the shorter of the two parallel vectors.
    for (size_t k = 0; k < entries.size() && k < texts.size(); ++k) {
      if (entries[k].headword != word) continue;
      spelled = true;
      // An entry filled by an earlier template is reused without decoding again.
      if (!entries[k].modelIndices.empty()) {
        voiced = true;
        continue;
      }
      // Contexts stay within the word. An entry gets its models whole or not at all, so that a
      // failed template leaves no half-filled entry for the next one.
      const std::vector<std::string> phones = DecodePronunciation(texts[k].pronunciation);
      std::vector<int> models;
      for (size_t p = 0; p < phones.size(); ++p) {
        std::string inContext = phones[p];
        // For ri:d, the phones r, iy, d give r+iy, r-iy+d and iy-d; a single phone is looked up by
        // its bare name.
        if (p > 0) inContext = phones[p - 1] + "-" + inContext;
        if (p + 1 < phones.size()) inContext += "+" + phones[p + 1];
        const int m = ModelIndexForTriphone(inContext);
        // The first phone without a model fails the whole template, e.g. "she sh+iy"; entries
        // filled before it keep their models.
        if (m < 0) return Fail(word + " " + inContext);
        models.push_back(m);
      }
      // An entry whose token decodes to no phone stays empty and does not make the word voiced; it
      // is decoded again next time.
      voiced = voiced || !models.empty();
      entries[k].modelIndices = std::move(models);
    }
    // Fails on a word that no headword spells, or whose entries all decode to nothing.
    if (!spelled || !voiced) return Fail(word);
  }
  // Reached only when every word passed, so a failed template adds no item and leaves template
  // mode as it was.
  item.wordCount = static_cast<int>(item.words.size());
  engine.items.push_back(std::move(item));
  Variant().templateMode = true;
  return nullptr;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
