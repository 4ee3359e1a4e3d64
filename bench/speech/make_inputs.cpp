// Makes the speech benchmark's inputs with the synth tool: the held-out sentences in the held-out
// voices (heldout/*.wav, heldout.tsv with the synthesisers' phone and word times), and three long
// files of those utterances in turn, repeated from the first, joined by 0.3 s pauses until they
// reach 10 s, 60 s and 250 s (joined10.*, joined60.*, joined250.*; joined250.item.txt holds the
// one short item the long file is scored against). The same arguments give the same bytes.
//   make_inputs <synth> <tools/speech_model folder> <out-folder> [--smoke]
// --smoke: the first held-out sentence only (one utterance per voice) and no long files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "speech_bench.h"
#include "speech_model_files.h"

namespace {

constexpr char kSeed[] = "49";
// synth pads every utterance with this much noise at both ends.
constexpr int kPaddingSamples = 4800;  // 0.3 s

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_inputs: %s\n", message.c_str());
  return 1;
}

// The utterances in turn, each without its closing padding so that one padding (0.3 s) lies
// between two, until the file reaches seconds; the last keeps its padding.
bool Join(const std::filesystem::path& folder, const std::vector<speech_model::Utterance>& in,
          const std::string& name, double seconds) {
  std::vector<int16_t> samples;
  speech_model::Utterance joined{name + ".wav", "joined", "", {}};
  int words = 0;
  for (size_t k = 0;; ++k) {
    const speech_model::Utterance& u = in[k % in.size()];
    std::vector<int16_t> piece;
    if (!speech_model::ReadWav((folder / u.wav).string(), &piece) ||
        piece.size() <= static_cast<size_t>(kPaddingSamples)) {
      return false;
    }
    const bool last = samples.size() + piece.size() >= seconds * speech_model::kSampleRate;
    const int keep = static_cast<int>(piece.size()) - (last ? 0 : kPaddingSamples);
    const int offset = static_cast<int>(samples.size());
    for (const speech_model::Segment& s : u.segments) {
      const int end = std::min(s.end, keep);
      if (end <= s.start) continue;
      std::vector<speech_model::Segment>& out = joined.segments;
      if (s.phone == speech_model::kSilencePhone && !out.empty() &&
          out.back().phone == speech_model::kSilencePhone) {
        out.back().end = offset + end;
      } else {
        out.push_back({s.phone, offset + s.start, offset + end, s.word >= 0 ? s.word + words : -1});
      }
    }
    samples.insert(samples.end(), piece.begin(), piece.begin() + keep);
    joined.text += (joined.text.empty() ? "" : " ") + u.text;
    words += static_cast<int>(speech_model::SplitSentence(u.text).size());
    if (last) break;
  }
  return speech_model::WriteWav((folder / (name + ".wav")).string(), samples) &&
         speech_model::WriteUtterances((folder / (name + ".tsv")).string(), {joined});
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc == 5 && std::string(argv[4]) == "--smoke";
  if (argc != 4 && !smoke) {
    std::fprintf(stderr,
                 "usage: make_inputs <synth> <tools/speech_model folder> <out-folder> [--smoke]\n");
    return 2;
  }
  const std::string sources = argv[2];
  const std::filesystem::path out = argv[3];
  std::error_code error;
  std::filesystem::remove_all(out, error);
  std::filesystem::create_directories(out, error);
  std::string sentences = sources + "/heldout.txt";
  if (smoke) {
    std::vector<std::string> lines;
    if (!speech_model::ReadLines(sentences, &lines) || lines.empty()) {
      return Fail("cannot read " + sentences);
    }
    sentences = (out / "smoke.txt").string();
    std::ofstream(sentences) << lines[0] << '\n';
  }
  // synth takes its first list for training speech and insists that it covers every phone: the
  // training corpus in one voice does, and goes again afterwards.
  std::vector<std::string> voices;
  if (!speech_model::ReadLines(sources + "/voices.txt", &voices) || voices.empty()) {
    return Fail("cannot read " + sources + "/voices.txt");
  }
  const std::string coverVoice = (out / "cover-voice.txt").string();
  std::ofstream(coverVoice) << voices[0] << '\n';
  speech_bench::ChildRun run;
  const std::string log = (out / "synth.log").string();
  if (!speech_bench::RunChild({argv[1], sources + "/phone_map.tsv", sources + "/arpabet_map.tsv",
                               out.string(), kSeed, "cover", sources + "/corpus.txt", coverVoice,
                               "heldout", sentences, sources + "/heldout_voices.txt"},
                              log, &run)) {
    return Fail("cannot start " + std::string(argv[1]));
  }
  if (run.exitCode != 0) return Fail("synth failed; see " + log);
  // The lexicon synth writes is of these sentences alone; the model's lexicon is the one to use.
  for (const char* name : {"cover", "cover.tsv", "cover-voice.txt", "lexicon.txt"}) {
    std::filesystem::remove_all(out / name, error);
  }
  if (smoke) return 0;

  std::vector<speech_model::Utterance> utterances;
  if (!speech_model::ReadUtterances((out / "heldout.tsv").string(), &utterances) ||
      utterances.empty()) {
    return Fail("cannot read heldout.tsv");
  }
  if (!Join(out, utterances, "joined10", 10) || !Join(out, utterances, "joined60", 60) ||
      !Join(out, utterances, "joined250", 250)) {
    return Fail("cannot join the utterances");
  }
  std::ofstream((out / "joined250.item.txt").string()) << utterances[0].text << '\n';
  return 0;
}
