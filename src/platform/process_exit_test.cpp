/*
 * Death tests: a child process registers an atexit handler that prints, then terminates, and the
 * test checks the exit code and that nothing was printed.
 */
#include "platform/process_exit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

void AnnounceExit() { std::fputs("exit handlers ran\n", stderr); }

void EndWith(int code) {
  std::atexit(AnnounceExit);
  platform::TerminateCurrentProcess(code);
}

TEST(ProcessExit, EndsAtOnceWithTheCodeAndNoExitHandlers) {
  // The threadsafe style re-runs the test binary for each death test instead of forking the
  // running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWith(0), testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("ran")));
  EXPECT_EXIT(EndWith(3), testing::ExitedWithCode(3), testing::Not(testing::HasSubstr("ran")));
  // The system keeps only the low 8 bits of the exit status, so -1 is seen as 255.
  EXPECT_EXIT(EndWith(-1), testing::ExitedWithCode(255), testing::Not(testing::HasSubstr("ran")));
}

}  // namespace
