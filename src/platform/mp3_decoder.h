#pragma once
// MP3 decoding: turns an MP3 file into a 16-bit PCM WAV file with the MP3's own sample rate and
// channel count. Stateless; any thread, several decodings at once are allowed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Size of the status text buffer that callers hand to DecodeMp3ToWav.
constexpr size_t kMp3StatusSize = 256;

// Called now and then while decoding, and once at the end, with the sample frames written so
// far and the expected total (0 when the file does not tell). Answer true to go on; false
// stops the decoding, which then fails.
using Mp3Progress = std::function<bool(int64_t framesDone, int64_t framesTotal)>;

// Decodes mp3Path into wavPath (replacing it). Answers 0 on success with an empty status;
// -1 on failure with a text saying why in status (at most statusSize bytes including the
// terminating zero), and no file left at wavPath. A file holding no MPEG audio frame fails.
// progress may be empty.
int DecodeMp3ToWav(const std::string& mp3Path, const std::string& wavPath, char* status,
                   size_t statusSize, const Mp3Progress& progress);

}  // namespace platform
