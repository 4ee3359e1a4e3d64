// The scoring library's pronunciation dictionary (a file of a unit package) and its answer
// templates (texts of the package), read as the export reads them, with a small named model:
//   dictionary "\n#TEMPLATE#\n" template   the dictionary file, then one template;
//   anything else                          the dictionary file alone, templated by its first line.
// Checks: the dictionary answers its entries, every pronunciation decodes to phones of the phone
// table, and a template either becomes one item of its normalised words whose entries name only
// the model's models, or fails and adds nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "scoring/answer_templates.h"
#include "scoring/variant_engine.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/model_file_writer.h"

namespace {

namespace engine = tarnwick_engine;

constexpr std::string_view kTemplateSeparator = "\n#TEMPLATE#\n";

// A model of a few phones in and out of context, made the engine's once.
struct Model {
  fuzz::ScratchFolder folder;

  Model() {
    engine::ModelFileWriter writer;
    engine::ModelFileWriter::Probabilities p{};
    p[0][1] = p[1][2] = p[2][3] = p[3][4] = 1.0f;
    writer.addTransitionMatrix(p);
    engine::HmmState state;
    state.mixtures.resize(1);
    state.mixtures[0].weight = 1.0f;
    state.mixtures[0].variance.fill(1.0f);
    writer.addState(state);
    for (const char* name :
         {"\"sil\"", "\"sp\"", "\"aa\"", "\"k\"", "\"k-aa+t\"", "\"iy+t\"", "\"s-ih\"", "\"t\""}) {
      writer.addModel(name, {{0, 0, 0}}, 0);
    }
    const std::string path = folder.file("model");
    engine::Engine().model = std::make_unique<engine::AcousticModel>();
    if (!writer.write(path, engine::ModelFileLayout::kNamed) ||
        !engine::Engine().model->load(path)) {
      fuzz::Fail("no model");
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Model fixture;
  const std::string input = fuzz::InputText(data, size);
  const size_t separator = input.find(kTemplateSeparator);
  const std::string dictionary = input.substr(0, separator);
  const std::string text = separator == std::string::npos
                               ? input.substr(0, input.find('\n'))
                               : input.substr(separator + kTemplateSeparator.size());
  engine::EngineState& state = engine::Engine();
  state.items.clear();

  const int entries = engine::LoadPronDictionary(fixture.folder.write("dictionary", dictionary));
  if (entries != static_cast<int>(state.pronunciations.size()) ||
      engine::Variant().dictionary.size() != state.pronunciations.size()) {
    fuzz::Fail("the dictionary answered " + std::to_string(entries) + " entries");
  }
  for (const engine::PronEntry& entry : engine::Variant().dictionary) {
    for (const std::string& phone : engine::DecodePronunciation(entry.pronunciation)) {
      if (engine::PhoneIndex(phone) < 0) fuzz::Fail("phone " + phone + " is not in the table");
    }
  }

  const char* failure = engine::AddEvalTemplate(text);
  if (failure != nullptr) {
    if (!state.items.empty()) fuzz::Fail("a failed template added an item");
    return 0;
  }
  if (state.items.size() != 1 || state.items[0].text != text ||
      state.items[0].wordCount != static_cast<int>(state.items[0].words.size())) {
    fuzz::Fail("the template is not one item of its words");
  }
  for (const engine::PronunciationEntry& entry : state.pronunciations) {
    for (int m : entry.modelIndices) {
      if (m < 0 || m >= state.model->modelCount()) fuzz::Fail("model " + std::to_string(m));
    }
  }
  return 0;
}
