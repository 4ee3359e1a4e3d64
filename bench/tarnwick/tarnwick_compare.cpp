// The Tarnwick benchmark: for the 10 s and the 60 s file of bench/speech's inputs, one Part B call
// of the scoring library with 20 templates (the held-out sentences and their replaced-word
// variants), as tarnwick_call, beside Debian's pocketsphinx_continuous -infile on the same WAV
// file. Both run as processes of their own, loading their models; prints the real-time factor
// (wall seconds ÷ audio seconds) of both, their ratio and our peak RSS, with the goal (not slower
// than pocketsphinx on the 60 s file) met or missed.
//   tarnwick_compare <tarnwick_call> <inputs folder> <tools/speech_model folder> <model folder>
//                    <pocketsphinx model folder> <work folder>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "speech_bench.h"
#include "speech_model_files.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarnwick_compare: %s\n", message.c_str());
  return 1;
}

struct Timed {
  speech_bench::ChildRun run;
  double wallSeconds = 0;
};

// Runs argv with its output in log; false when it cannot start or fails.
bool RunTimed(const std::vector<std::string>& argv, const std::string& log, Timed* timed,
              std::string* error) {
  const auto start = std::chrono::steady_clock::now();
  if (!speech_bench::RunChild(argv, log, &timed->run)) {
    *error = "cannot start " + argv[0];
    return false;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  timed->wallSeconds = wall.count();
  if (timed->run.exitCode != 0) {
    *error =
        argv[0] + " failed with status " + std::to_string(timed->run.exitCode) + "; see " + log;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: tarnwick_compare <tarnwick_call> <inputs folder> <tools/speech_model "
                 "folder> <model folder> <pocketsphinx model folder> <work folder>\n");
    return 2;
  }
  const std::string call = argv[1];
  const std::string inputs = argv[2];
  const std::string sources = argv[3];
  const std::string model = argv[4];
  const std::string sphinx = argv[5];
  const std::string work = argv[6];
  std::error_code ignored;
  std::filesystem::create_directories(work + "/cache", ignored);

  // The 20 templates and a dictionary of their words in the library's notation.
  std::vector<std::string> templates;
  std::vector<std::string> replaced;
  if (!speech_model::ReadLines(sources + "/heldout.txt", &templates) ||
      !speech_model::ReadLines(sources + "/heldout_replaced.txt", &replaced)) {
    return Fail("cannot read the held-out sentences in " + sources);
  }
  templates.insert(templates.end(), replaced.begin(), replaced.end());
  std::map<std::string, std::vector<std::string>> lexicon;
  const std::string templatesPath = work + "/templates.txt";
  const std::string dictionary = work + "/dictionary.txt";
  std::ofstream templatesFile(templatesPath);
  for (const std::string& t : templates) templatesFile << t << '\n';
  templatesFile.close();
  if (!templatesFile || !speech_model::ReadLexicon(model + "/lexicon.txt", &lexicon) ||
      !speech_model::WriteNotationDictionary(dictionary, templates, lexicon)) {
    return Fail("cannot write the templates and their dictionary (from " + model + "/lexicon.txt)");
  }

  std::printf(
      "| file | audio s | ours s | ours RTF | ours peak RSS MiB | pocketsphinx s |"
      " pocketsphinx RTF | ours ÷ pocketsphinx |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  bool goalMet = false;
  for (const char* name : {"joined10", "joined60"}) {
    const std::string wav = inputs + "/" + name + ".wav";
    std::vector<int16_t> samples;
    if (!speech_model::ReadWav(wav, &samples)) return Fail("cannot read " + wav);
    const double audio = static_cast<double>(samples.size()) / speech_model::kSampleRate;

    Timed ours;
    Timed reference;
    std::string error;
    if (!RunTimed({call, wav, templatesPath, dictionary, model + "/qvdhmms.dll", work + "/cache"},
                  work + "/" + name + ".ours.log", &ours, &error) ||
        !RunTimed({"pocketsphinx_continuous", "-infile", wav, "-hmm", sphinx + "/en-us", "-lm",
                   sphinx + "/en-us.lm.bin", "-dict", sphinx + "/cmudict-en-us.dict"},
                  work + "/" + name + ".pocketsphinx.log", &reference, &error)) {
      return Fail(error);
    }
    const double ratio = ours.wallSeconds / reference.wallSeconds;
    std::printf("| %s | %.1f | %.2f | %.3f | %.1f | %.2f | %.3f | %.2f |\n", name, audio,
                ours.wallSeconds, ours.wallSeconds / audio, ours.run.peakRssBytes / 1048576,
                reference.wallSeconds, reference.wallSeconds / audio, ratio);
    if (std::string(name) == "joined60") goalMet = ratio <= 1.0;
  }
  std::printf("goal: not slower than pocketsphinx on the 60 s file: %s\n",
              goalMet ? "met" : "missed");
  return 0;
}
