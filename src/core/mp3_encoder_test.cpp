/*
 * Tests the MP3 encoder end to end. Each test writes an input, either with libsndfile or as raw
 * bytes, and runs Mp3Encoder on it. It then checks the output three ways: through TagLib's audio
 * properties and ID3v2 frames, through a walk of the MPEG frame headers and the LAME tag frame,
 * and through the program's own decoder by the root mean square of each decoded channel.
 * Mp3EncEncode wraps one run and collects the observer's (code, value) events, standard output and
 * message together. LAME's parameter check is interposed below and steered by one global flag,
 * which a test sets only around its own encoding.
 */
#include "core/mp3_encoder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/mp3_decoder.h"
#include "tests/support/job_gate.h"
#include "tests/support/temp_dir.h"

// LAME 3.100 corrects in its setters every value the settings can carry (older versions refused
// an output rate they do not support in lame_init_params), so the refusal is played here: while
// the flag is set, lame_init_params answers -1 without asking LAME.
std::atomic<bool> gMp3EncRefuseParameters{false};

// Defined with C linkage in the test program, this definition takes the place of LAME's for the
// encoder's calls. dlsym with RTLD_NEXT finds the next definition in search order, LAME's own, and
// the static looks it up once, on the first call that is not refused.
extern "C" int lame_init_params(lame_global_flags* flags) {
  if (gMp3EncRefuseParameters) return -1;
  using InitParams = int (*)(lame_global_flags*);
  static const auto real = reinterpret_cast<InitParams>(dlsym(RTLD_NEXT, "lame_init_params"));
  return real(flags);
}

namespace core {
namespace {

// Writes a two-channel 16-bit WAV: a 440 Hz sine of the given peak on each channel (0: silence).
void Mp3EncWriteSineWav(const std::string& path, int rate, double seconds, double leftPeak,
                        double rightPeak) {
  // SF_INFO is zeroed so that every field other than the three set below starts at 0; frames is
  // rate × seconds truncated, e.g. 16000 × 0.5 = 8000, and a peak of 0 multiplies every sample to
  // exact zero.
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT_* inside a helper returns only from the helper: the failure is recorded, but the
  // calling test carries on with whatever file exists.
  ASSERT_NE(f, nullptr);
  const sf_count_t frames = static_cast<sf_count_t>(rate * seconds);
  std::vector<short> samples(2 * static_cast<size_t>(frames));
  for (sf_count_t i = 0; i < frames; ++i) {
    // Sample i lies at time i / rate, so one 440 Hz period spans rate / 440 samples, about 36 at
    // 16000 Hz; interleaving puts left at 2i and right at 2i + 1.
    const double s = std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate);
    samples[2 * i] = static_cast<short>(leftPeak * s);
    samples[2 * i + 1] = static_cast<short>(rightPeak * s);
  }
  ASSERT_EQ(sf_writef_short(f, samples.data(), frames), frames);
  sf_close(f);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string rather than an
// error.
std::string Mp3EncFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG of width × height random RGB pixels, stored uncompressed so that its size follows the
// pixel count.
std::string Mp3EncPng(int width, int height) {
  // Four bytes, most significant first, the order in which PNG stores lengths, sizes and CRCs.
  auto be32 = [](uint32_t v) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
    return out;
  };
  // A chunk is its data length, then type and data, then the CRC-32 of type and data only, the
  // length left out.
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(static_cast<uint32_t>(data.size())) + body +
           be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                            static_cast<uInt>(body.size()))));
  };
  // A fixed seed gives the same pixels on every run, so a failing comparison repeats; random bytes
  // also leave nothing for compression to shrink.
  std::mt19937 random(5);
  std::string raw;
  // Each row is one filter-type byte followed by 3 bytes per pixel, so raw holds height × (1 + 3 ×
  // width) bytes: 200 × 769 = 153800 for 256 × 200.
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < 3 * width; ++x) raw += static_cast<char>(random());
  }
  // compressBound is the most compress2 can write for this input, so the buffer cannot be too
  // small; level 0 stores the data in deflate's stored blocks, adding only a few bytes, and the
  // string is cut to the size actually written.
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 0);
  packed.resize(packedSize);
  const std::string header = be32(static_cast<uint32_t>(width)) +
                             be32(static_cast<uint32_t>(height)) + std::string("\x08\x02\0\0\0", 5);
  // The signature is followed by the header, data and end chunks in that order, the end chunk
  // carrying no data.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

// One MPEG audio frame header of the file, and where the frame lies.
struct Mp3EncFrame {
  // Offset from the start of the file, and length in bytes from this header to the next one, the
  // padding byte included.
  size_t offset = 0;
  size_t length = 0;
  int bitrate = 0;  // kbit/s
  int sampleRate = 0;
  // True when the header's channel-mode field is 1, joint stereo in MPEG audio.
  bool jointStereo = false;
};

// The MP3's layout: the size of its ID3v2 tag and its Layer III frames in order, walked by their
// headers until the bytes stop looking like one.
struct Mp3EncLayout {
  // Zero when the file does not begin with "ID3"; otherwise the whole tag, its 10-byte header
  // included.
  size_t id3v2Size = 0;
  std::vector<Mp3EncFrame> frames;
};

Mp3EncLayout Mp3EncWalk(const std::string& bytes) {
  Mp3EncLayout layout;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  size_t pos = 0;
  if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0) {
    // The size is stored in four bytes of 7 bits each, most significant first, and leaves out the
    // 10-byte header: size bytes 0, 0, 2, 1 give (2 << 7) | 1 = 257, so frames start at 267.
    layout.id3v2Size = 10 + ((byte(6) << 21) | (byte(7) << 14) | (byte(8) << 7) | byte(9));
    pos = layout.id3v2Size;
  }
  static const int kMpeg1Rates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                    112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2Rates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kMpeg1SampleRates[] = {44100, 48000, 32000};
  // The walk stops at the first position without the sync bits or with fewer than 4 bytes left; a
  // final frame that runs past the end is still recorded, which is why the tests compare the last
  // frame's end with the file size.
  while (pos + 4 <= bytes.size() && byte(pos) == 0xFF && (byte(pos + 1) & 0xE0) == 0xE0) {
    const int version = (byte(pos + 1) >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (byte(pos + 1) >> 1) & 3;    // 1 Layer III
    const int bitrateIndex = byte(pos + 2) >> 4;
    const int rateIndex = (byte(pos + 2) >> 2) & 3;
    // A reserved version, a layer other than III, bitrate index 0 or 15 and rate index 3 all end
    // the walk, since the tables below give them no usable length.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
      break;
    }
    Mp3EncFrame frame;
    frame.offset = pos;
    frame.bitrate = version == 3 ? kMpeg1Rates[bitrateIndex] : kMpeg2Rates[bitrateIndex];
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: rate index 2 in an MPEG-2 header
    // gives 32000 / 2 = 16000 Hz.
    frame.sampleRate = kMpeg1SampleRates[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    frame.jointStereo = (byte(pos + 3) >> 6) == 1;
    const size_t padding = (byte(pos + 2) >> 1) & 1;
    // A Layer III frame holds 1152 samples in MPEG-1 and 576 otherwise, so its size is samples / 8
    // × bitrate / rate: 72 × 32000 / 16000 = 144 bytes at 32 kbit/s and 16000 Hz, and 144 × 128000
    // / 44100 = 417, or 418 with padding, at 128 kbit/s and 44100 Hz.
    frame.length = (version == 3 ? 144 : 72) * 1000 * static_cast<size_t>(frame.bitrate) /
                       static_cast<size_t>(frame.sampleRate) +
                   padding;
    layout.frames.push_back(frame);
    pos += frame.length;
  }
  return layout;
}

// What the LAME tag frame tells: "Xing" or "Info" (empty when the frame is none), the quality
// indicator (100 - 10 × VBR quality - quality), the rate control method (1 constant, 2 average,
// 4 variable) and the bitrate byte (the mean for average bitrate, the bitrate for constant
// bitrate, at most 255).
struct Mp3EncLameTag {
  std::string kind;
  // -1 in any numeric field means the frame did not reach that field.
  int quality = -1;
  int method = -1;
  int bitrate = -1;
};

Mp3EncLameTag Mp3EncReadLameTag(const std::string& bytes, const Mp3EncFrame& frame) {
  Mp3EncLameTag tag;
  // Only the given frame's bytes are searched, so a marker in a later audio frame cannot be taken
  // for the tag.
  const std::string data = bytes.substr(frame.offset, frame.length);
  auto be32 = [&](size_t at) {
    int v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
  };
  // The tag follows the frame header and the side information (9 to 32 bytes).
  size_t at = 0;
  // Takes the first marker within the first 37 bytes, trying Xing before Info; a marker found only
  // deeper in the frame leaves at past 36, and the frame counts as carrying no tag.
  for (const char* kind : {"Xing", "Info"}) {
    at = data.find(kind);
    if (at != std::string::npos && at <= 36) break;
  }
  if (at == std::string::npos || at > 36 || at + 8 > data.size()) return tag;
  tag.kind = data.substr(at, 4);
  const int flags = be32(at + 4);
  at += 8;
  if (flags & 1) at += 4;    // frame count
  if (flags & 2) at += 4;    // byte count
  if (flags & 4) at += 100;  // seek table
  // Flag 8 marks the quality indicator, which the LAME extension follows directly; with the flag
  // clear, quality stays -1 and the LAME string is looked for at once.
  if (flags & 8) {
    if (at + 4 > data.size()) return tag;
    tag.quality = be32(at);
    at += 4;
  }
  // 21 bytes are needed to reach the bitrate byte 20 bytes after the LAME string; the method is
  // the low four bits of the byte 9 bytes in.
  if (at + 21 > data.size() || data.compare(at, 4, "LAME") != 0) return tag;
  tag.method = static_cast<unsigned char>(data[at + 9]) & 0x0F;
  tag.bitrate = static_cast<unsigned char>(data[at + 20]);
  return tag;
}

// Decodes the MP3 with the program's decoder; the root mean square of each decoded channel, or
// nothing when decoding fails.
std::vector<double> Mp3EncDecodedRms(const std::string& mp3Path) {
  // The decoded WAV is written beside the MP3, so decoding needs a writable folder.
  const std::string wavPath = mp3Path + ".decoded.wav";
  char status[platform::kMp3StatusSize];
  if (platform::DecodeMp3ToWav(mp3Path, wavPath, status, sizeof status, nullptr) != 0) return {};
  SF_INFO info{};
  SNDFILE* f = sf_open(wavPath.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  // Samples are interleaved, so sample i belongs to channel i % channels; each channel's sum of
  // squares is divided by the frame count, not by the sample count.
  std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(f, samples.data(), info.frames);
  sf_close(f);
  // An empty decoding counts as a failure, so callers see no channels rather than RMS values of
  // zero.
  if (info.frames == 0) return {};
  std::vector<double> rms(static_cast<size_t>(info.channels), 0.0);
  for (size_t i = 0; i < samples.size(); ++i) {
    rms[i % rms.size()] += static_cast<double>(samples[i]) * samples[i];
  }
  for (double& r : rms) r = std::sqrt(r / static_cast<double>(info.frames));
  return rms;
}

// A sine of peak 8000 has a root mean square of about 5657.
constexpr double kMp3EncSineRms = 5657;

using Mp3EncEvents = std::vector<std::pair<int, int>>;

// One encoding with an observer that records (code, value), standard output captured.
struct Mp3EncRun {
  int answer = 0;
  std::string message;
  std::string printed;
  Mp3EncEvents events;
};

Mp3EncRun Mp3EncEncode(const std::string& input, const std::string& output,
                       const Mp3EncodeSettings& settings) {
  Mp3EncRun run;
  Mp3Encoder encoder;
  // Standard output is captured around this call alone, so the printed text the tests compare is
  // the encoder's own; the observer checks on every event that its first and last arguments are
  // null and 0.
  testing::internal::CaptureStdout();
  run.answer = encoder.encodeFileWithProgress(input, output, settings,
                                              [&](void* module, int code, int value, int reserved) {
                                                EXPECT_EQ(module, nullptr);
                                                EXPECT_EQ(reserved, 0);
                                                run.events.emplace_back(code, value);
                                              });
  run.printed = testing::internal::GetCapturedStdout();
  // message() is read after the call returns, so it can be compared with what was printed.
  run.message = encoder.message();
  return run;
}

TEST(Mp3EncoderTest, RecordingSettingsGiveAConstant32KbitJointStereo16KHzMp3) {
  testsupport::TempDir dir;
  const std::string wav = dir.file("in.wav");
  Mp3EncWriteSineWav(wav, 16000, 2.0, 8000, 8000);
  const std::string mp3 = dir.file("out.mp3");

  Mp3Encoder encoder;
  ASSERT_EQ(encoder.encodeFile(wav, mp3, Mp3EncodeSettings::forRecordings()), 0);
  EXPECT_EQ(encoder.message(), "");

  TagLib::MPEG::File file(mp3.c_str());
  ASSERT_TRUE(file.isValid());
  ASSERT_NE(file.audioProperties(), nullptr);
  EXPECT_EQ(file.audioProperties()->bitrate(), 32);
  EXPECT_EQ(file.audioProperties()->sampleRate(), 16000);
  EXPECT_EQ(file.audioProperties()->channels(), 2);
  // 2 s less the skipped 4096 bytes (63 ms) is 1.937 s; the encoder's delay and padding add
  // up to 2.016 s. Read from the header on, it would be 2.088 s.
  EXPECT_GE(file.audioProperties()->lengthInMilliseconds(), 1937);
  EXPECT_LE(file.audioProperties()->lengthInMilliseconds(), 2050);

  // A 144-byte frame of 32 kbit/s at 16000 Hz cannot hold the LAME tag, so LAME writes none and
  // the audio follows the ID3v2 tag directly; no ID3v1 tag follows the frames.
  const std::string bytes = Mp3EncFileBytes(mp3);
  const Mp3EncLayout layout = Mp3EncWalk(bytes);
  EXPECT_GT(layout.id3v2Size, 10u);
  ASSERT_GT(layout.frames.size(), 50u);
  EXPECT_EQ(layout.frames.front().offset, layout.id3v2Size);
  EXPECT_EQ(layout.frames.back().offset + layout.frames.back().length, bytes.size());
  EXPECT_EQ(Mp3EncReadLameTag(bytes, layout.frames.front()).kind, "");
  // Every frame is checked, not only the first, so a single frame at another bitrate, rate or
  // channel mode fails the test.
  for (const Mp3EncFrame& frame : layout.frames) {
    EXPECT_EQ(frame.bitrate, 32);
    EXPECT_EQ(frame.sampleRate, 16000);
    EXPECT_TRUE(frame.jointStereo);
  }
  // A decoded channel within 600 of 5657 shows that the sine came through on that side.
  const std::vector<double> rms = Mp3EncDecodedRms(mp3);
  ASSERT_EQ(rms.size(), 2u);
  EXPECT_NEAR(rms[0], kMp3EncSineRms, 600);
  EXPECT_NEAR(rms[1], kMp3EncSineRms, 600);

  // The defaults: 44100 Hz at a constant 128 kbit/s, where the LAME tag frame fits and is
  // written back in place of the first frame, right after the ID3v2 tag.
  const std::string defaults = dir.file("defaults.mp3");
  ASSERT_EQ(Mp3Encoder().encodeFile(wav, defaults, Mp3EncodeSettings()), 0);
  TagLib::MPEG::File defaultFile(defaults.c_str());
  ASSERT_NE(defaultFile.audioProperties(), nullptr);
  EXPECT_EQ(defaultFile.audioProperties()->sampleRate(), 44100);
  const std::string defaultBytes = Mp3EncFileBytes(defaults);
  const Mp3EncLayout defaultLayout = Mp3EncWalk(defaultBytes);
  ASSERT_GT(defaultLayout.frames.size(), 20u);
  EXPECT_EQ(defaultLayout.frames.front().offset, defaultLayout.id3v2Size);
  EXPECT_EQ(defaultLayout.frames.back().offset + defaultLayout.frames.back().length,
            defaultBytes.size());
  const Mp3EncLameTag tag = Mp3EncReadLameTag(defaultBytes, defaultLayout.frames.front());
  // LAME writes Info rather than Xing for a constant-bitrate file; method 1 with bitrate byte 128
  // matches the default constant 128 kbit/s.
  EXPECT_EQ(tag.kind, "Info");
  EXPECT_EQ(tag.method, 1);
  EXPECT_EQ(tag.bitrate, 128);
  EXPECT_EQ(Mp3EncDecodedRms(defaults).size(), 2u);
}

TEST(Mp3EncoderTest, RateControlFollowsTheSettings) {
  struct Case {
    const char* what;
    int rateControl;
    int abrBitrate;
    int cbrBitrate;
    int quality;
    int inRate;
    int outRate;
    int method;      // of the LAME tag
    int tagBitrate;  // -1: not checked
    int tagQuality;  // -1: not checked
    bool constant;   // every audio frame at one bitrate
  };
  // rateControl 0, 1 and 2 expect the tag methods 2, 1 and 4. The expected quality indicators
  // follow the formula given with Mp3EncLameTag: the constant case at quality 2 expects 100 − 40 −
  // 2 = 58, and variable at quality 7 expects 100 − 70 = 30.
  const std::vector<Case> cases = {
      {"average, bit/s rounded to kbit/s", 0, 64000, 128, 5, 44100, 44100, 2, 64, -1, false},
      {"average, clamped to 320 (the tag holds at most 255)", 0, 500, 128, 5, 44100, 44100, 2, 255,
       -1, false},
      {"average, clamped to 8", 0, 3, 128, 5, 16000, 16000, 2, 8, -1, false},
      {"constant at the quality", 1, 128, 48, 2, 16000, 16000, 1, 48, 100 - 40 - 2, true},
      // About 10 KB of MP3 for each block of input: more than a 4096-byte buffer takes.
      {"constant 320 kbit/s from 16000 Hz", 1, 128, 320, 5, 16000, 48000, 1, 255, 100 - 40 - 5,
       true},
      {"variable at quality 2", 2, 128, 128, 2, 44100, 44100, 4, -1, 100 - 20, false},
      {"variable at quality 7", 2, 128, 128, 7, 44100, 44100, 4, -1, 100 - 70, false},
  };
  testsupport::TempDir dir;
  const std::string wav16 = dir.file("in16.wav");
  const std::string wav44 = dir.file("in44.wav");
  Mp3EncWriteSineWav(wav16, 16000, 2.0, 8000, 3000);
  Mp3EncWriteSineWav(wav44, 44100, 2.0, 8000, 3000);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Mp3EncodeSettings settings;
    settings.rateControl = c.rateControl;
    settings.abrBitrate = c.abrBitrate;
    settings.cbrBitrate = c.cbrBitrate;
    settings.quality = c.quality;
    settings.inSampleRate = c.inRate;
    settings.outSampleRate = c.outRate;
    const std::string mp3 = dir.file(std::to_string(i) + ".mp3");
    // Each case picks the WAV written at its input rate; outRate may differ, as in the 16000 to
    // 48000 case, which makes LAME resample.
    ASSERT_EQ(Mp3Encoder().encodeFile(c.inRate == 16000 ? wav16 : wav44, mp3, settings), 0)
        << c.what;

    const std::string bytes = Mp3EncFileBytes(mp3);
    const Mp3EncLayout layout = Mp3EncWalk(bytes);
    ASSERT_GT(layout.frames.size(), 10u) << c.what;
    EXPECT_EQ(layout.frames.back().offset + layout.frames.back().length, bytes.size()) << c.what;
    const Mp3EncLameTag tag = Mp3EncReadLameTag(bytes, layout.frames.front());
    EXPECT_EQ(tag.method, c.method) << c.what;
    if (c.tagBitrate >= 0) {
      EXPECT_EQ(tag.bitrate, c.tagBitrate) << c.what;
    }
    if (c.tagQuality >= 0) {
      EXPECT_EQ(tag.quality, c.tagQuality) << c.what;
    }
    std::set<int> bitrates;
    // Frame 0 is the LAME tag frame, so bitrates and the rate are read from frame 1 on; the
    // average and variable cases expect more than one bitrate across the frames.
    for (size_t f = 1; f < layout.frames.size(); ++f) bitrates.insert(layout.frames[f].bitrate);
    EXPECT_EQ(bitrates.size() == 1, c.constant) << c.what;
    EXPECT_EQ(layout.frames[1].sampleRate, c.outRate) << c.what;

    // Every block reaches the MP3: its audio frames last at least the input after the skipped
    // 4096 bytes, and at most a few frames of delay and padding longer.
    const double inputSeconds = (2.0 * c.inRate - 4096 / 4) / c.inRate;
    // Each audio frame lasts 1152 samples from 32000 Hz up and 576 below, so a frame lasts 36 ms
    // at 16000 Hz and 24 ms at 48000 Hz; the tag frame is not counted.
    const double mp3Seconds = static_cast<double>(layout.frames.size() - 1) *
                              (c.outRate >= 32000 ? 1152 : 576) / c.outRate;
    EXPECT_GE(mp3Seconds, inputSeconds) << c.what;
    EXPECT_LE(mp3Seconds, inputSeconds + 0.2) << c.what;
  }
}

TEST(Mp3EncoderTest, MonoTakesTheLeftChannel) {
  testsupport::TempDir dir;
  const std::string wav = dir.file("left.wav");
  Mp3EncWriteSineWav(wav, 16000, 2.0, 8000, 0);
  Mp3EncodeSettings settings = Mp3EncodeSettings::forRecordings();
  settings.channelMode = 0;
  const std::string mp3 = dir.file("mono.mp3");
  ASSERT_EQ(Mp3Encoder().encodeFile(wav, mp3, settings), 0);

  TagLib::MPEG::File file(mp3.c_str());
  ASSERT_NE(file.audioProperties(), nullptr);
  EXPECT_EQ(file.audioProperties()->channels(), 1);
  const std::vector<double> rms = Mp3EncDecodedRms(mp3);
  ASSERT_EQ(rms.size(), 1u);
  // The right channel is silent, so an average of both channels would halve the peak to 4000,
  // about 2828 RMS, far outside 600 of 5657; only the left channel taken alone passes.
  EXPECT_NEAR(rms[0], kMp3EncSineRms, 600);
}

TEST(Mp3EncoderTest, SamplesAreReadFromByte4096On) {
  // Loud samples up to byte 4096, then one second of silence: nothing loud may be heard.
  std::string bytes;
  // 1024 frames of 4 bytes fill exactly the skipped 4096 bytes, switching between two loud values
  // every 8 frames; then come 16000 silent frames.
  for (int i = 0; i < 4096 / 4; ++i)
    bytes += (i % 16 < 8) ? "\xff\x7f\xff\x7f" : "\x01\x80\x01\x80";
  bytes += std::string(16000 * 4, '\0');
  testsupport::TempDir dir;
  const std::string mp3 = dir.file("quiet.mp3");
  // The input has no WAV header, so only a fixed skip of its first 4096 bytes can keep the loud
  // part out of the MP3.
  ASSERT_EQ(Mp3Encoder().encodeFile(dir.write("loud-start.raw", bytes), mp3,
                                    Mp3EncodeSettings::forRecordings()),
            0);
  const std::vector<double> rms = Mp3EncDecodedRms(mp3);
  ASSERT_EQ(rms.size(), 2u);
  // Below 50 leaves room for codec noise, while any of the loud frames reaching the output would
  // raise the level far above it.
  EXPECT_LT(rms[0], 50);
  EXPECT_LT(rms[1], 50);
}

TEST(Mp3EncoderTest, ProgressRunsFromOpenedThroughEachBlockToDone) {
  testsupport::TempDir dir;
  const std::string wav = dir.file("in.wav");
  Mp3EncWriteSineWav(wav, 16000, 2.0, 8000, 8000);
  const Mp3EncRun run = Mp3EncEncode(wav, dir.file("out.mp3"), Mp3EncodeSettings::forRecordings());
  ASSERT_EQ(run.answer, 0);
  EXPECT_EQ(run.printed, "");

  // The file's bytes past 4096, at 4 per frame: for instance, 123948 of them give 30987 frames.
  const int64_t frames = (static_cast<int64_t>(std::filesystem::file_size(wav)) - 4096) / 4;
  // Blocks of 4096 frames, rounded up, plus the read that finds no more data: 30987 frames make 8
  // blocks and 9 kBlock events, and kOpened and kDone bring the total to 11.
  const size_t blocks = static_cast<size_t>((frames + 4095) / 4096) + 1;  // the empty read too
  ASSERT_EQ(run.events.size(), blocks + 2);
  EXPECT_EQ(run.events.front(), std::make_pair(Mp3Encoder::kOpened, 0));
  EXPECT_EQ(run.events.back(), std::make_pair(Mp3Encoder::kDone, 0));
  int last = 0;
  // Progress values never go down, start below 100 and end at exactly 100 with the empty read.
  for (size_t i = 1; i <= blocks; ++i) {
    EXPECT_EQ(run.events[i].first, Mp3Encoder::kBlock);
    EXPECT_GE(run.events[i].second, last);
    last = run.events[i].second;
  }
  EXPECT_LT(run.events[1].second, 100);
  EXPECT_EQ(last, 100);
}

TEST(Mp3EncoderTest, InputsOfAtMost4096BytesGiveAnMp3AndProgressZero) {
  // Each size lies within the skipped 4096 bytes, so no sample is read; the answer is still 0
  // although the filler bytes are not a WAV.
  for (size_t size : {size_t{0}, size_t{44}, size_t{4096}}) {
    testsupport::TempDir dir;
    const std::string mp3 = dir.file("out.mp3");
    const Mp3EncRun run = Mp3EncEncode(dir.write("short.wav", std::string(size, '\x10')), mp3,
                                       Mp3EncodeSettings::forRecordings());
    ASSERT_EQ(run.answer, 0) << size;
    EXPECT_EQ(
        run.events,
        (Mp3EncEvents{{Mp3Encoder::kOpened, 0}, {Mp3Encoder::kBlock, 0}, {Mp3Encoder::kDone, 0}}))
        << size;
    const std::string bytes = Mp3EncFileBytes(mp3);
    const Mp3EncLayout layout = Mp3EncWalk(bytes);
    EXPECT_GT(layout.id3v2Size, 10u) << size;
    // end falls back to the tag's end when no frame is found, so the size check holds on its own,
    // and the next check reports the missing frames.
    const size_t end = layout.frames.empty()
                           ? layout.id3v2Size
                           : layout.frames.back().offset + layout.frames.back().length;
    EXPECT_EQ(end, bytes.size()) << size;
    EXPECT_FALSE(layout.frames.empty()) << size;
    // The MP3 decodes to two silent channels, each with an RMS of exactly 0.
    EXPECT_EQ(Mp3EncDecodedRms(mp3), (std::vector<double>{0, 0})) << size;
  }
}

TEST(Mp3EncoderTest, FailuresAnswerWithTheirMessageAndLeaveNoOutput) {
  testsupport::TempDir dir;
  const std::string wav = dir.file("in.wav");
  Mp3EncWriteSineWav(wav, 16000, 0.5, 8000, 8000);
  // The text the encoder is expected to print when lame_init_params fails, paired below with
  // answer -2.
  const std::string kParameters =
      "FATAL ERROR: parameters failed to initialize properly in lame. Aborting!\n";
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    bool outputExists;
    bool refuseParameters;
    int answer;
    std::string message;
  };
  // File errors answer -1 and a refused lame_init_params answers -2. In each case the message is
  // also what was printed.
  const std::vector<Case> cases = {
      {"missing input", dir.file("none.wav"), dir.file("a.mp3"), false, false, -1,
       "FATAL ERROR: file '" + dir.file("none.wav") + "' can't be open for read. Aborting!\n"},
      {"missing input, existing output", dir.file("none.wav"), dir.file("b.mp3"), true, false, -1,
       "FATAL ERROR: file '" + dir.file("none.wav") + "' can't be open for read. Aborting!\n"},
      {"input is a folder", dir.path(), dir.file("c.mp3"), false, false, -1,
       "FATAL ERROR: file '" + dir.path() + "' can't be open for read. Aborting!\n"},
      {"output in a missing folder", wav, dir.file("no/such/d.mp3"), false, false, -1,
       "FATAL ERROR: file '" + dir.file("no/such/d.mp3") +
           "' can't be open for write. Aborting!\n"},
      {"settings LAME refuses", wav, dir.file("e.mp3"), false, true, -2, kParameters},
      {"settings LAME refuses, existing output", wav, dir.file("f.mp3"), true, true, -2,
       kParameters},
  };
  for (const Case& c : cases) {
    // The output's name relative to the folder: the folder's path and one separator are cut off.
    if (c.outputExists) dir.write(c.output.substr(dir.path().size() + 1), "earlier bytes");
    // The flag is cleared right after the call, so no later case or test has its parameters
    // refused.
    gMp3EncRefuseParameters = c.refuseParameters;
    const Mp3EncRun run = Mp3EncEncode(c.input, c.output, Mp3EncodeSettings::forRecordings());
    gMp3EncRefuseParameters = false;
    EXPECT_EQ(run.answer, c.answer) << c.what;
    EXPECT_EQ(run.message, c.message) << c.what;
    EXPECT_EQ(run.printed, c.message) << c.what;
    // The observer hears only kFailed with the answer, not even kOpened, even when the failure
    // comes after both files could be opened.
    EXPECT_EQ(run.events, (Mp3EncEvents{{Mp3Encoder::kFailed, c.answer}})) << c.what;
    // An existing output keeps its earlier bytes, so a failure neither truncates nor replaces it;
    // otherwise no file appears.
    if (c.outputExists) {
      EXPECT_EQ(Mp3EncFileBytes(c.output), "earlier bytes") << c.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(c.output)) << c.what;
    }
  }
}

// Writes that fail part-way: a device that is always full, and a file that reaches the
// process's file-size limit (in a child process, with the limit's signal ignored so that the
// writes fail instead). Either answers failure, and a regular output is not left behind.
TEST(Mp3EncoderTest, AFailedWriteAnswersFailureAndLeavesNoOutput) {
  testsupport::TempDir dir;
  const std::string wav = dir.file("in.wav");
  Mp3EncWriteSineWav(wav, 16000, 2.0, 8000, 8000);

  // /dev/full opens but fails every write for lack of space, so the error arises only once encoded
  // data is written.
  const Mp3EncRun full = Mp3EncEncode(wav, "/dev/full", Mp3EncodeSettings::forRecordings());
  EXPECT_EQ(full.answer, -1);
  EXPECT_EQ(full.message, "FATAL ERROR: file '/dev/full' can't be written. Aborting!\n");
  // kOpened and block events may come before the write fails, so only the last event is checked.
  ASSERT_FALSE(full.events.empty());
  EXPECT_EQ(full.events.back(), std::make_pair(Mp3Encoder::kFailed, -1));
  struct stat device {};
  ASSERT_EQ(::stat("/dev/full", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode)) << "the device is written in place, never replaced";

  const std::string mp3 = dir.file("out.mp3");
  // The file-size limit stays in the child, so the test process and later tests can still write
  // large files; 2048 bytes is less than a 2 s MP3 at 32 kbit/s needs, about 8000 bytes.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int answer = Mp3Encoder().encodeFile(wav, mp3, Mp3EncodeSettings::forRecordings());
    ::_exit(answer == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the encoding did not answer -1";
  EXPECT_FALSE(std::filesystem::exists(mp3));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Only the input remains, so no temporary or partial file of any name is left, not just none at
  // out.mp3.
  EXPECT_EQ(names, std::vector<std::string>{"in.wav"});
}

TEST(Mp3EncoderTest, AlbumArtIsStoredOrWarnedAbout) {
  testsupport::TempDir dir;
  const std::string wav = dir.file("in.wav");
  Mp3EncWriteSineWav(wav, 16000, 0.5, 8000, 8000);
  const std::string smallPng = Mp3EncPng(1, 1);
  const std::string largePng = Mp3EncPng(256, 200);  // more than the 147456-byte tag buffer
  // 256 × 200 pixels make 200 rows of 769 bytes, 153800 in all, and storing without compression
  // only adds to that, so the PNG exceeds 147456 bytes.
  ASSERT_GT(largePng.size(), 147456u);
  const std::string missing = dir.file("none.png");
  const std::string text = dir.write("art.png", "just some text, not a picture");
  struct Case {
    const char* what;
    std::string path;
    std::string warning;
    std::string picture;  // empty: none stored
  };
  // A missing or non-image file only warns: the answer stays 0, the warning is both printed and
  // returned as the message, and no picture frame is written.
  const std::vector<Case> cases = {
      {"missing file", missing, "WARNING: could not find file '" + missing + "' for albumart.\n",
       ""},
      {"text file", text,
       "WARNING: unsupported image: '" + text + "' for albumart. Specify JPEG/PNG/GIF image\n", ""},
      {"small PNG", dir.write("small.png", smallPng), "", smallPng},
      {"PNG larger than the tag buffer", dir.write("large.png", largePng), "", largePng},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Mp3EncodeSettings settings = Mp3EncodeSettings::forRecordings();
    settings.albumArtPath = c.path;
    const std::string mp3 = dir.file(std::to_string(i) + ".mp3");
    const Mp3EncRun run = Mp3EncEncode(wav, mp3, settings);
    ASSERT_EQ(run.answer, 0) << c.what;
    EXPECT_EQ(run.printed, c.warning) << c.what;
    EXPECT_EQ(run.message, c.warning) << c.what;

    TagLib::MPEG::File file(mp3.c_str());
    ASSERT_TRUE(file.isValid()) << c.what;
    ASSERT_NE(file.audioProperties(), nullptr) << c.what;
    EXPECT_EQ(file.audioProperties()->sampleRate(), 16000) << c.what;
    // A file without an ID3v2 tag counts as holding no pictures rather than failing the test.
    const TagLib::ID3v2::FrameList pictures =
        file.hasID3v2Tag() ? file.ID3v2Tag()->frameListMap()["APIC"] : TagLib::ID3v2::FrameList();
    if (c.picture.empty()) {
      EXPECT_TRUE(pictures.isEmpty()) << c.what;
    } else {
      ASSERT_EQ(pictures.size(), 1u) << c.what;
      const auto* frame = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
      ASSERT_NE(frame, nullptr) << c.what;
      EXPECT_EQ(frame->mimeType(), "image/png") << c.what;
      const TagLib::ByteVector data = frame->picture();
      // The stored picture is compared byte for byte, so the large PNG must be kept whole, not cut
      // to a buffer's size.
      EXPECT_EQ(std::string(data.data(), data.size()), c.picture) << c.what;
    }
    const std::string bytes = Mp3EncFileBytes(mp3);
    const Mp3EncLayout layout = Mp3EncWalk(bytes);
    ASSERT_FALSE(layout.frames.empty()) << c.what;
    // Even with a tag over 147456 bytes, the audio frames begin right where the tag ends.
    EXPECT_EQ(layout.frames.front().offset, layout.id3v2Size) << c.what;
  }
}

TEST(Mp3EncoderTest, ConcurrentEncodingsOfDifferentFilesBothSucceed) {
  testsupport::TempDir dir;
  const std::string inputs[2] = {dir.file("a.wav"), dir.file("b.wav")};
  Mp3EncWriteSineWav(inputs[0], 16000, 2.0, 8000, 8000);
  // The inputs differ in length and in their right channel, and the second encoding is mono, so
  // the two outputs differ in channel count and length.
  Mp3EncWriteSineWav(inputs[1], 16000, 3.0, 8000, 0);
  const std::string outputs[2] = {dir.file("a.mp3"), dir.file("b.mp3")};
  const int channelModes[2] = {1, 0};

  // Each encoding waits, with its files open, until both are under way.
  testsupport::JobGate bothOpened;
  // Start at -9, not 0, so an encoding that never stores its answer fails the check.
  int answers[2] = {-9, -9};
  auto encode = [&](int i) {
    Mp3EncodeSettings settings = Mp3EncodeSettings::forRecordings();
    settings.channelMode = channelModes[i];
    answers[i] = Mp3Encoder().encodeFileWithProgress(inputs[i], outputs[i], settings,
                                                     [&](void*, int code, int, int) {
                                                       if (code == Mp3Encoder::kOpened) {
                                                         bothOpened.pass();
                                                       }
                                                     });
  };
  std::thread first(encode, 0);
  std::thread second(encode, 1);
  // The gate opens only after two passes, one from each thread's kOpened event.
  bothOpened.waitEntered(2);
  bothOpened.open();
  first.join();
  second.join();

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(answers[i], 0) << i;
    const std::vector<double> rms = Mp3EncDecodedRms(outputs[i]);
    // The first output is stereo and the second mono from its left channel; both carry the left
    // sine of peak 8000.
    ASSERT_EQ(rms.size(), i == 0 ? 2u : 1u) << i;
    EXPECT_NEAR(rms[0], kMp3EncSineRms, 600) << i;
  }
}

}  // namespace
}  // namespace core
