/*
 * Deletes a nested tree containing a hidden file, deletes a plain file, expects ENOENT for nothing
 * or for an empty path, and checks that a symbolic link is removed without its target being
 * followed.
 */
#include "platform/silent_delete.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(SilentDeleteTest, DeletesFilesAndWholeFolders) {
  testsupport::TempDir dir;
  dir.write("tree/a/b/c.txt", "c");
  // A dot file must go along with the rest of the tree.
  dir.write("tree/.hidden", "h");
  const std::string file = dir.write("file.txt", "f");
  EXPECT_EQ(DeleteSilently(dir.file("tree")), 0);
  EXPECT_EQ(DeleteSilently(file), 0);
  EXPECT_FALSE(fs::exists(dir.file("tree")));
  EXPECT_FALSE(fs::exists(file));
}

TEST(SilentDeleteTest, NothingThereIsAFailure) {
  testsupport::TempDir dir;
  EXPECT_EQ(DeleteSilently(dir.file("missing")), ENOENT);
  // An empty path counts as nothing there rather than as some other error.
  EXPECT_EQ(DeleteSilently(""), ENOENT);
}

TEST(SilentDeleteTest, ALinkIsRemovedWithoutTouchingItsTarget) {
  testsupport::TempDir dir;
  dir.write("target/keep.txt", "k");
  // The trailing slash must not make the call follow the link into its target; the link is
  // recreated on each round because the previous round removed it.
  for (const char* name : {"link", "link/"}) {
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(DeleteSilently(dir.file(name)), 0) << name;
    EXPECT_FALSE(fs::is_symlink(dir.file("link"))) << name;
    // The target's content must survive the link's removal.
    EXPECT_TRUE(fs::exists(dir.file("target/keep.txt"))) << name;
  }
}

}  // namespace
}  // namespace platform
