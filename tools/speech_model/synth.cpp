// Speaks sentence lists with the voices of espeak-ng, Festival and flite and writes, per list,
// 16 kHz WAVs and their phone segments, then the lexicon of every word spoken: its most frequent
// phone sequence. espeak-ng's phoneme mnemonics become phones through the first phone map,
// Festival's and flite's phone names through the second.
//   synth <phone_map.tsv> <arpabet_map.tsv> <out-dir> <seed> <list> <sentences> <voices>
//   [<list> <sentences> <voices>…]
// The first list is the training speech: each phone must occur in it at least kMinPhoneCount
// times per voice.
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
#include "synthesizers.h"

namespace {

using speech_model::Segment;
using speech_model::Utterance;

constexpr int kMinPhoneCount = 30;
// Padding at each end of every utterance, as samples at kSampleRate (0.3 s at 16 kHz is 4800
// samples). Condition pads the audio and ToOutputRate shifts the segments by the same pad
// computation, so segment times stay on the audio only while the two match.
constexpr double kPaddingSeconds = 0.3;
// Noise keeps silence off the front end's log floor, where its variance would be zero.
constexpr double kNoiseSigma = 3.0;

// The speech at 16 kHz (resampled unless it is), padded at both ends, with seeded noise.
std::vector<int16_t> Condition(const std::vector<int16_t>& in, int rate, uint32_t seed) {
  // libsamplerate converts the int16 samples to floats in [-1, 1). Without resampling, this buffer
  // is the speech itself.
  std::vector<float> output(in.size());
  src_short_to_float_array(in.data(), output.data(), static_cast<int>(in.size()));
  // frames is the number of valid samples in output. Without resampling it is the input length.
  long frames = static_cast<long>(in.size());
  if (rate != speech_model::kSampleRate) {
    std::vector<float> input = std::move(output);
    const double ratio = static_cast<double>(speech_model::kSampleRate) / rate;
    // The output is sized for the ratio plus 16 samples of slack. For example, 22050 input samples
    // at 22050 Hz become ceil(22050 · 16000/22050) + 16 = 16016 floats.
    output.assign(static_cast<size_t>(std::ceil(in.size() * ratio)) + 16, 0.0f);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = output.data();
    data.output_frames = static_cast<long>(output.size());
    data.src_ratio = ratio;
    // A failed conversion returns an empty vector, which main reports as a resampling failure.
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) return {};
    // Only the frames the converter actually produced are used, not the whole buffer allocated
    // above.
    frames = data.output_frames_gen;
  }
  const int pad = static_cast<int>(kPaddingSeconds * speech_model::kSampleRate);
  std::vector<int16_t> out(static_cast<size_t>(frames) + 2 * pad);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, kNoiseSigma);
  for (size_t i = 0; i < out.size(); ++i) {
    // For i < pad the subtraction wraps around as unsigned. The i >= pad test in the condition
    // below keeps such j from indexing output, so the padding holds noise only.
    const size_t j = i - pad;
    const double speech = i >= static_cast<size_t>(pad) && j < static_cast<size_t>(frames)
                              ? output[j] * 32768.0
                              : 0.0;
    // The speech is scaled back to int16 range and Gaussian noise with sigma kNoiseSigma is added
    // before rounding. The generator is seeded per utterance, so the same seed reproduces the same
    // samples.
    const double value = std::lround(speech + noise(random));
    // Clamping keeps loud speech plus noise from wrapping around when it is narrowed to int16.
    out[i] = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
  }
  return out;
}

// Merges neighbouring pauses and adds the padding as silence at both ends.
std::vector<Segment> ToOutputRate(const std::vector<Segment>& in, int rate, int samples) {
  const int pad = static_cast<int>(kPaddingSeconds * speech_model::kSampleRate);
  // at maps a sample index at the source rate onto the padded output. For example, sample 11025 at
  // 22050 Hz becomes 8000 + 4800 = 12800.
  auto at = [&](int sample) {
    return pad + static_cast<int>(
                     std::lround(static_cast<double>(sample) * speech_model::kSampleRate / rate));
  };
  std::vector<Segment> out;
  auto append = [&](Segment s) {
    // Segments of zero or negative length are dropped, including a leading silence when the first
    // segment starts at 0.
    if (s.end <= s.start) return;
    // Consecutive silences are merged into one, so a pause at either end of the speech joins the
    // padding silence.
    if (!out.empty() && s.phone == speech_model::kSilencePhone &&
        out.back().phone == speech_model::kSilencePhone) {
      out.back().end = s.end;
    } else {
      out.push_back(s);
    }
  };
  // The leading silence runs from 0 to the first segment's start. With no segments it runs to the
  // end of the speech. It belongs to no word (-1).
  append({speech_model::kSilencePhone, 0, in.empty() ? at(samples) : at(in.front().start), -1});
  for (const Segment& s : in) append({s.phone, at(s.start), at(s.end), s.word});
  // The trailing silence covers exactly the pad that follows the end of the speech.
  append({speech_model::kSilencePhone, at(samples), at(samples) + pad, -1});
  return out;
}

// Speaks every sentence in voice; Festival and flite in folder, espeak-ng by espeak.
bool Speak(speech_model::EspeakNg* espeak, const speech_model::Voice& voice,
           const std::vector<std::string>& sentences, const speech_model::PhoneMap& espeakMap,
           const speech_model::PhoneMap& arpabetMap, const std::filesystem::path& work,
           std::vector<speech_model::SpokenSentence>* spoken, std::string* error) {
  // Festival and flite return from here directly. espeak-ng falls through and is spoken sentence
  // by sentence below.
  switch (voice.synthesizer) {
    case speech_model::Synthesizer::kFestival:
      return speech_model::SpeakWithFestival(voice, sentences, arpabetMap, work.string(), spoken,
                                             error);
    case speech_model::Synthesizer::kFlite:
      return speech_model::SpeakWithFlite(voice, sentences, arpabetMap, work.string(), spoken,
                                          error);
    case speech_model::Synthesizer::kEspeakNg:
      break;
  }
  // There is one SpokenSentence per sentence. The first sentence that espeak-ng fails on stops the
  // whole voice.
  spoken->assign(sentences.size(), {});
  for (size_t i = 0; i < sentences.size(); ++i) {
    if (!espeak->speak(voice.name, sentences[i], espeakMap, &(*spoken)[i], error)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The minimum is the program name, four fixed arguments and one list triple (8 arguments). Every
  // further list must bring a full triple.
  if (argc < 8 || (argc - 5) % 3 != 0) {
    std::fprintf(stderr,
                 "usage: synth <phone_map.tsv> <arpabet_map.tsv> <out-dir> <seed> <list> "
                 "<sentences> <voices> …\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  speech_model::PhoneMap map;
  speech_model::PhoneMap arpabetMap;
  std::string error;
  if (!speech_model::ReadPhoneMap(argv[1], &map, &error) ||
      !speech_model::ReadPhoneMap(argv[2], &arpabetMap, &error)) {
    std::fprintf(stderr, "synth: %s\n", error.c_str());
    return 1;
  }
  // Every phone the second map can produce must be in the first map's inventory, so the
  // phone-count check below covers all voices. binary_search relies on map.inventory being sorted.
  for (const std::string& phone : arpabetMap.inventory) {
    if (!std::binary_search(map.inventory.begin(), map.inventory.end(), phone)) {
      std::fprintf(stderr, "synth: %s maps to \"%s\", which %s does not give\n", argv[2],
                   phone.c_str(), argv[1]);
      return 1;
    }
  }
  const std::filesystem::path outDir = argv[3];
  const uint32_t seed = static_cast<uint32_t>(std::stoul(argv[4]));
  speech_model::EspeakNg espeak;
  if (!espeak.start()) {
    std::fprintf(stderr, "synth: espeak-ng does not start\n");
    return 1;
  }

  std::vector<std::string> names;
  std::vector<std::vector<Utterance>> lists;
  double seconds = 0;
  // The noise seed advances by each voice's sentence count across all lists, so no two utterances
  // share one. For example, seed 7 with 100 sentences and two voices gives 7–106, then 107–206.
  uint32_t utteranceSeed = seed;
  for (int a = 5; a < argc; a += 3) {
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
    // Festival and flite run as programs of their own: they speak beside espeak-ng, each voice
    // in its own folder, and their speech joins the list in the voices' order.
    std::vector<speech_model::Voice> parsed(voices.size());
    // Each thread writes only its own programs[v] and programErrors[v], so the threads need no
    // lock.
    std::vector<std::vector<speech_model::SpokenSentence>> programs(voices.size());
    std::vector<std::string> programErrors(voices.size());
    std::vector<std::thread> running;
    for (size_t v = 0; v < voices.size(); ++v) {
      if (!speech_model::ParseVoice(voices[v], &parsed[v])) {
        std::fprintf(stderr, "synth: no voice \"%s\"\n", voices[v].c_str());
        return 1;
      }
      // espeak-ng voices are not started here. espeak-ng is spoken on this thread in the loop
      // below, because its callback fills one global buffer.
      if (parsed[v].synthesizer == speech_model::Synthesizer::kEspeakNg) continue;
      // Each program voice gets its own folder, named by its index, so parallel runs never share
      // files.
      const std::filesystem::path folder = outDir / (list + "-voice" + std::to_string(v));
      // The thread drops Speak's return value. Success is read later from programErrors[v] being
      // empty.
      running.emplace_back([&, v, folder] {
        Speak(nullptr, parsed[v], sentences, map, arpabetMap, folder, &programs[v],
              &programErrors[v]);
      });
    }
    // Because of the joinable test, this can be called repeatedly. The first call waits for every
    // program, and later calls do nothing.
    auto joinPrograms = [&running] {
      for (std::thread& t : running) {
        if (t.joinable()) t.join();
      }
    };
    for (size_t v = 0; v < voices.size(); ++v) {
      const std::string& line = voices[v];
      std::vector<speech_model::SpokenSentence> spoken;
      bool spokeAll = true;
      if (parsed[v].synthesizer == speech_model::Synthesizer::kEspeakNg) {
        spokeAll = Speak(&espeak, parsed[v], sentences, map, arpabetMap, {}, &spoken, &error);
      } else {
        // This waits for all external programs, not only voice v, before taking v's speech.
        joinPrograms();
        spoken = std::move(programs[v]);
        error = programErrors[v];
        spokeAll = error.empty();
      }
      if (!spokeAll) {
        // The threads are joined before the early return, so none is destroyed while it still
        // runs.
        joinPrograms();
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return 1;
      }
      // Resampling costs more than speaking: two threads over fixed halves.
      std::vector<std::vector<int16_t>> audio(spoken.size());
      auto condition = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
          audio[i] = Condition(spoken[i].samples, spoken[i].rate,
                               utteranceSeed + static_cast<uint32_t>(i));
        }
      };
      // The second half runs on a new thread while this thread does the first half. The halves
      // write disjoint elements of audio.
      std::thread second(condition, spoken.size() / 2, spoken.size());
      condition(0, spoken.size() / 2);
      second.join();
      utteranceSeed += static_cast<uint32_t>(spoken.size());
      for (size_t i = 0; i < spoken.size(); ++i) {
        if (audio[i].empty()) {
          std::fprintf(stderr, "synth: resampling failed\n");
          return 1;
        }
        char name[32];
        // Files are numbered across all voices of a list. With 100 sentences, the second voice
        // starts at 00100.wav.
        std::snprintf(name, sizeof name, "%05zu.wav", utterances.size());
        const std::string wav = list + "/" + name;
        if (!speech_model::WriteWav((outDir / wav).string(), audio[i])) {
          std::fprintf(stderr, "synth: cannot write %s\n", wav.c_str());
          return 1;
        }
        seconds += static_cast<double>(audio[i].size()) / speech_model::kSampleRate;
        // Segments are converted with the speech's own rate and length, before resampling,
        // matching the timeline Condition produced.
        Utterance u{wav, line, sentences[i],
                    ToOutputRate(spoken[i].segments, spoken[i].rate,
                                 static_cast<int>(spoken[i].samples.size()))};
        // This counts segments, silence included. A phone merged across neighbouring spans counts
        // once.
        for (const Segment& s : u.segments) phoneCounts[s.phone]++;
        utterances.push_back(std::move(u));
      }
    }
    // Only the first list, the training speech, must hold each phone kMinPhoneCount times per
    // voice. For example, three voices need 90 segments of each phone.
    if (a == 5) {
      for (const std::string& phone : map.inventory) {
        // operator[] inserts 0 for a phone never spoken, so a missing phone is reported with count
        // 0.
        if (phoneCounts[phone] < kMinPhoneCount * static_cast<int>(voices.size())) {
          std::fprintf(stderr, "synth: phone %s occurs %d times in %zu voices, below %d a voice\n",
                       phone.c_str(), phoneCounts[phone], voices.size(), kMinPhoneCount);
          return 1;
        }
      }
    }
    // names and lists stay parallel by index and are used together when the TSVs are written.
    names.push_back(list);
    lists.push_back(std::move(utterances));
  }

  // Words that espeak-ng spoke joined to the one before get their own phones back from the
  // pronunciations seen elsewhere, before the training paths and the lexicon use them.
  speech_model::PronunciationCounts alone;
  // This first count covers every list before any word is split, so it records the pronunciations
  // used to split joined words.
  for (const std::vector<Utterance>& utterances : lists) {
    speech_model::CountPronunciations(utterances, &alone);
  }
  int joinedLeft = 0;
  for (std::vector<Utterance>& utterances : lists) {
    // The count of words split in every list is summed for the final report.
    joinedLeft += speech_model::SplitJoinedWords(alone, &utterances);
  }
  // This second count, taken after splitting, is what the lexicon is built from.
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
    // Each word in the lexicon keeps only the pronunciation MostFrequent picks from its counts.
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
