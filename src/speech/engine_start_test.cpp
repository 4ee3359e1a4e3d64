/*
 * Checks StartEvalEngine against a scripted engine. Each case lists the init answers in order,
 * whether the start succeeds, and the exact sequence of recorded calls. Together they pin down the
 * release after every failed try and the wait only between tries.
 */
#include "speech/engine_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "speech/engine_start_test_controls.h"
#include "tests/support/case_name.h"

namespace speech {
namespace {

struct EngineStartCase {
  std::string name;
  std::vector<int> answers;
  bool started;
  std::vector<std::string> calls;
};
void PrintTo(const EngineStartCase& c, std::ostream* os) { *os << c.name; }

class EngineStartTest : public ::testing::TestWithParam<EngineStartCase> {};

TEST_P(EngineStartTest, ReleasesAfterEachFailureAndWaitsBeforeTheNextTry) {
  const EngineStartCase& c = GetParam();
  ScriptedEngineStart engine(c.answers);
  EXPECT_EQ(StartEvalEngine("/p/model", std::chrono::milliseconds(200)), c.started);
  EXPECT_EQ(engine.calls(), c.calls);
}

// NeverStarts scripts a fourth answer of 0 that is never asked for. After the third failed try the
// start releases and gives up without waiting, so the 0 would only show if a fourth try were made.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineStartTest,
    ::testing::Values(EngineStartCase{"FirstTry", {0}, true, {"init /p/model"}},
                      EngineStartCase{"ThirdTry",
                                      {1, 2, 0},
                                      true,
                                      {"init /p/model", "release", "wait 200", "init /p/model",
                                       "release", "wait 200", "init /p/model"}},
                      EngineStartCase{"NeverStarts",
                                      {1, 1, 1, 0},
                                      false,
                                      {"init /p/model", "release", "wait 200", "init /p/model",
                                       "release", "wait 200", "init /p/model", "release"}}),
    testsupport::CaseName<EngineStartCase>);

}  // namespace
}  // namespace speech
