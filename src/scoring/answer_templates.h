#pragma once
// Answer templates of the scoring library: a pronunciation dictionary loaded from a text file and
// expected answer sentences turned into engine items whose words carry acoustic models. Texts are
// bytes in code page 936. Works on the engine's state (variant_engine.h) under EngineMutex(); one
// caller at a time.

#include <string>
#include <vector>

#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

// One row of the phone table: the 45 phones sorted by byte value, each with its vowel flag and
// the classes it has as the left and as the right context of another phone (only their equality
// matters).
struct PhoneInfo {
  const char* name;
  bool vowel;
  int leftClass;
  int rightClass;
};
constexpr int kPhoneCount = 45;
extern const PhoneInfo kPhones[kPhoneCount];

// The phone's number in kPhones, or -1 when it is not there.
int PhoneIndex(const std::string& phone);

// Empties the dictionary, then reads the file at path as a sequence of whitespace-separated
// (blanks, tabs, CR, LF) tokens, word and pronunciation in turn, each pair one entry in file
// order; a last word without a pronunciation is dropped. Tokens are read whole, however long.
// Answers the number of entries; 0 when the file cannot be read.
int LoadPronDictionary(const std::string& path);

// The template text with "," "." ":" "?" "!" '"' "-" and the full-width comma and full stop made
// blanks, the left single quotation mark made an apostrophe, and A to Z lowered (bytes only).
std::string NormalizeTemplateText(const std::string& text);

// The engine's phone names of a pronunciation token: two-character codes before one-character
// codes; characters that are no code (stress marks, a lone "a", digits, the apostrophe) are
// skipped.
std::vector<std::string> DecodePronunciation(const std::string& token);

// The model for a phone in context, "left-centre+right" with either context left out: the model
// of exactly that name, else the first of the lowest cost, where another centre phone costs 10000
// and differing contexts cost by their classes and vowel flags (at most 62). -1 when the engine
// holds no model, or one whose file carried no names.
int ModelIndexForTriphone(const std::string& name);

// Appends one item for the template text: the caller's text, the words of its normalised text,
// and the models of every dictionary entry of those words that has none yet (phones in context
// within the word). Sets template mode. Answers null on success; otherwise the item is not added
// and the answer names what was missing: the word that no entry spells or whose entries all
// decode to no phone, or the word and the phone in context that no model has. The text stays
// valid until the next failure or release.
const char* AddEvalTemplate(const std::string& text);

}  // namespace SPEECH_ENGINE_NAMESPACE
