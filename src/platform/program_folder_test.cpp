/*
 * Compares the real program folder with a canonical resolution of /proc/self/exe, then sets the
 * override and clears it again.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/program_folder_test_controls.h"

namespace {

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramUnlessOverridden) {
  std::string real = platform::ProgramFolder();
  // canonical resolves the link, so the two answers must agree on the program file's real
  // location.
  EXPECT_EQ(real, std::filesystem::canonical("/proc/self/exe").parent_path().string());
  EXPECT_NE(real.back(), '/');
  platform::SetProgramFolderForTesting("/tmp/program");
  EXPECT_EQ(platform::ProgramFolder(), "/tmp/program");
  // An empty text clears the override, so the next call reads the real folder again.
  platform::SetProgramFolderForTesting("");
  EXPECT_EQ(platform::ProgramFolder(), real);
}

}  // namespace
