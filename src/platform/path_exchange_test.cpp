/*
 * Checks a real folder exchange, including nested contents, and checks that a failed exchange
 * leaves both names as they were.
 */
#include "platform/path_exchange.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Reads the whole file as bytes; a missing file reads as empty.
std::string ExchangedFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PathExchangeTest, SwapsTwoFoldersOrChangesNothing) {
  testsupport::TempDir dir;
  dir.write("a/x.txt", "in a");
  dir.write("b/y/x.txt", "in b");
  // Folder b holds y/x.txt, so after the exchange a must hold that tree and b must hold the plain
  // x.txt.
  ASSERT_EQ(ExchangePaths(dir.file("a"), dir.file("b")), 0);
  EXPECT_EQ(ExchangedFileText(dir.file("a/y/x.txt")), "in b");
  EXPECT_EQ(ExchangedFileText(dir.file("b/x.txt")), "in a");
  EXPECT_FALSE(std::filesystem::exists(dir.file("a/x.txt")));

  // With one name missing, the call answers ENOENT and neither name changes.
  EXPECT_EQ(ExchangePaths(dir.file("a"), dir.file("missing")), ENOENT);
  EXPECT_EQ(ExchangedFileText(dir.file("a/y/x.txt")), "in b");
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace
}  // namespace platform
