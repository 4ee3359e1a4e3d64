// The recording join and the dubbing publication through the page object's dispatcher: the
// piece list split at ";", the title in the ANSI code page and the five-field text in UTF-8.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "bridge/bridge_fixture.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"

namespace bridge {
namespace {

// Five fields joined by '@'; the stored sendData is expected to be this same text, last field
// included, in UTF-8.
constexpr char16_t kNativeDubbingFields[] = u"a@0f8fad5b-d9cb-469f-a165-70867728950e@c@d@配音";

class NativeDubbingTest : public BridgeFixture {
 protected:
  // One frame of silence in the recording format.
  void writePiece(const std::string& relative) {
    // 16 kHz, two channels, 16-bit PCM: one frame is 2 × 2 = 4 bytes.
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // An empty file is created first to get its path, then libsndfile writes the header and the
    // single frame over it.
    const std::string path = dir_.write(relative, "");
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const short frame[2] = {1, 2};
    sf_writef_short(f, frame, 1);
    sf_close(f);
  }

  // A column of the user's shared dubbing of unit 4; "" when there is none.
  std::string trackColumn(const std::string& column) {
    sql::Table rows(engine_.openUserDatabase().getHandle(), "ovt_filmsharedtrack",
                    sql::kOvtFilmSharedTrack);
    // Only unit 4's row is read; with no row the helper answers an empty string.
    rows.open("unitId == 4");
    const sql::Record* row = rows.getTopRecord();
    return row != nullptr ? row->getValue(column)->asString() : "";
  }
};

TEST_F(NativeDubbingTest, JoinPublishAndUpdate) {
  writePiece("unit_zip_dl/13/4/a.wav");
  writePiece("unit_zip_dl/13/4/b.wav");
  // The empty pieces from the leading, doubled and trailing ';' add no audio: only a.wav and b.wav
  // are joined, from the unit_zip_dl/13/4 folder named by unit type 13 and unit id 4.
  EXPECT_TRUE(call(u"JoinWavFiles", {CefV8Value::CreateInt(4), CefV8Value::CreateInt(13),
                                     CefV8Value::CreateString(u";a.wav;;b.wav;"),
                                     CefV8Value::CreateString(u"j.wav")})
                  .value->GetBoolValue());
  // 44 bytes of WAV header plus two 4-byte frames, one from each piece: 52 bytes.
  EXPECT_EQ(core::GetFileSize64(dir_.file("unit_zip_dl/13/4/j.wav")), 44 + 2 * 4);

  engine_.switchUser(7);
  dir_.write("blank.mp3", "blank");
  EXPECT_TRUE(call(u"PublishDubbingData",
                   {CefV8Value::CreateInt(4), CefV8Value::CreateString(u"我的配音"),
                    CefV8Value::CreateInt(2), CefV8Value::CreateString(kNativeDubbingFields),
                    CefV8Value::CreateDouble(80.25)})
                  .value->GetBoolValue());
  EXPECT_EQ(trackColumn("publicName"), "我的配音");
  EXPECT_EQ(trackColumn("sendData"), "a@0f8fad5b-d9cb-469f-a165-70867728950e@c@d@配音");
  // 80.25 is exact in a float, so the narrowing to float on the way to the engine keeps it and the
  // column reads back as 80.25.
  EXPECT_EQ(trackColumn("fraction"), "80.25");
  // A fresh publication is stored with isPublished 0.
  EXPECT_EQ(trackColumn("isPublished"), "0");

  EXPECT_TRUE(call(u"UpdatePublishDubbingData",
                   {CefV8Value::CreateInt(4), CefV8Value::CreateString(u"新标题"),
                    CefV8Value::CreateInt(3)})
                  .value->GetBoolValue());
  // The update rewrites both the title and the type of unit 4's row.
  EXPECT_EQ(trackColumn("publicName"), "新标题");
  EXPECT_EQ(trackColumn("publicType"), "3");
  // Unit 5 has no shared dubbing, so updating it answers false.
  EXPECT_FALSE(
      call(u"UpdatePublishDubbingData",
           {CefV8Value::CreateInt(5), CefV8Value::CreateString(u"x"), CefV8Value::CreateInt(3)})
          .value->GetBoolValue());
}

}  // namespace
}  // namespace bridge
