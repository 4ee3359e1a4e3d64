#include "core/mp3_encoder.h"

#include <lame/lame.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "platform/uuid.h"

namespace core {

namespace {

// The recording's header and the first samples after it are skipped: the input is read from here.
constexpr long kInputStart = 4096;
constexpr int kFramesPerBlock = 4096;  // two 16-bit samples each
// LAME documents 1.25 × samples + 7200 bytes as enough for any block, so an encoding call never
// reports a buffer too small.
constexpr int kMp3BufferSize = kFramesPerBlock * 5 / 4 + 7200;
constexpr size_t kTagBufferSize = 147456;

constexpr char kBadParameters[] =
    "FATAL ERROR: parameters failed to initialize properly in lame. Aborting!\n";

struct LameCloser {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading; a folder cannot be read as a file here, as on Windows.
FilePtr OpenRegularForRead(const std::string& path, int64_t* size) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  struct stat st;
  if (!file || ::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  *size = static_cast<int64_t>(st.st_size);
  return file;
}

// False when not every byte was written.
bool WriteBytes(std::FILE* out, const unsigned char* bytes, size_t count) {
  return count == 0 || std::fwrite(bytes, 1, count, out) == count;
}

// True when path exists and is something other than a regular file (a device, a pipe).
bool IsOtherThanRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

Mp3EncodeSettings Mp3EncodeSettings::forRecordings() {
  Mp3EncodeSettings settings;
  settings.channelMode = 1;
  settings.cbrBitrate = 32;
  settings.quality = 5;
  settings.rateControl = 1;
  settings.outSampleRate = 16000;
  settings.inSampleRate = 16000;
  return settings;
}

void Mp3Encoder::report(const std::string& text, bool keep) {
  if (keep) message_ = text;
  std::fputs(text.c_str(), stdout);
}

int Mp3Encoder::loadAlbumArt(lame_global_struct* flags, const std::optional<std::string>& path) {
  if (!path) return kArtAccepted;
  int64_t size = 0;
  FilePtr file = OpenRegularForRead(*path, &size);
  if (!file) {
    report("WARNING: could not find file '" + *path + "' for albumart.\n", true);
    return kArtNotFound;
  }
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(size)]);
  if (!bytes) {
    report("WARNING: insufficient memory for reading the albumart.\n", false);
    return kArtNoMemory;
  }
  if (std::fread(bytes.get(), 1, static_cast<size_t>(size), file.get()) !=
      static_cast<size_t>(size)) {
    report("WARNING: read error in '" + *path + "' for albumart.\n", true);
    return kArtReadError;
  }
  if (id3tag_set_albumart(flags, bytes.get(), static_cast<size_t>(size)) != 0) {
    report("WARNING: unsupported image: '" + *path + "' for albumart. Specify JPEG/PNG/GIF image\n",
           true);
    return kArtUnsupported;
  }
  return kArtAccepted;
}

int Mp3Encoder::encodeFile(const std::string& inputPath, const std::string& outputPath,
                           const Mp3EncodeSettings& settings) {
  return encodeFileWithProgress(inputPath, outputPath, settings, nullptr);
}

int Mp3Encoder::encodeFileWithProgress(const std::string& inputPath, const std::string& outputPath,
                                       const Mp3EncodeSettings& settings,
                                       const Mp3ProgressCallback& observer) {
  auto notify = [&](int code, int value) {
    if (observer) observer(nullptr, code, value, 0);
  };
  auto fail = [&](int code, const std::string& text) {
    notify(kFailed, code);
    report(text, true);
    return code;
  };

  // Without flags there is nothing to set up: taken as settings LAME cannot work with.
  LamePtr lame(lame_init());
  if (!lame) return fail(-2, kBadParameters);
  lame_global_flags* gf = lame.get();
  lame_set_in_samplerate(gf, settings.inSampleRate);
  id3tag_init(gf);
  id3tag_v2_only(gf);
  id3tag_set_year(gf, settings.year.c_str());
  id3tag_set_genre(gf, settings.genre.c_str());
  id3tag_set_artist(gf, settings.artist.c_str());
  id3tag_set_album(gf, settings.album.c_str());
  id3tag_set_title(gf, settings.title.c_str());
  id3tag_set_track(gf, settings.track.c_str());
  id3tag_set_comment(gf, settings.comment.c_str());
  loadAlbumArt(gf, settings.albumArtPath);

  if (settings.channelMode == 0) {
    lame_set_mode(gf, MONO);
    lame_set_num_channels(gf, 1);
  } else if (settings.channelMode == 1) {
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_num_channels(gf, 2);
  }
  lame_set_bWriteVbrTag(gf, 1);
  switch (settings.rateControl) {
    case 0: {
      int kbps = settings.abrBitrate;
      if (kbps >= 8000) kbps = (kbps + 500) / 1000;
      lame_set_VBR(gf, vbr_abr);
      lame_set_VBR_mean_bitrate_kbps(gf, std::clamp(kbps, 8, 320));
      break;
    }
    case 1:
      lame_set_VBR(gf, vbr_off);
      lame_set_quality(gf, settings.quality);
      lame_set_brate(gf, settings.cbrBitrate);
      break;
    case 2:
      lame_set_VBR(gf, vbr_mtrh);
      lame_set_VBR_q(gf, settings.quality);
      break;
    default:
      break;
  }
  lame_set_out_samplerate(gf, settings.outSampleRate);
  lame_set_findReplayGain(gf, 1);
  lame_set_write_id3tag_automatic(gf, 0);
  if (lame_init_params(gf) < 0) return fail(-2, kBadParameters);

  // The input is checked before the output is created, so that a failed call neither leaves an
  // empty output behind nor empties an existing one: callers test whether the output exists.
  int64_t inputSize = 0;
  FilePtr in = OpenRegularForRead(inputPath, &inputSize);
  if (!in) {
    return fail(-1, "FATAL ERROR: file '" + inputPath + "' can't be open for read. Aborting!\n");
  }
  // A regular output is written beside it under a name of its own and renamed into place once
  // complete: a failed or interrupted encoding never leaves a part of one where callers and
  // the uploads look. What exists and is no regular file cannot be replaced: it is written in
  // place.
  const bool inPlace = IsOtherThanRegularFile(outputPath);
  const std::string writePath = inPlace ? outputPath
                                        : std::filesystem::path(outputPath)
                                              .replace_filename(platform::NewUuidText() + ".part")
                                              .string();
  FilePtr out(std::fopen(writePath.c_str(), "wb"));
  if (!out) {
    return fail(-1, "FATAL ERROR: file '" + outputPath + "' can't be open for write. Aborting!\n");
  }
  auto failWrite = [&] {
    out.reset();
    if (!inPlace) std::remove(writePath.c_str());
    return fail(-1, "FATAL ERROR: file '" + outputPath + "' can't be written. Aborting!\n");
  };
  std::fseek(in.get(), kInputStart, SEEK_SET);
  const int64_t payload = inputSize - kInputStart;

  notify(kOpened, 0);
  std::vector<unsigned char> tag(kTagBufferSize);
  size_t tagSize = lame_get_id3v2_tag(gf, tag.data(), tag.size());
  bool written = true;
  if (tagSize > tag.size()) {
    // Only a large picture makes the tag outgrow the buffer; LAME then fills nothing.
    std::vector<unsigned char> large(tagSize);
    tagSize = lame_get_id3v2_tag(gf, large.data(), large.size());
    if (tagSize <= large.size()) written = WriteBytes(out.get(), large.data(), tagSize);
  } else {
    written = WriteBytes(out.get(), tag.data(), tagSize);
  }
  if (!written) return failWrite();
  const long lameTagPosition = std::ftell(out.get());

  // Samples are little-endian in the file, as in memory on the hosts the program runs on.
  std::vector<short> samples(2 * kFramesPerBlock);
  std::vector<unsigned char> mp3(kMp3BufferSize);
  int64_t bytesRead = 0;
  for (;;) {
    const size_t frames = std::fread(samples.data(), 4, kFramesPerBlock, in.get());
    const int encoded =
        frames > 0 ? lame_encode_buffer_interleaved(gf, samples.data(), static_cast<int>(frames),
                                                    mp3.data(), kMp3BufferSize)
                   : lame_encode_flush(gf, mp3.data(), kMp3BufferSize);
    if (encoded > 0 && !WriteBytes(out.get(), mp3.data(), static_cast<size_t>(encoded))) {
      return failWrite();
    }
    bytesRead += 4 * static_cast<int64_t>(frames);
    // An input that ends within the skipped start has nothing to count: 0 percent.
    notify(kBlock, payload > 0 ? static_cast<int>(bytesRead * 100 / payload) : 0);
    if (frames == 0) break;
  }

  size_t size = lame_get_id3v1_tag(gf, tag.data(), tag.size());
  if (size <= tag.size() && !WriteBytes(out.get(), tag.data(), size)) return failWrite();
  // LAME makes no LAME tag frame when a frame at the chosen bitrate cannot hold it.
  size = lame_get_lametag_frame(gf, tag.data(), tag.size());
  if (size > 0 && size <= tag.size()) {
    if (std::fseek(out.get(), lameTagPosition, SEEK_SET) != 0) {
      report("WARNING: can't seek back to update LAME-tag frame!\n", false);
    }
    if (!WriteBytes(out.get(), tag.data(), size)) return failWrite();
  }
  in.reset();
  // The last buffered bytes reach the file only here.
  if (std::fclose(out.release()) != 0) return failWrite();
  if (!inPlace && std::rename(writePath.c_str(), outputPath.c_str()) != 0) return failWrite();
  notify(kDone, 0);
  return 0;
}

}  // namespace core
