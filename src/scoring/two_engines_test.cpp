// The program's engine and the scoring library's, in one process: the library, loaded beside a
// started engine of the program, scores with its own copy and leaves the program's state alone.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scoring/tarnwick.h"
#include "scoring/tarnwick_model_fixture.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/exercise_file_writer.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(TwoEngines, ScoringLibraryLeavesTheProgramsEngineAlone) {
  testsupport::TempDir dir;
  const tarnwick_fixture::HeldOut spoken = tarnwick_fixture::ReadHeldOut(1);
  ASSERT_FALSE(spoken.samples.empty()) << "scripts/make-speech-model makes the held-out files";
  const std::string dictionary = dir.file("dictionary.txt");
  ASSERT_TRUE(tarnwick_fixture::WriteDictionary(dictionary, {spoken.text}));

  speech::EvalEngineRelease();
  ASSERT_EQ(speech::EvalEngineInit(tarnwick_fixture::ModelPath(), ""), 0);
  speech::ExerciseItem item;
  item.text = "The program's own item";
  speech::ExerciseFileWriter writer;
  writer.addItem(item);
  ASSERT_TRUE(writer.write(dir.file("exercise"), speech::ExerciseLayout::kPlain));
  ASSERT_EQ(speech::EvalLoadExercise(dir.file("exercise")), 1);

  // RTLD_NOW resolves every symbol at load, so a missing one fails here and not in the first call.
  void* library = ::dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  // The symbol is cast to the header's own declaration, so the call below is checked against
  // Tarnwick's parameters.
  const auto tarnwick = reinterpret_cast<decltype(&Tarnwick)>(::dlsym(library, TARNWICK_SYMBOL));
  ASSERT_NE(tarnwick, nullptr) << ::dlerror();
  // The library starts and releases its own engine in each call, so a second call shows the first
  // left nothing behind.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    // A fresh copy each time, because the export trims and raises the samples in place.
    std::vector<int16_t> samples = spoken.samples;
    // Zero-filled, so a result that is still empty would show that nothing was written.
    char result[kTarnwickTextBytes] = {};
    char message[kTarnwickTextBytes] = {};
    EXPECT_TRUE(tarnwick(tarnwickPartA, samples.data(), static_cast<int>(samples.size()), 1.0f,
                         {spoken.text}, dictionary, tarnwick_fixture::ModelPath(), dir.path(),
                         result, message))
        << message;
    EXPECT_STRNE(result, "");
  }
  // After the library's calls, the program's engine and its one loaded item must answer as they
  // did before the load.
  EXPECT_EQ(speech::EvalEngineInit(tarnwick_fixture::ModelPath(), ""), 2);
  EXPECT_EQ(speech::EvalItemText(0), "The program's own item");
  ::dlclose(library);
  speech::EvalEngineRelease();
}

}  // namespace
