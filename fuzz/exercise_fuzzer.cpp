// Exercise files of unit packages, loaded as the speech engine loads them: without a model (the
// engine not started) and with a small one. Both layouts scramble their body, which mutations
// would only turn into noise, so the input is the unscrambled body that the target frames:
//   "P" texts "\n#RECORDS#\n" records  a plain file of the two blocks;
//   "T" region                         a tagged file of the region;
//   anything else                      the file's bytes as they are.
// Checks: a load answers its item count (0 on a format error), and the model only removes
// indices.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "speech/engine/acoustic_model.h"
#include "speech/engine/exercise_file.h"
#include "speech/engine/exercise_file_writer.h"
#include "speech/engine/model_file_writer.h"

namespace {

constexpr std::string_view kRecordsSeparator = "\n#RECORDS#\n";

// sil = 0, sp = 1, aa = 2, k = 3.
struct Model {
  fuzz::ScratchFolder folder;
  speech::AcousticModel model;

  Model() {
    speech::ModelFileWriter writer;
    speech::ModelFileWriter::Probabilities p{};
    p[0][1] = p[1][2] = p[2][3] = p[3][4] = 1.0f;
    writer.addTransitionMatrix(p);
    speech::HmmState state;
    state.mixtures.resize(1);
    state.mixtures[0].weight = 1.0f;
    state.mixtures[0].variance.fill(1.0f);
    writer.addState(state);
    for (const char* name : {"\"sil\"", "\"sp\"", "\"aa\"", "\"k\""}) {
      writer.addModel(name, {{0, 0, 0}}, 0);
    }
    const std::string path = folder.file("model");
    if (!writer.write(path, speech::ModelFileLayout::kNamed) || !model.load(path)) {
      fuzz::Fail("no model");
    }
  }
};

std::string FileOf(const std::string& input) {
  if (input.empty()) return input;
  const std::string body = input.substr(1);
  if (input[0] == 'T') return speech::ExerciseFileWriter::frameTagged(body);
  if (input[0] != 'P') return input;
  const size_t separator = body.find(kRecordsSeparator);
  if (separator == std::string::npos) return speech::ExerciseFileWriter::framePlain(body, "");
  return speech::ExerciseFileWriter::framePlain(body.substr(0, separator),
                                                body.substr(separator + kRecordsSeparator.size()));
}

void CheckCount(const speech::LoadedExercise& loaded) {
  if (loaded.result < 0 ||
      (loaded.result > 0 && static_cast<size_t>(loaded.result) != loaded.items.size())) {
    fuzz::Fail("result " + std::to_string(loaded.result) + " for " +
               std::to_string(loaded.items.size()) + " items");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Model fixture;
  const std::string path = fixture.folder.write("exercise", FileOf(fuzz::InputText(data, size)));

  const speech::LoadedExercise bare = speech::LoadExerciseFile(path, nullptr);
  CheckCount(bare);
  const speech::LoadedExercise loaded = speech::LoadExerciseFile(path, &fixture.model);
  CheckCount(loaded);
  if (loaded.result != bare.result || loaded.items.size() != bare.items.size() ||
      loaded.pronunciations.size() != bare.pronunciations.size()) {
    fuzz::Fail("the model changed what was read");
  }
  for (size_t i = 0; i < loaded.pronunciations.size(); ++i) {
    if (loaded.pronunciations[i].modelIndices.size() > bare.pronunciations[i].modelIndices.size()) {
      fuzz::Fail("the model added indices");
    }
  }
  return 0;
}
