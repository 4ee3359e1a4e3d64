// One Part B call of the scoring library's export, as a process of its own, for the Tarnwick
// benchmark:
//   tarnwick_call <wav> <templates, one a line> <dictionary> <model> <cache folder>
// Prints the call's own seconds, its answer and its texts; exits 0 when it answered true.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "scoring/tarnwick.h"
#include "speech_model_files.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: tarnwick_call <wav> <templates> <dictionary> <model> <cache folder>\n");
    return 2;
  }
  std::vector<int16_t> samples;
  std::vector<std::string> templates;
  if (!speech_model::ReadWav(argv[1], &samples) || !speech_model::ReadLines(argv[2], &templates)) {
    std::fprintf(stderr, "tarnwick_call: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  char result[kTarnwickTextBytes] = {};
  char message[kTarnwickTextBytes] = {};
  const auto start = std::chrono::steady_clock::now();
  const bool scored = Tarnwick(tarnwickPartB, samples.data(), static_cast<int>(samples.size()),
                               1.0f, templates, argv[3], argv[4], argv[5], result, message);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("seconds %.3f\nanswer %s\nresult %s\nmessage %s\n", seconds.count(),
              scored ? "true" : "false", result, message);
  return scored ? 0 : 1;
}
