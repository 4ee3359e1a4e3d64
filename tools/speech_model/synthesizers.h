#pragma once
// The synthesisers that speak the model's speech, each giving per sentence its samples and phone
// segments with their words: espeak-ng through its library (phoneme events), Festival and flite
// as child programs run by argument vector (their segment lists). Their phone names become the
// model's phones through a phone map. One caller at a time: espeak-ng keeps global state.
#include <cstdint>
#include <string>
#include <vector>

#include "speech_model_files.h"

namespace speech_model {

// One sentence as its synthesiser spoke it: segments in samples at rate, from the first sample.
struct SpokenSentence {
  int rate = 0;
  std::vector<int16_t> samples;
  std::vector<Segment> segments;
};

// The phones of the segments, one group of phones per named time span, split evenly: a span
// given two phones (a syllabic l, an r-coloured vowel) gives the first phone its first half.
// Within a word, two neighbouring equal phones become one ("eh r" of an r-coloured vowel before
// an r), and so do er and an r after it. A span without a word that is no pause, and a glide
// (kGlidePhone), were spoken as part of the span before and lengthen it (Festival's r after
// "er", espeak-ng's ";" between two vowels). Pauses become sil with word −1, neighbouring pauses
// one segment.
struct NamedSpan {
  std::string name;
  int start = 0;
  int end = 0;
  int word = -1;
};
// False with *error naming a name that map lacks.
bool MapSpans(const std::vector<NamedSpan>& spans, const PhoneMap& map,
              std::vector<Segment>* segments, std::string* error);

// espeak-ng's phoneme event: mnemonic, its sample and the text position (1-based) of its word.
struct PhonemeEvent {
  std::string mnemonic;
  int sample = 0;
  int textPosition = 0;
};
// The spans of a sentence's events, each running to the next event, the last to the end of the
// speech. An event without time of its own (espeak-ng speaks the dark l of "film" or "twelve"
// inside the vowel before it) shares the time of the event before.
std::vector<NamedSpan> EventSpans(const std::vector<PhonemeEvent>& events, int samples,
                                  const std::vector<SentenceWord>& words);

// espeak-ng, synchronous with phoneme events. start() once before speak().
class EspeakNg {
 public:
  // False when espeak-ng does not start.
  bool start();
  // False with *error when the voice does not exist or a mnemonic is not in map.
  bool speak(const std::string& voice, const std::string& sentence, const PhoneMap& map,
             SpokenSentence* spoken, std::string* error);
  ~EspeakNg();

 private:
  int rate_ = 0;
  std::string voice_;
};

// Festival's output for one sentence: the ids of the sentence's tokens in order, then per
// segment its name, end in seconds and the id of its word's token ("0" for none).
// Lines "token <id>", "seg <name> <end> <token id>".
bool FestivalSpans(const std::vector<std::string>& lines, const std::string& sentence, int rate,
                   std::vector<NamedSpan>* spans, std::string* error);
// Speaks the sentences with one run of festival. The WAVs are made in folder, which is removed
// afterwards. 16 kHz voices only.
bool SpeakWithFestival(const Voice& voice, const std::vector<std::string>& sentences,
                       const PhoneMap& map, const std::string& folder,
                       std::vector<SpokenSentence>* spoken, std::string* error);

// flite's line of a sentence's frames ("-pr mcep"): per 5 ms frame the model state "<phone>_<n>".
// Each phone with its frame count, in order; a phone whose state number falls back starts
// again. False when a field is malformed or there is none.
bool ParseFliteFrames(const std::string& line, std::vector<std::pair<std::string, int>>* phones);
// The word of each spoken phone: the phones aligned, by least edit cost, with the words' own
// pronunciations in order (a vowel for a vowel or a consonant for a consonant costs 1, another
// substitution, an insertion or a deletion 2). A phone with no counterpart belongs to the word
// of the phone before it (the first to the first word). −1 for all when there are no words.
std::vector<int> AssignWords(const std::vector<std::string>& phones,
                             const std::vector<std::vector<std::string>>& pronunciations);
// Speaks the sentences with one run of flite, cut into sentences by their frames; the words'
// own pronunciations come from one more run over every word spoken alone. The WAVs are made in
// folder, which is removed afterwards. 16 kHz voices only.
bool SpeakWithFlite(const Voice& voice, const std::vector<std::string>& sentences,
                    const PhoneMap& map, const std::string& folder,
                    std::vector<SpokenSentence>* spoken, std::string* error);

}  // namespace speech_model
