#pragma once
// The trained test model of build/speech-model for the scoring library's tests: its held-out
// recordings and texts, and pronunciation dictionaries for those texts, written from the model's
// lexicon in the dictionary's notation. Any thread; files only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "speech_model_files.h"

namespace tarnwick_fixture {

inline std::string ModelDir() { return BREVALLE_SPEECH_MODEL_DIR; }
inline std::string ModelPath() { return ModelDir() + "/qvdhmms.dll"; }

struct HeldOut {
  std::string text;
  std::vector<int16_t> samples;  // empty when the model's files are missing
};

// Utterance index of heldout.tsv (ten sentences, each by two voices).
inline HeldOut ReadHeldOut(int index) {
  HeldOut out;
  std::vector<speech_model::Utterance> utterances;
  if (!speech_model::ReadUtterances(ModelDir() + "/heldout.tsv", &utterances) ||
      index >= static_cast<int>(utterances.size())) {
    return out;
  }
  out.text = utterances[index].text;
  speech_model::ReadWav(ModelDir() + "/" + utterances[index].wav, &out.samples);
  return out;
}

// Writes the words of texts with their pronunciations from the model's lexicon, in the
// dictionary's notation, to path; false when the lexicon lacks a word or the file cannot be
// written.
inline bool WriteDictionary(const std::string& path, const std::vector<std::string>& texts) {
  std::map<std::string, std::vector<std::string>> lexicon;
  return speech_model::ReadLexicon(ModelDir() + "/lexicon.txt", &lexicon) &&
         speech_model::WriteNotationDictionary(path, texts, lexicon);
}

}  // namespace tarnwick_fixture
