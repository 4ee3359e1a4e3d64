/*
 * Checks that NewUuidText gives well-formed version-4 texts that do not repeat, and that the
 * version-4 check refuses malformed ones.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

// A version-4 text: xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx.
bool IsVersionFourText(const std::string& uuid) {
  return IsUuidText(uuid) && uuid[14] == '4' &&
         std::string("89ab").find(uuid[19]) != std::string::npos;
}

TEST(UuidTest, VersionFourLowerCaseAndFresh) {
  // Each wrong text breaks one rule: it is empty, has no hyphens, has version 3, has variant digit
  // 7, is upper case, has a non-hexadecimal digit, or has an underscore for a hyphen.
  for (const char* wrong :
       {"", "0123456789abcdef0123456789abcdef0123", "01234567-89ab-3def-8123-456789abcdef",
        "01234567-89ab-4def-7123-456789abcdef", "01234567-89AB-4def-8123-456789abcdef",
        "01234567-89ab-4def-8123-456789abcdeg", "01234567_89ab-4def-8123-456789abcdef"}) {
    EXPECT_FALSE(IsVersionFourText(wrong)) << wrong;
  }
  std::set<std::string> seen;
  // A thousand draws with no repeat; a collision among 122 random bits is so unlikely that a
  // repeat points at a broken random source.
  for (int i = 0; i < 1000; ++i) {
    const std::string uuid = NewUuidText();
    ASSERT_TRUE(IsVersionFourText(uuid)) << uuid;
    ASSERT_TRUE(seen.insert(uuid).second) << "repeated " << uuid;
  }
}

}  // namespace
}  // namespace platform
