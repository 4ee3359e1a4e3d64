// Recording joins in a unit's folder, the dubbing video the video tool mixes into "temp", and
// the publication of a dubbing: its MP3 in the upload folder and its ovt_filmsharedtrack row.

#include <sndfile.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/command_runner.h"
#include "core/engine_files.h"
#include "core/files.h"
#include "core/mp3_encoder.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/value.h"
#include "platform/uuid.h"

namespace core {

namespace {

constexpr int kFilmUnitType = 13;
// The format of the program's own recordings, which the joined file declares.
constexpr int kJoinedSampleRate = 16000;
constexpr int kJoinedChannels = 2;

// Appends the 16-bit samples of the sound file at path to samples; nothing when it is missing,
// cannot be read as sound or has no frames.
void AppendSamples(const std::string& path, std::vector<short>& samples) {
  if (!PathExists(path)) return;
  SF_INFO info{};
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
  if (sound == nullptr) return;
  if (info.frames > 0 && info.channels > 0) {
    const size_t start = samples.size();
    samples.resize(start + static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t frames = sf_readf_short(sound, samples.data() + start, info.frames);
    samples.resize(start + static_cast<size_t>(frames > 0 ? frames : 0) * info.channels);
  }
  sf_close(sound);
}

}  // namespace

bool RunningEngine::JoinWavFiles(int unitId, int unitType, const std::vector<std::string>& fileList,
                                 const std::string& destFile) {
  // destFile is joined to the unit folder: anything but one name would write elsewhere.
  if (fileList.empty() || !IsSingleName(destFile)) return false;
  const std::string unitFolder = programFolder_ + "/" + sql::kUnitZipDir + "/" +
                                 std::to_string(unitType) + "/" + std::to_string(unitId);
  if (!IsDirectory(unitFolder)) return false;
  const std::string destination = unitFolder + "/" + destFile;
  // A join is made once per destination name.
  if (PathExists(destination)) return true;

  std::vector<short> samples;
  for (const std::string& piece : fileList) {
    AppendSamples(unitFolder + "/" + AnsiFileName(piece), samples);
  }
  // Pieces of another channel count are appended all the same; the joined file holds whole
  // frames only, which its writer insists on.
  samples.resize(samples.size() - samples.size() % kJoinedChannels);
  if (samples.empty()) return false;

  // The join is written in "temp" and renamed into place whole: a part-written destination
  // would read as a finished join at every later call. "temp" is emptied at each start, which
  // removes what a join cut short leaves there.
  const std::string temp = programFolder_ + "/" + sql::kTempDir;
  std::error_code ignored;
  std::filesystem::create_directories(temp, ignored);
  const std::string part = temp + "/" + platform::NewUuidText() + ".part";
  SF_INFO info{};
  info.samplerate = kJoinedSampleRate;
  info.channels = kJoinedChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* joined = sf_open(part.c_str(), SFM_WRITE, &info);
  if (joined == nullptr) return false;
  const sf_count_t bytes = static_cast<sf_count_t>(samples.size() * sizeof(short));
  bool written = sf_write_raw(joined, samples.data(), bytes) == bytes;
  sf_write_sync(joined);
  written = sf_close(joined) == 0 && written;
  if (written) {
    std::error_code error;
    std::filesystem::rename(part, destination, error);
    written = !error;
  }
  if (!written) std::filesystem::remove(part, ignored);
  return written;
}

std::string RunningEngine::mixDubbingVideo(int unitId, int unitType, const std::string& recordFile,
                                           const std::string& wavUrl, const std::string& playUrl) {
  if (unitType != kFilmUnitType || recordFile.empty()) return std::string();
  // The runner deletes the previous composition's output when it prepares the next one: two
  // compositions at once would delete each other's output.
  std::lock_guard<std::mutex> lock(files_->dubbingLock);

  const std::string unitFolder = UnitPackageFolder(programFolder_, kFilmUnitType, unitId);
  std::string background = wavUrl;
  std::string video = playUrl;
  if ((background.empty() || video.empty()) && IsDirectory(UnitZipRoot(programFolder_))) {
    if (const std::optional<FilmList> list = ReadFilmList(unitFolder)) {
      video = Utf8ToAnsi(list->playUrl);
      background = Utf8ToAnsi(list->wavUrl);
    }
  }
  // Both are joined to the unit folder and must stay inside it.
  const std::string backgroundPath = PackageFilePath(unitFolder, background);
  const std::string videoPath = PackageFilePath(unitFolder, video);
  if (backgroundPath.empty() || videoPath.empty()) return std::string();

  const std::string record = AnsiFileName(recordFile);
  const size_t dot = record.rfind('.');
  if (dot == std::string::npos) return std::string();
  const std::string extension = record.substr(dot + 1);
  const std::string uuid = platform::NewUuidText();
  const std::string temp = programFolder_ + "/" + sql::kTempDir + "/";
  std::string voice;
  if (extension == "wav") {
    // A failed encoding shows below as a missing voice track.
    voice = temp + uuid + ".mp3";
    Mp3Encoder().encodeFile(temp + record, voice, Mp3EncodeSettings::forRecordings());
  } else if (extension == "mp3") {
    voice = programFolder_ + "/" + sql::kFilmWavDir + "/" + record;
  } else {
    return std::string();
  }

  if (!PathExists(voice) || !PathExists(backgroundPath) || !PathExists(videoPath)) {
    return std::string();
  }
  const std::string output = temp + uuid + ".webm";
  CommandRunner runner(dubbingMixTimeoutSeconds_);
  if (!runner.buildDubbingMixCommand(backgroundPath, voice, videoPath, output) || !runner.run() ||
      runner.exitCode() != 0 || !PathExists(output)) {
    return std::string();
  }
  return "../" + std::string(sql::kTempDir) + "/" + uuid + ".webm";
}

void RunningEngine::setDubbingMixTimeoutSeconds(int seconds) {
  dubbingMixTimeoutSeconds_ = seconds;
}

bool RunningEngine::PublishDubbingData(int unitId, const std::string& publicName, int publicType,
                                       const std::string& mp3FileUtf8, float fraction) {
  // The text becomes part of file names in the upload folder and film_wav_dl, and its second
  // field names a folder of task_wav_up and a recording in "temp": a separator or another
  // second field could lead out of them. Looked for in the UTF-8 form, where no second byte of
  // a double-byte character reads as "\".
  if (mp3FileUtf8.find_first_of("/\\") != std::string::npos) return false;
  // Every text is handled in the ANSI code page, as the upload queue rebuilds the file name
  // from sendData.
  const std::string mp3File = Utf8ToAnsi(mp3FileUtf8);
  if (mp3File.empty()) return false;
  std::vector<std::string> fields;
  SplitAnsiString(fields, mp3File, "@", false);
  if (fields.size() != 5 || !IsUuidText(fields[1])) return false;
  const std::string& recordingUuid = fields[1];

  // The recording is named for the user whose row will name it (-1 without a database).
  const UserDatabase database = openUserDatabase();
  const std::string folder = PrepareUploadFolder(programFolder_, recordingUuid);
  const std::string published =
      recordingUuid + "@" + std::to_string(database.userId()) + "@" + mp3File + ".mp3";
  if (!folder.empty()) {
    const std::string target = folder + "/" + published;
    const std::string copy = programFolder_ + "/" + sql::kFilmWavDir + "/" + published;
    const std::string recording =
        programFolder_ + "/" + sql::kTempDir + "/" + recordingUuid + ".wav";
    const std::string blank = programFolder_ + "/" + sql::kBlankMp3;
    // A copy already in film_wav_dl is kept; a missing film_wav_dl leaves it out.
    const auto keep = std::filesystem::copy_options::skip_existing;
    std::error_code ignored;
    if (PathExists(recording)) {
      Mp3Encoder().encodeFile(recording, target, Mp3EncodeSettings::forRecordings());
      if (PathExists(target)) std::filesystem::copy_file(target, copy, keep, ignored);
    } else if (PathExists(blank)) {
      std::filesystem::copy_file(blank, target, keep, ignored);
      std::filesystem::copy_file(blank, copy, keep, ignored);
    }
  }

  const std::string taskTime = LocalDateTime14(localNow());
  if (!database.isOpen()) return false;
  try {
    sql::Table tracks(database.getHandle(), "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack);
    tracks.open("userId == " + std::to_string(database.userId()) +
                " AND unitId == " + std::to_string(unitId));
    const std::string publishedUtf8 = AnsiToUtf8(published);
    sql::Record* found = tracks.getTopRecord();
    sql::Record fresh(tracks.fields());
    sql::Record& row = found != nullptr ? *found : fresh;
    if (found == nullptr) {
      row.setInteger("unitId", unitId);
      row.setInteger("userId", database.userId());
      row.setString("sendData", AnsiToUtf8(mp3File));
    } else {
      const sql::Value* stored = found->getValue("mp3File");
      const std::string storedName = stored == nullptr || stored->isNull()
                                         ? std::string()
                                         : FileNameOfPath(stored->asString());
      if (storedName != publishedUtf8) row.setString("sendData", AnsiToUtf8(mp3File));
    }
    row.setInteger("publicType", publicType);
    row.setDouble("fraction", fraction);
    row.setString("taskTime", taskTime);
    row.setString("publicName", AnsiToUtf8(publicName));
    row.setString("mp3File", publishedUtf8);
    row.setBool("isPublished", false);
    row.setBool("isReady", true);
    row.setBool("isDel", false);
    if (found != nullptr) {
      tracks.updateRecord(found);
    } else {
      tracks.addRecord(&fresh);
    }
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::UpdatePublishDubbingData(int unitId, const std::string& publicName,
                                             int publicType) {
  const std::string taskTime = LocalDateTime14(localNow());
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table tracks(database.getHandle(), "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack);
    tracks.open("userId == " + std::to_string(database.userId()) +
                " AND unitId == " + std::to_string(unitId));
    sql::Record* row = tracks.getTopRecord();
    if (row == nullptr) return false;
    row->setInteger("publicType", publicType);
    row->setString("taskTime", taskTime);
    row->setString("publicName", AnsiToUtf8(publicName));
    row->setBool("isPublished", false);
    row->setBool("isReady", true);
    row->setBool("isDel", false);
    tracks.updateRecord(row);
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

}  // namespace core
