#pragma once
// Encodes one recording file into one MP3 file with LAME. A caller builds an Mp3Encoder on its
// own stack for one encoding; encoders share nothing, so different threads may encode different
// files at the same time.

#include <functional>
#include <optional>
#include <string>

struct lame_global_struct;

namespace core {

// How a recording is encoded. Passed by value; the constructor sets LAME's usual defaults and
// forRecordings() the values every caller in the program uses.
struct Mp3EncodeSettings {
  // ID3 texts; an empty text adds no tag.
  std::string title;
  std::string artist;
  std::string album;
  std::string comment;
  std::string year;
  std::string track;
  std::string genre;
  // JPEG, PNG or GIF file stored as the tag's picture; none by default.
  std::optional<std::string> albumArtPath;
  // 0 mono (the left input channel), 1 joint stereo; other values leave LAME's own choice.
  int channelMode = 1;
  // Mean bitrate for rateControl 0: kbit/s, or bit/s when 8000 or more; clamped to 8..320.
  int abrBitrate = 128;
  // Bitrate in kbit/s for rateControl 1.
  int cbrBitrate = 128;
  // LAME quality for rateControl 1, VBR quality for rateControl 2 (0 best, 9 fastest).
  int quality = 5;
  // 0 average bitrate, 1 constant bitrate, 2 variable bitrate; other values leave LAME's default.
  int rateControl = 1;
  int outSampleRate = 44100;
  int inSampleRate = 44100;

  // Joint stereo, constant 32 kbit/s at quality 5, 16000 Hz in and out, no ID3 texts and no
  // picture: the MP3 files of joined and uploaded recordings.
  static Mp3EncodeSettings forRecordings();
};

// Observer of one encoding: called with the module handle (null on Linux), a code, a value and
// 0. Codes: 1025 (output opened, value 0), 1026 after every block (whole percent of the input
// read so far), 1027 (both files closed, value 0), 1028 on failure (value -1 when a file cannot
// be opened or the output cannot be written, -2 when LAME rejects the settings).
using Mp3ProgressCallback = std::function<void(void* module, int code, int value, int reserved)>;

class Mp3Encoder {
 public:
  // Progress codes of Mp3ProgressCallback.
  static constexpr int kOpened = 1025;
  static constexpr int kBlock = 1026;
  static constexpr int kDone = 1027;
  static constexpr int kFailed = 1028;

  // Answers of loadAlbumArt.
  static constexpr int kArtAccepted = 0;
  static constexpr int kArtNotFound = 1;
  static constexpr int kArtNoMemory = 2;
  static constexpr int kArtReadError = 3;
  static constexpr int kArtUnsupported = 4;

  // encodeFileWithProgress without an observer.
  int encodeFile(const std::string& inputPath, const std::string& outputPath,
                 const Mp3EncodeSettings& settings);

  // Encodes the input, read as interleaved two-channel 16-bit little-endian samples at
  // settings.inSampleRate from byte 4096 on (the header is not read; a trailing piece shorter
  // than one frame is ignored), into outputPath: an ID3v2 tag, then the MP3 frames, the first of
  // which is the LAME tag frame. The file is written beside outputPath and renamed to it once
  // complete, so it appears whole or not at all; an outputPath that exists and is no regular
  // file (a device) is written in place. Answers 0 on success; -1 when the input cannot be
  // opened for reading, or the output cannot be opened for writing, or a write, the close or
  // the rename fails; -2 when LAME rejects the settings. On failure message() holds the reason,
  // which is also printed on standard output, and no output file is created or changed.
  // observer may be empty.
  int encodeFileWithProgress(const std::string& inputPath, const std::string& outputPath,
                             const Mp3EncodeSettings& settings,
                             const Mp3ProgressCallback& observer);

  // Hands the picture at path to LAME's ID3 tag. Answers kArtAccepted also when path is empty;
  // otherwise one of the kArt codes, after printing a warning (kept in message() except for
  // kArtNoMemory). Encoding goes on whatever it answers.
  int loadAlbumArt(lame_global_struct* flags, const std::optional<std::string>& path);

  // The last fatal error or picture warning formatted, ending in a line break; empty when none.
  const std::string& message() const { return message_; }

 private:
  // Keeps text as the message (when keep) and prints it on standard output.
  void report(const std::string& text, bool keep);

  std::string message_;
};

}  // namespace core
