// Speaks sentence lists with espeak-ng voices and writes, per list, 16 kHz WAVs and their phone
// segments from espeak-ng's phoneme events, then the lexicon of every word spoken: its most
// frequent phone sequence.
//   synth <phone_map.tsv> <out-dir> <seed> <list> <sentences> <voices> [<list> <sentences>
//   <voices>…]
// The first list is the training speech: each phone must occur in it at least kMinPhoneCount
// times per voice.
#include <espeak-ng/speak_lib.h>
#include <samplerate.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "speech_model_files.h"

namespace {

using speech_model::Segment;
using speech_model::Utterance;

constexpr int kMinPhoneCount = 30;
constexpr double kPaddingSeconds = 0.3;
// Noise keeps silence off the front end's log floor, where its variance would be zero.
constexpr double kNoiseSigma = 3.0;

struct PhonemeEvent {
  std::string mnemonic;
  int sample = 0;  // at the synthesiser's rate, from the start of the sentence
  int textPosition = 0;
};

// Filled by the synthesis callback for the sentence being spoken.
struct Spoken {
  std::vector<short> samples;
  std::vector<PhonemeEvent> phonemes;
  int wordPosition = 0;  // text position (1-based) of the word being spoken
};
Spoken* g_spoken = nullptr;

int CollectSpeech(short* wav, int count, espeak_EVENT* events) {
  if (wav != nullptr && count > 0)
    g_spoken->samples.insert(g_spoken->samples.end(), wav, wav + count);
  for (espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_WORD) {
      g_spoken->wordPosition = e->text_position;
    } else if (e->type == espeakEVENT_PHONEME) {
      g_spoken->phonemes.push_back(
          {std::string(e->id.string, strnlen(e->id.string, sizeof e->id.string)), e->sample,
           g_spoken->wordPosition});
    }
  }
  return 0;
}

// A spoken sentence before resampling.
struct Raw {
  std::vector<short> samples;
  std::vector<Segment> segments;  // in samples at the synthesiser's rate, before padding
};

std::vector<int16_t> Resample(const std::vector<short>& in, int rate, uint32_t seed) {
  std::vector<float> input(in.size());
  src_short_to_float_array(in.data(), input.data(), static_cast<int>(in.size()));
  const double ratio = static_cast<double>(speech_model::kSampleRate) / rate;
  std::vector<float> output(static_cast<size_t>(std::ceil(in.size() * ratio)) + 16);
  SRC_DATA data{};
  data.data_in = input.data();
  data.input_frames = static_cast<long>(input.size());
  data.data_out = output.data();
  data.output_frames = static_cast<long>(output.size());
  data.src_ratio = ratio;
  if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) return {};
  const int pad = static_cast<int>(kPaddingSeconds * speech_model::kSampleRate);
  std::vector<int16_t> out(static_cast<size_t>(data.output_frames_gen) + 2 * pad);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, kNoiseSigma);
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t j = i - pad;
    const double speech =
        i >= static_cast<size_t>(pad) && j < static_cast<size_t>(data.output_frames_gen)
            ? output[j] * 32768.0
            : 0.0;
    const double value = std::lround(speech + noise(random));
    out[i] = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
  }
  return out;
}

// Phones of each event, the last running to the end of the speech; the word is the sentence
// word holding the event's word position.
bool Segments(const Spoken& spoken, const std::vector<speech_model::SentenceWord>& words,
              const speech_model::PhoneMap& map, std::vector<Segment>* segments) {
  for (size_t i = 0; i < spoken.phonemes.size(); ++i) {
    const PhonemeEvent& e = spoken.phonemes[i];
    const auto mapped = map.phones.find(e.mnemonic);
    if (mapped == map.phones.end()) {
      std::fprintf(stderr, "synth: the phone map has no entry for espeak-ng phoneme \"%s\"\n",
                   e.mnemonic.c_str());
      return false;
    }
    const int end = i + 1 < spoken.phonemes.size() ? spoken.phonemes[i + 1].sample
                                                   : static_cast<int>(spoken.samples.size());
    if (end <= e.sample) continue;
    int word = -1;
    for (size_t w = 0; w < words.size(); ++w) {
      if (e.textPosition - 1 >= words[w].begin && e.textPosition - 1 < words[w].end) {
        word = static_cast<int>(w);
      }
    }
    const std::vector<std::string>& phones = mapped->second;
    const bool pause = phones.size() == 1 && phones[0] == speech_model::kSilencePhone;
    // Two phones of one event share its time, the first taking the first half.
    const int middle = phones.size() == 2 ? (e.sample + end) / 2 : end;
    segments->push_back({phones[0], e.sample, middle, pause ? -1 : word});
    if (phones.size() == 2) segments->push_back({phones[1], middle, end, word});
  }
  return true;
}

// Merges neighbouring pauses and adds the padding as silence at both ends.
std::vector<Segment> ToOutputRate(const std::vector<Segment>& in, int rate, int samples) {
  const int pad = static_cast<int>(kPaddingSeconds * speech_model::kSampleRate);
  auto at = [&](int sample) {
    return pad + static_cast<int>(
                     std::lround(static_cast<double>(sample) * speech_model::kSampleRate / rate));
  };
  std::vector<Segment> out;
  auto append = [&](Segment s) {
    if (s.end <= s.start) return;
    if (!out.empty() && s.phone == speech_model::kSilencePhone &&
        out.back().phone == speech_model::kSilencePhone) {
      out.back().end = s.end;
    } else {
      out.push_back(s);
    }
  };
  append({speech_model::kSilencePhone, 0, in.empty() ? at(samples) : at(in.front().start), -1});
  for (const Segment& s : in) append({s.phone, at(s.start), at(s.end), s.word});
  append({speech_model::kSilencePhone, at(samples), at(samples) + pad, -1});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 4) % 3 != 0) {
    std::fprintf(stderr,
                 "usage: synth <phone_map.tsv> <out-dir> <seed> <list> <sentences> <voices> …\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  speech_model::PhoneMap map;
  std::string error;
  if (!speech_model::ReadPhoneMap(argv[1], &map, &error)) {
    std::fprintf(stderr, "synth: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path outDir = argv[2];
  const uint32_t seed = static_cast<uint32_t>(std::stoul(argv[3]));
  const int rate =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
  if (rate <= 0) {
    std::fprintf(stderr, "synth: espeak-ng does not start\n");
    return 1;
  }
  espeak_SetSynthCallback(CollectSpeech);

  std::vector<std::string> names;
  std::vector<std::vector<Utterance>> lists;
  double seconds = 0;
  uint32_t utteranceSeed = seed;
  for (int a = 4; a < argc; a += 3) {
    const std::string list = argv[a];
    std::vector<std::string> sentences;
    std::vector<std::string> voices;
    if (!speech_model::ReadLines(argv[a + 1], &sentences) ||
        !speech_model::ReadLines(argv[a + 2], &voices) || sentences.empty() || voices.empty()) {
      std::fprintf(stderr, "synth: cannot read %s or %s\n", argv[a + 1], argv[a + 2]);
      return 1;
    }
    std::filesystem::create_directories(outDir / list);
    std::vector<Utterance> utterances;
    std::map<std::string, int> phoneCounts;
    for (const std::string& voice : voices) {
      if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
        std::fprintf(stderr, "synth: espeak-ng has no voice %s\n", voice.c_str());
        return 1;
      }
      std::vector<Raw> raws;
      for (const std::string& sentence : sentences) {
        Spoken spoken;
        g_spoken = &spoken;
        espeak_Synth(sentence.c_str(), sentence.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                     nullptr, nullptr);
        g_spoken = nullptr;
        Raw raw;
        if (!Segments(spoken, speech_model::SplitSentence(sentence), map, &raw.segments)) return 1;
        raw.samples = std::move(spoken.samples);
        raws.push_back(std::move(raw));
      }
      // Resampling costs more than speaking: two threads over fixed halves.
      std::vector<std::vector<int16_t>> audio(raws.size());
      auto resample = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
          audio[i] = Resample(raws[i].samples, rate, utteranceSeed + static_cast<uint32_t>(i));
        }
      };
      std::thread second(resample, raws.size() / 2, raws.size());
      resample(0, raws.size() / 2);
      second.join();
      utteranceSeed += static_cast<uint32_t>(raws.size());
      for (size_t i = 0; i < raws.size(); ++i) {
        if (audio[i].empty()) {
          std::fprintf(stderr, "synth: resampling failed\n");
          return 1;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%05zu.wav", utterances.size());
        const std::string wav = list + "/" + name;
        if (!speech_model::WriteWav((outDir / wav).string(), audio[i])) {
          std::fprintf(stderr, "synth: cannot write %s\n", wav.c_str());
          return 1;
        }
        seconds += static_cast<double>(audio[i].size()) / speech_model::kSampleRate;
        Utterance u{wav, voice, sentences[i],
                    ToOutputRate(raws[i].segments, rate, static_cast<int>(raws[i].samples.size()))};
        for (const Segment& s : u.segments) phoneCounts[s.phone]++;
        utterances.push_back(std::move(u));
      }
    }
    if (a == 4) {
      for (const std::string& phone : map.inventory) {
        if (phoneCounts[phone] < kMinPhoneCount * static_cast<int>(voices.size())) {
          std::fprintf(stderr, "synth: phone %s occurs %d times in %zu voices, below %d a voice\n",
                       phone.c_str(), phoneCounts[phone], voices.size(), kMinPhoneCount);
          return 1;
        }
      }
    }
    names.push_back(list);
    lists.push_back(std::move(utterances));
  }
  espeak_Terminate();

  // Words that espeak-ng spoke joined to the one before get their own phones back from the
  // pronunciations seen elsewhere, before the training paths and the lexicon use them.
  speech_model::PronunciationCounts alone;
  for (const std::vector<Utterance>& utterances : lists) {
    speech_model::CountPronunciations(utterances, &alone);
  }
  int joinedLeft = 0;
  for (std::vector<Utterance>& utterances : lists) {
    joinedLeft += speech_model::SplitJoinedWords(alone, &utterances);
  }
  speech_model::PronunciationCounts pronunciations;
  for (size_t l = 0; l < lists.size(); ++l) {
    speech_model::CountPronunciations(lists[l], &pronunciations);
    if (!speech_model::WriteUtterances((outDir / (names[l] + ".tsv")).string(), lists[l])) {
      std::fprintf(stderr, "synth: cannot write %s.tsv\n", names[l].c_str());
      return 1;
    }
  }
  std::map<std::string, std::vector<std::string>> lexicon;
  for (const auto& [word, counts] : pronunciations) {
    lexicon[word] = speech_model::MostFrequent(counts);
  }
  if (!speech_model::WriteLexicon((outDir / "lexicon.txt").string(), lexicon)) {
    std::fprintf(stderr, "synth: cannot write lexicon.txt\n");
    return 1;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("synth: %.0f s of speech, %zu words, %d spoken joined to the one before, %.1f s\n",
              seconds, lexicon.size(), joinedLeft, wall);
  return 0;
}
