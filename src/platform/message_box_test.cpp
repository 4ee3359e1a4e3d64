/*
 * Tests MessageBox two ways. With a MessageBoxScript in place, each box takes the next scripted
 * answer, and the script records the box's owner, text, caption and type in call order. With no
 * script, the box is logged to standard error and answers IDOK.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/message_box_script.h"

namespace {

using platform::IDCANCEL;
using platform::IDOK;
using platform::MB_ICONINFORMATION;
using platform::MB_OK;
using platform::MB_OKCANCEL;

TEST(MessageBox, AScriptedBoxAnswersCancelAndRecordsTextTitleAndFlags) {
  // The script holds one answer, so the first box gets IDCANCEL and the second shows what a box
  // answers once the script has run out.
  testsupport::MessageBoxScript script({IDCANCEL});
  // Any non-null handle will do; the test only compares the owner the script records.
  auto* owner = reinterpret_cast<platform::HWND>(0x10000);
  EXPECT_EQ(platform::MessageBox(owner, u"\u4F60\u6709\u672A\u5B8C\u6210",
                                 u"\u4FE1\u606F\u786E\u8BA4", MB_OKCANCEL | MB_ICONINFORMATION),
            IDCANCEL);
  EXPECT_EQ(platform::MessageBox(nullptr, u"second", u"t", MB_OK), IDOK) << "script ran out";
  // Both boxes are recorded, including the one shown after the answers ran out.
  std::vector<testsupport::MessageBoxScript::Box> boxes = script.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, u"\u4F60\u6709\u672A\u5B8C\u6210");
  EXPECT_EQ(boxes[0].caption, u"\u4FE1\u606F\u786E\u8BA4");
  EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONINFORMATION);
  EXPECT_EQ(boxes[1].owner, nullptr);
}

TEST(MessageBox, TheHeadlessDefaultLogsToStandardErrorAndAnswersOk) {
  { testsupport::MessageBoxScript script({IDCANCEL}); }  // gone: back to the default
  testing::internal::CaptureStderr();
  int answer = platform::MessageBox(nullptr, u"\u8C03\u8BD5\u72B6\u6001\u5DF2\u5F00\u542F",
                                    u"Orvinta", MB_OK);
  std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  EXPECT_NE(logged.find("Orvinta"), std::string::npos) << logged;
  // LogToStandardError converts the text to UTF-8, so the test looks for UTF-8 bytes, not UTF-16.
  EXPECT_NE(logged.find("\xE8\xB0\x83\xE8\xAF\x95\xE7\x8A\xB6\xE6\x80\x81"), std::string::npos)
      << "as UTF-8: " << logged;
}

}  // namespace
