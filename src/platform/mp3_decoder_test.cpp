/*
 * Tests DecodeMp3ToWav on MP3 files that LAME encodes into a temporary folder. A decoding that
 * succeeds must keep the MP3's rate and channel count in a 16-bit WAV, clear the status, and
 * report progress ending at the WAV's frame count. Each failure, whether bad input, missing input,
 * unwritable output or a stop from the callback, must answer -1 with a reason and leave no WAV. A
 * reason longer than the status buffer must be cut off and still end in a zero.
 */
#include "platform/mp3_decoder.h"

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Encodes `seconds` of a 440 Hz tone into an MP3 file with LAME.
void WriteMp3(const std::string& path, int rate, int channels, double seconds) {
  // Input and output rates are the same, so LAME does not resample, and the decoder should find
  // exactly the rate the test asks for.
  lame_global_flags* lame = lame_init();
  ASSERT_NE(lame, nullptr);
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 64);
  ASSERT_GE(lame_init_params(lame), 0);

  const int frames = static_cast<int>(rate * seconds);
  // Both channel arrays hold the same tone, so one buffer layout serves both mono and stereo.
  std::vector<short> left(frames), right(frames);
  for (int i = 0; i < frames; ++i) {
    // An amplitude of 8000 stays well inside the short range, so no sample clips.
    left[i] = right[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
  }
  // LAME's worst-case output size is 1.25 times the samples plus 7200 bytes. For example, 3 s at
  // 16000 Hz is 48000 frames, which gives 67200 bytes.
  std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * frames + 7200));
  int bytes = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(),
                                 static_cast<int>(mp3.size()));
  ASSERT_GE(bytes, 0);
  // The flush writes LAME's last buffered frames right after the bytes already encoded.
  int tail = lame_encode_flush(lame, mp3.data() + bytes, static_cast<int>(mp3.size()) - bytes);
  ASSERT_GE(tail, 0);
  lame_close(lame);

  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(mp3.data(), 1, static_cast<size_t>(bytes + tail), f);
  std::fclose(f);
}

TEST(Mp3DecoderTest, DecodesToA16BitWavAtTheFilesRateAndChannels) {
  struct Case {
    int rate;
    int channels;
  };
  // Covers stereo at 44100 Hz, mono at 16000 Hz and stereo at 22050 Hz, so rate and channel count
  // vary independently.
  for (const Case& c : std::vector<Case>{{44100, 2}, {16000, 1}, {22050, 2}}) {
    testsupport::TempDir dir;
    const std::string mp3 = dir.file("in.mp3");
    const std::string wav = dir.file("out.wav");
    WriteMp3(mp3, c.rate, c.channels, 1.0);

    // The status starts as "junk", so the check below shows that a successful decode empties it.
    char status[kMp3StatusSize] = "junk";
    int64_t lastDone = -1;
    int calls = 0;
    EXPECT_EQ(DecodeMp3ToWav(mp3, wav, status, sizeof status,
                             [&](int64_t done, int64_t) {
                               ++calls;
                               lastDone = done;
                               return true;
                             }),
              0)
        << status;
    EXPECT_STREQ(status, "");

    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << c.rate;
    sf_close(f);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    // The encoder adds its delay and padding, less than a few MPEG frames.
    EXPECT_NEAR(static_cast<double>(info.frames), c.rate, 4 * 1152.0) << c.rate;
    EXPECT_GE(calls, 1);
    // Decode calls progress once more after closing the WAV, so the last count seen must equal the
    // frames in the file.
    EXPECT_EQ(lastDone, info.frames);
  }
}

TEST(Mp3DecoderTest, FailuresAnswerMinusOneWithAReasonAndNoWav) {
  testsupport::TempDir dir;
  const std::string good = dir.file("good.mp3");
  WriteMp3(good, 16000, 1, 3.0);
  std::string bytes(4096, '\0');
  // The text is 28 characters long, so i % 28 cycles through them and never reaches the string's
  // terminating zero.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = "not an mp3 file, just text. "[i % 28];

  struct Case {
    const char* what;
    std::string mp3;
    std::string wav;
    bool stop;
  };
  // The stop case fails even with a short decoding, because the final progress call after the WAV
  // is closed also answers false. The WAV written up to then must then be removed.
  const std::vector<Case> cases = {
      {"text", dir.write("text.mp3", bytes), dir.file("a.wav"), false},
      {"empty", dir.write("empty.mp3", ""), dir.file("b.wav"), false},
      {"missing", dir.file("none.mp3"), dir.file("c.wav"), false},
      {"unwritable output", good, dir.file("no/such/folder/d.wav"), false},
      {"stopped by the callback", good, dir.file("e.wav"), true},
  };
  for (const Case& c : cases) {
    char status[kMp3StatusSize] = "";
    EXPECT_EQ(DecodeMp3ToWav(c.mp3, c.wav, status, sizeof status,
                             [&](int64_t, int64_t) { return !c.stop; }),
              -1)
        << c.what;
    EXPECT_STRNE(status, "") << c.what;
    // The "unwritable output" case never creates its WAV. The other cases either never create one
    // or must remove it.
    EXPECT_FALSE(std::ifstream(c.wav).good()) << c.what;
  }
}

TEST(Mp3DecoderTest, ALongReasonIsCutToTheStatusBuffer) {
  testsupport::TempDir dir;
  // A 400-character name makes the reason far longer than the 16-byte buffer.
  const std::string missing = dir.file(std::string(400, 'm') + ".mp3");
  char status[16];
  // Filling the buffer with 'x' and no zero means the length check below passes only if
  // DecodeMp3ToWav wrote a terminator itself.
  std::fill(std::begin(status), std::end(status), 'x');
  EXPECT_EQ(DecodeMp3ToWav(missing, dir.file("o.wav"), status, sizeof status, nullptr), -1);
  // snprintf keeps 15 characters and the zero.
  EXPECT_EQ(std::string(status).size(), sizeof status - 1);
}

}  // namespace
}  // namespace platform
