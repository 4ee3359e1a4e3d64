#include "platform/mp3_decoder.h"

#include <mpg123.h>
#include <sndfile.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Progress is reported once per this many decoder reads (a read is a few MPEG frames).
constexpr int kReadsPerProgress = 64;

struct DecoderDeleter {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};
struct SndfileDeleter {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

void SetStatus(char* status, size_t statusSize, const std::string& text) {
  if (status == nullptr || statusSize == 0) return;
  std::snprintf(status, statusSize, "%s", text.c_str());
}

// Runs the decoding; on failure fills why and answers false. wavWritten tells whether wavPath
// was created (or truncated) by us.
bool Decode(const std::string& mp3Path, const std::string& wavPath, const Mp3Progress& progress,
            std::string* why, bool* wavWritten) {
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { mpg123_init(); });

  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, DecoderDeleter> decoder(mpg123_new(nullptr, &err));
  if (!decoder) {
    *why = std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err);
    return false;
  }
  mpg123_handle* mh = decoder.get();
  // Messages go to the status text, not to standard error.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Signed 16-bit output at whatever rate and channel count the file has.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) {
    mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  if (mpg123_open(mh, mp3Path.c_str()) != MPG123_OK) {
    *why = "cannot open " + mp3Path + ": " + mpg123_strerror(mh);
    return false;
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
    *why = "no MPEG audio in " + mp3Path + ": " + mpg123_strerror(mh);
    return false;
  }
  // The WAV header holds one format; a file that changes it half-way cannot be written.
  mpg123_format_none(mh);
  mpg123_format(mh, rate, channels, encoding);
  off_t length = mpg123_length(mh);
  const int64_t total = length > 0 ? static_cast<int64_t>(length) : 0;

  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::unique_ptr<SNDFILE, SndfileDeleter> wav(sf_open(wavPath.c_str(), SFM_WRITE, &info));
  if (!wav) {
    *why = "cannot create " + wavPath + ": " + sf_strerror(nullptr);
    return false;
  }
  *wavWritten = true;

  std::vector<unsigned char> buffer(mpg123_outblock(mh));
  const size_t frameBytes = sizeof(short) * static_cast<size_t>(channels);
  int64_t framesDone = 0;
  for (int reads = 1;; ++reads) {
    size_t got = 0;
    int rc = mpg123_read(mh, buffer.data(), buffer.size(), &got);
    if (rc != MPG123_OK && rc != MPG123_DONE && rc != MPG123_NEW_FORMAT) {
      *why = "decoding " + mp3Path + " failed: " + mpg123_strerror(mh);
      return false;
    }
    sf_count_t frames = static_cast<sf_count_t>(got / frameBytes);
    if (frames > 0) {
      const short* samples = reinterpret_cast<const short*>(buffer.data());
      if (sf_writef_short(wav.get(), samples, frames) != frames) {
        *why = "writing " + wavPath + " failed: " + sf_strerror(wav.get());
        return false;
      }
      framesDone += frames;
    }
    if (rc == MPG123_DONE) break;
    if (progress && reads % kReadsPerProgress == 0 && !progress(framesDone, total)) {
      *why = "decoding stopped by the caller";
      return false;
    }
  }
  if (framesDone == 0) {
    *why = "no audio frames in " + mp3Path;
    return false;
  }
  if (sf_close(wav.release()) != 0) {
    *why = "writing " + wavPath + " failed";
    return false;
  }
  if (progress && !progress(framesDone, total)) {
    *why = "decoding stopped by the caller";
    return false;
  }
  return true;
}

}  // namespace

int DecodeMp3ToWav(const std::string& mp3Path, const std::string& wavPath, char* status,
                   size_t statusSize, const Mp3Progress& progress) {
  SetStatus(status, statusSize, "");
  std::string why;
  bool wavWritten = false;
  if (Decode(mp3Path, wavPath, progress, &why, &wavWritten)) return 0;
  // A half-written WAV would later pass for the whole recording.
  if (wavWritten) std::remove(wavPath.c_str());
  SetStatus(status, statusSize, why);
  return -1;
}

}  // namespace platform
