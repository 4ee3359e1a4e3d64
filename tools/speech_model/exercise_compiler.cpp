// Compiles sentences into an exercise file for a model: per item its words and their phones
// from the lexicon, as the path sil, word phones, sp, …, sp, sil (plain) or as pronunciation
// entries (--tagged).
//   exercise_compiler [--tagged] <items.txt> <lexicon.txt> <model> <exercise-out>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/engine/acoustic_model.h"
#include "speech/engine/exercise_file_writer.h"
#include "speech_model_files.h"

namespace {

namespace engine = ::SPEECH_ENGINE_NAMESPACE;

}  // namespace

// Usage errors exit with 2 and failures reading, looking up or writing exit with 1, so a script
// can tell a wrong call from bad input.
int main(int argc, char** argv) {
  // The flag counts only as the first of exactly five arguments; any other six-argument call falls
  // through to the usage message.
  const bool tagged = argc == 6 && std::string(argv[1]) == "--tagged";
  if (argc != 5 && !tagged) {
    std::fprintf(stderr,
                 "usage: exercise_compiler [--tagged] <items.txt> <lexicon.txt> <model> <out>\n");
    return 2;
  }
  // Skipping the program name, and the flag when present, gives args[0..3] as items, lexicon,
  // model and output in both call forms.
  char** args = argv + (tagged ? 2 : 1);
  std::vector<std::string> lines;
  std::map<std::string, std::vector<std::string>> lexicon;
  engine::AcousticModel model;
  if (!speech_model::ReadLines(args[0], &lines)) {
    std::fprintf(stderr, "exercise_compiler: cannot read %s\n", args[0]);
    return 1;
  }
  if (!speech_model::ReadLexicon(args[1], &lexicon)) {
    std::fprintf(stderr, "exercise_compiler: cannot read %s\n", args[1]);
    return 1;
  }
  // The model must carry names, because phones are matched to models through the centre phone of
  // each model's name.
  if (!model.load(args[2]) || !model.named()) {
    std::fprintf(stderr, "exercise_compiler: %s is no model with names\n", args[2]);
    return 1;
  }
  std::map<std::string, int> modelIndex;
  // When two models share a centre phone, the later index overwrites the earlier one in the map.
  for (int m = 0; m < model.modelCount(); ++m) {
    modelIndex[engine::AcousticModel::centrePhone(model.model(m).name)] = m;
  }

  engine::ExerciseFileWriter writer;
  std::set<std::string> headwords;
  for (const std::string& line : lines) {
    engine::ExerciseItem item;
    item.text = line;
    // Each item's path opens with the silence model; after every word comes a short pause, and a
    // final silence closes it.
    item.modelIndices.push_back(model.silenceModel());
    for (const speech_model::SentenceWord& w : speech_model::SplitSentence(line)) {
      const auto entry = lexicon.find(w.key);
      if (entry == lexicon.end()) {
        // One unknown word stops the whole run before anything is written.
        std::fprintf(stderr, "exercise_compiler: the lexicon has no word \"%s\"\n", w.key.c_str());
        return 1;
      }
      engine::PronunciationEntry pronunciation;
      // The headword is the word as written in the line, cut out by its offsets, while the lexicon
      // is searched by its key.
      pronunciation.headword = line.substr(w.begin, w.end - w.begin);
      for (const std::string& phone : entry->second) {
        const auto m = modelIndex.find(phone);
        if (m == modelIndex.end()) {
          std::fprintf(stderr, "exercise_compiler: the model has no phone \"%s\" (word \"%s\")\n",
                       phone.c_str(), w.key.c_str());
          return 1;
        }
        pronunciation.modelIndices.push_back(m->second);
      }
      item.words.push_back(pronunciation.headword);
      item.wordValues.push_back(0);
      item.modelIndices.insert(item.modelIndices.end(), pronunciation.modelIndices.begin(),
                               pronunciation.modelIndices.end());
      item.modelIndices.push_back(model.shortPauseModel());
      // insert reports true only the first time, so each distinct headword spelling is added to
      // the writer once across all items.
      if (headwords.insert(pronunciation.headword).second) writer.addPronunciation(pronunciation);
    }
    item.modelIndices.push_back(model.silenceModel());
    item.wordCount = static_cast<int>(item.words.size());
    writer.addItem(item);
  }
  // The file is written only after every item compiled, in the layout the flag chose.
  if (!writer.write(args[3],
                    tagged ? engine::ExerciseLayout::kTagged : engine::ExerciseLayout::kPlain)) {
    std::fprintf(stderr, "exercise_compiler: cannot write %s\n", args[3]);
    return 1;
  }
  return 0;
}
