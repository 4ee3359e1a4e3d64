// Runs pocketsphinx on the WAVs of a truth list, three ways: word alignment by a per-utterance
// grammar and phone alignment by a grammar of the lexicon's phones (one dictionary word per
// phone), both with beams wide enough to keep the grammar's one path, and the free phone loop.
// Writes words.hypseg, phones.hypseg, loop.hypseg and sphinx.stats (per run the CPU seconds of
// its "TOTAL … seconds CPU" line and the peak RSS) into the work folder. pocketsphinx_batch exits 0
// also when it aligns nothing (a WAV it cannot read, a search that ends outside the grammar): a run
// that leaves any utterance without an alignment fails, naming it, unless pocketsphinx says for
// each such utterance that its search ended outside the grammar. That is the reference failing,
// not the input: the run's CPU and memory are left out, <run>_failed_utterances counts those
// utterances, and the other runs go on. Every program gets an argument vector; none goes through a
// shell.
//   sphinx_align <truth.tsv> <lexicon.txt> <pocketsphinx model folder> <work-folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "speech_bench.h"
#include "speech_model_files.h"

namespace {

// Its voice-activity detection drops frames and would shift every time.
const std::vector<std::string> kWholeRecording = {"-adcin",          "yes", "-adchdr", "44",
                                                  "-remove_silence", "no"};

int Fail(const std::string& message) {
  std::fprintf(stderr, "sphinx_align: %s\n", message.c_str());
  return 1;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What pocketsphinx logs when its search ends outside an utterance's grammar.
constexpr char kOutsideGrammar[] = "Final result does not match the grammar";

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

std::string Grammar(const std::vector<std::string>& words) {
  std::string rule;
  for (const std::string& w : words) rule += (rule.empty() ? "" : " ") + w;
  return "#JSGF V1.0;\ngrammar utterance;\npublic <s> = " + rule + ";\n";
}

// Runs a program; false with a message naming it (and its package) when it cannot start or
// fails.
bool Run(const std::vector<std::string>& argv, const std::string& log, const std::string& package,
         speech_bench::ChildRun* run, std::string* error) {
  if (!speech_bench::RunChild(argv, log, run)) {
    *error = "cannot start " + argv[0] + " (Debian package " + package + ")";
    return false;
  }
  if (run->exitCode != 0) {
    *error = argv[0] + " failed with status " + std::to_string(run->exitCode) + "; see " + log;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: sphinx_align <truth.tsv> <lexicon.txt> <model folder> <work-folder>\n");
    return 2;
  }
  const std::string truthPath = argv[1];
  const std::string modelFolder = argv[3];
  const std::string work = argv[4];
  const std::string acoustic = modelFolder + "/en-us";
  std::vector<speech_model::Utterance> utterances;
  if (!speech_model::ReadUtterances(truthPath, &utterances) || utterances.empty()) {
    return Fail("cannot read " + truthPath);
  }
  std::map<std::string, std::vector<std::string>> lexicon;
  if (!speech_model::ReadLexicon(argv[2], &lexicon)) {
    return Fail("cannot read " + std::string(argv[2]));
  }
  std::filesystem::create_directories(work);
  std::string error;
  speech_bench::ChildRun run;

  // The model's phones decide whether our lexicon can be spoken in them at all.
  if (!Run({"pocketsphinx_mdef_convert", "-text", acoustic + "/mdef", work + "/mdef.txt"},
           work + "/mdef.log", "pocketsphinx", &run, &error)) {
    return Fail(error);
  }
  std::string phoneDictionary;
  if (!speech_bench::SphinxPhoneDictionary(lexicon,
                                           speech_bench::SphinxPhones(ReadText(work + "/mdef.txt")),
                                           &phoneDictionary, &error)) {
    return Fail(error);
  }
  if (!WriteText(work + "/phones.dict", phoneDictionary)) return Fail("cannot write phones.dict");

  // Per utterance a word grammar and a phone grammar; the ids are the WAV paths without ".wav".
  std::string control;
  std::string grammarControl;
  for (size_t n = 0; n < utterances.size(); ++n) {
    const speech_model::Utterance& u = utterances[n];
    const std::string id = u.wav.substr(0, u.wav.size() - 4);
    const std::string name = "u" + std::to_string(n);
    control += id + "\n";
    grammarControl += name + "\n";
    std::vector<std::string> words;
    std::vector<std::string> phones;
    for (const speech_model::SentenceWord& w : speech_model::SplitSentence(u.text)) {
      if (lexicon.count(w.key) == 0) return Fail("the lexicon has no word \"" + w.key + "\"");
      words.push_back(w.key);
      for (const std::string& p : lexicon[w.key]) {
        std::string upper = p;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        phones.push_back(upper);
      }
    }
    for (const auto& [kind, sequence] : {std::pair{"words", words}, std::pair{"phones", phones}}) {
      const std::string base = work + "/" + kind + "/" + name;
      if (!WriteText(base + ".jsgf", Grammar(sequence)) ||
          !Run({"sphinx_jsgf2fsg", "-jsgf", base + ".jsgf", "-fsg", base + ".fsg"}, base + ".log",
               "sphinxbase-utils", &run, &error)) {
        return Fail(error.empty() ? "cannot write " + base + ".jsgf" : error);
      }
    }
  }
  if (!WriteText(work + "/utterances.ctl", control) ||
      !WriteText(work + "/grammars.ctl", grammarControl)) {
    return Fail("cannot write the control files");
  }

  std::vector<std::string> common = {"pocketsphinx_batch", "-ctl", work + "/utterances.ctl",
                                     "-cepdir",
                                     // The WAV paths are relative to the truth file's folder,
                                     // which may be the working folder ("truth.tsv").
                                     std::filesystem::absolute(truthPath).parent_path().string(),
                                     "-cepext", ".wav", "-hmm", acoustic};
  common.insert(common.end(), kWholeRecording.begin(), kWholeRecording.end());
  // A grammar holds one path: beams that prune it leave the search outside the grammar at the
  // last frame, as the default ones do at some junctions of two sentences and 1e-100 still does
  // on the 60 s file.
  const std::vector<std::string> wide = {"-beam",  "1e-200",    "-pbeam", "1e-200",  "-wbeam",
                                         "1e-150", "-maxhmmpf", "-1",     "-maxwpf", "-1"};
  std::map<std::string, std::vector<std::string>> runs = {
      {"words",
       {"-fsgctl", work + "/grammars.ctl", "-fsgdir", work + "/words", "-fsgext", ".fsg", "-dict",
        modelFolder + "/cmudict-en-us.dict"}},
      {"phones",
       {"-fsgctl", work + "/grammars.ctl", "-fsgdir", work + "/phones", "-fsgext", ".fsg", "-dict",
        work + "/phones.dict"}},
      {"loop",
       {"-allphone", modelFolder + "/en-us-phone.lm.bin", "-allphone_ci", "yes", "-lw", "2.0"}},
  };
  for (const char* grammar : {"words", "phones"}) {
    runs[grammar].insert(runs[grammar].end(), wide.begin(), wide.end());
  }
  std::map<std::string, double> stats;
  const std::regex total(R"(TOTAL [0-9.]+ seconds speech, ([0-9.]+) seconds CPU)");
  for (const auto& [name, extra] : runs) {
    std::vector<std::string> args = common;
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-hypseg", work + "/" + name + ".hypseg"});
    const std::string log = work + "/" + name + ".log";
    if (!Run(args, log, "pocketsphinx", &run, &error)) return Fail(error);
    std::smatch match;
    const std::string text = ReadText(log);
    if (!std::regex_search(text, match, total)) return Fail("no TOTAL CPU line in " + log);
    std::map<std::string, std::vector<speech_bench::Span>> entries;
    const std::string hypseg = work + "/" + name + ".hypseg";
    if (!speech_bench::ReadHypseg(hypseg, &entries)) return Fail("cannot read " + hypseg);
    std::vector<std::string> unaligned;
    for (const speech_model::Utterance& u : utterances) {
      const auto found = entries.find(u.wav.substr(0, u.wav.size() - 4));
      if (found == entries.end() || found->second.empty()) unaligned.push_back(u.wav);
    }
    if (!unaligned.empty() && name != "loop" &&
        Occurrences(text, kOutsideGrammar) >= unaligned.size()) {
      std::fprintf(stderr,
                   "sphinx_align: the %s run ended outside its grammar in %zu of %zu "
                   "utterance(s), %s the first (\"%s\"); reported as failed by the reference\n",
                   name.c_str(), unaligned.size(), utterances.size(), unaligned[0].c_str(),
                   kOutsideGrammar);
      stats[name + "_failed_utterances"] = static_cast<double>(unaligned.size());
      continue;
    }
    if (!unaligned.empty()) {
      return Fail("the " + name + " run aligned no speech in " + std::to_string(unaligned.size()) +
                  " of " + std::to_string(utterances.size()) + " utterance(s), " + unaligned[0] +
                  " the first; see " + log);
    }
    stats[name + "_cpu_s"] = std::stod(match[1]);
    stats[name + "_rss_bytes"] = run.peakRssBytes;
  }
  if (!speech_bench::WriteStats(work + "/sphinx.stats", stats)) {
    return Fail("cannot write sphinx.stats");
  }
  std::string cpu;
  for (const char* name : {"words", "phones", "loop"}) {
    const auto found = stats.find(name + std::string("_cpu_s"));
    char seconds[32] = "failed";
    if (found != stats.end()) std::snprintf(seconds, sizeof seconds, "%.2f s", found->second);
    cpu += std::string(cpu.empty() ? "" : ", ") + name + " " + seconds;
  }
  std::printf("sphinx_align: %zu utterance(s); CPU %s\n", utterances.size(), cpu.c_str());
  return 0;
}
