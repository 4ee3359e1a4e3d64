/*
 * Checks the compiled-in texts, that the two server addresses equal the build settings, and how
 * LoadString cuts a text to the buffer and terminates it. Load wraps each call and checks the
 * terminating zero on every load.
 */
#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Load(uint32_t id, int size = 100) {
  // Filled with '#' first, so the check below shows whether LoadString itself wrote the zero right
  // after the copied units.
  std::u16string buffer(static_cast<size_t>(size), u'#');
  int count = platform::LoadString(id, buffer.data(), size);
  EXPECT_EQ(buffer[static_cast<size_t>(count)], u'\0') << "terminated after " << count;
  return buffer.substr(0, static_cast<size_t>(count));
}

TEST(StringTable, HoldsTheProgramsTexts) {
  EXPECT_EQ(Load(platform::kTitleStringId), u"Orvinta\u6559\u5E08\u7AEF");
  EXPECT_EQ(Load(platform::kVersionStringId), u"v1.1");
  EXPECT_EQ(Load(platform::kWindowClassStringId), u"BREVALLE");
}

TEST(StringTable, ServerAddressesComeFromTheBuildSettings) {
  EXPECT_EQ(Load(platform::kApiServerUrlStringId), u"" BREVALLE_API_BASE_URL);
  EXPECT_EQ(Load(platform::kSecondServerUrlStringId), u"" BREVALLE_SECOND_BASE_URL);
  EXPECT_EQ(Load(platform::kApiServerUrlStringId).back(), u'/');
}

TEST(StringTable, CutsToTheBufferAndAnswersNothingForUnknownIds) {
  // A buffer of 5 units holds 4 units of text and the zero; a buffer of 1 holds only the zero, so
  // the answer is 0.
  EXPECT_EQ(Load(platform::kTitleStringId, 5), u"Orvi");
  EXPECT_EQ(Load(platform::kVersionStringId, 1), u"");
  EXPECT_EQ(Load(999), u"");
  char16_t untouched = u'#';
  EXPECT_EQ(platform::LoadString(platform::kVersionStringId, &untouched, 0), 0);
  EXPECT_EQ(untouched, u'#');
  EXPECT_EQ(platform::LoadString(platform::kVersionStringId, nullptr, 10), 0);
}

}  // namespace
