// Prints the speech benchmark's one Markdown table and its goals from the files of a run:
// per input the truth <work>/inputs/<input>.tsv, our engine's <work>/results/<input>/ours.align,
// pocketsphinx's <work>/results/<input>/sphinx/ and dd's <work>/results/<input>/dd.stats (the
// last two where they exist).
//   compare <lexicon.txt> <work-folder> <input>...
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "speech_bench.h"
#include "speech_model_files.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: compare <lexicon.txt> <work-folder> <input>...\n");
    return 2;
  }
  std::map<std::string, std::vector<std::string>> lexicon;
  if (!speech_model::ReadLexicon(argv[1], &lexicon)) {
    std::fprintf(stderr, "compare: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string work = argv[2];
  const std::map<std::string, std::string> labels = {{"heldout", "held-out utterances"},
                                                     {"joined60", "60 s file"},
                                                     {"joined250", "250 s file, one short item"}};
  std::vector<speech_bench::InputFigures> inputs;
  for (int a = 3; a < argc; ++a) {
    const std::string name = argv[a];
    const auto label = labels.find(name);
    const std::string results = work + "/results/" + name;
    speech_bench::InputFigures figures;
    std::string error;
    if (!speech_bench::EvaluateInput(label != labels.end() ? label->second : name,
                                     work + "/inputs/" + name + ".tsv", results + "/ours.align",
                                     results + "/sphinx", results + "/dd.stats", lexicon, &figures,
                                     &error)) {
      std::fprintf(stderr, "compare: %s\n", error.c_str());
      return 1;
    }
    // Speed and memory are held against the 60 s file, alignment against the held-out voices.
    figures.speedGoal = figures.memoryGoal = name == "joined60";
    figures.alignmentGoal = name == "heldout";
    inputs.push_back(std::move(figures));
  }
  std::fputs(speech_bench::FormatTable(inputs).c_str(), stdout);
  return 0;
}
