/*
 * Tests PrepareEvaluatorFolder and GetEvaluatorFolder on real folders made by TempDir: which
 * entries of "gorvane" survive the clean-up, when the answer is true, and that a missing folder is
 * created and remembered.
 */
#include "core/evaluator_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;

TEST(EvaluatorFolderTest, KeepsTheThreeFilesByTheirExactNamesAndDeletesTheRest) {
  struct Case {
    const char* name;
    bool kept;
  };
  // Only the three exact names are kept; near misses in letter case or with an extra suffix are
  // deleted like any other file.
  const std::vector<Case> files = {
      {"blank.wav", true},    {"Gorvane.exe", true}, {"Quendle.dll", true},
      {"Blank.wav", false},   {"BLANK.WAV", false},  {"gorvane.exe", false},
      {"quendle.DLL", false}, {"result.xml", false}, {"blank.wav.tmp", false},
  };
  TempDir program;
  for (const Case& c : files) program.write(std::string("gorvane/") + c.name, "x");
  program.write("gorvane/work/blank.wav", "x");
  // A subfolder goes whole, even one that holds a kept name or is named after one.
  program.write("gorvane/Quendle.dll.d/Quendle.dll", "x");
  // A link to a folder outside is removed, never followed.
  TempDir outside;
  outside.write("keep.txt", "x");
  ASSERT_EQ(::symlink(outside.path().c_str(), program.file("gorvane/linked").c_str()), 0);

  EXPECT_TRUE(PrepareEvaluatorFolder(program.path()));
  for (const Case& c : files) {
    EXPECT_EQ(PathExists(program.file(std::string("gorvane/") + c.name)), c.kept) << c.name;
  }
  EXPECT_FALSE(PathExists(program.file("gorvane/work")));
  EXPECT_FALSE(PathExists(program.file("gorvane/Quendle.dll.d")));
  EXPECT_FALSE(PathExists(program.file("gorvane/linked")));
  EXPECT_TRUE(PathExists(outside.file("keep.txt")));
  EXPECT_EQ(GetEvaluatorFolder(), program.file("gorvane"));
}

TEST(EvaluatorFolderTest, AnswersFalseUnlessAllThreeFilesAreThere) {
  TempDir program;
  program.write("gorvane/blank.wav", "x");
  program.write("gorvane/Gorvane.exe", "x");
  // A folder under a kept name is not the file.
  program.write("gorvane/Quendle.dll/inner", "x");
  // Two of the three files are there, and a folder stands under the third name: the answer is
  // false, and that folder is deleted while the real files stay.
  EXPECT_FALSE(PrepareEvaluatorFolder(program.path()));
  EXPECT_TRUE(PathExists(program.file("gorvane/blank.wav")));
  EXPECT_FALSE(PathExists(program.file("gorvane/Quendle.dll")));
}

TEST(EvaluatorFolderTest, AMissingFolderIsCreatedAndRemembered) {
  TempDir program;
  // False because the new, empty folder holds none of the three files; the folder is still made
  // and remembered.
  EXPECT_FALSE(PrepareEvaluatorFolder(program.path()));
  EXPECT_TRUE(IsDirectory(program.file("gorvane")));
  EXPECT_EQ(GetEvaluatorFolder(), program.file("gorvane"));
}

}  // namespace
}  // namespace core
