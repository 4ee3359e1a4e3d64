// Recording joins, the dubbing video mixed by a stub video tool, and dubbing publishing, over a
// temporary program folder with a real user database under a fixed local clock.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"
#include "tests/support/stub_video_tool.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

// Both clock texts use the 14-digit form that ParseDateTime14 reads. Every fixture starts at
// kDubbingNow, which is the taskTime expected after a first publication. Tests switch to
// kDubbingLater before a republish or an update to show that taskTime moves.
constexpr char kDubbingNow[] = "20240307120000";
constexpr char kDubbingLater[] = "20240308093000";
// These bytes are written to blank.mp3. A published file equal to them shows that blank.mp3 was
// copied rather than a recording encoded.
constexpr char kDubbingBlankBytes[] = "silent mp3 stand-in";
// Two distinct recording names in UUID form. Each names both a temp/<name>.wav recording and a
// task_wav_up/<name> upload folder.
constexpr char kDubbingRecording[] = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr char kDubbingOtherRecording[] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Writes frames frames of channels channels at rate Hz, sample i of the file being first + i.
void DubbingWriteWav(const std::string& path, int frames, short first, int channels = 2,
                     int rate = 16000) {
  // Parent folders are made first so that a unit folder such as unit_zip_dl/11/5 need not exist
  // before a piece is written into it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << path;
  // The index i counts interleaved samples, not frames. Values repeat every 1000 samples, so first
  // 100 gives 100..1099 and first -3000 gives -3000..-2001, which keeps two pieces apart when a
  // join is compared.
  std::vector<short> samples(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(first + i % 1000);
  ASSERT_EQ(sf_writef_short(f, samples.data(), frames), frames);
  sf_close(f);
}

// The samples, rate and channels of a WAV file.
struct DubbingSound {
  int rate = 0;
  int channels = 0;
  std::vector<short> samples;
};

// On an open failure this returns rate 0, channels 0 and no samples, so a missing file never
// equals a real sound.
DubbingSound DubbingReadWav(const std::string& path) {
  DubbingSound sound;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return sound;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  // libsndfile reports frames, so the interleaved buffer needs frames times channels shorts: 16000
  // stereo frames give 32000.
  sound.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_short(f, sound.samples.data(), info.frames);
  sf_close(f);
  return sound;
}

std::string DubbingBytesOf(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, &bytes);
  return bytes;
}

// The names in folder, sorted.
std::vector<std::string> DubbingNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(folder)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Base fixture for all three groups. It points the engine at a fresh program folder, fixes its
// clock, and creates the temp and film_wav_dl folders that mixing and publishing read and write.
class DubbingTest : public ::testing::Test {
 protected:
  DubbingTest() {
    // The program folder is the only setting given; the other three arguments are left empty.
    engine_.configure(dir_.path(), "", "", "");
    setClock(kDubbingNow);
    std::filesystem::create_directories(dir_.file("temp"));
    std::filesystem::create_directories(dir_.file("film_wav_dl"));
  }

  // Converts a 14-digit clock text to a time value and makes it the engine's local now, so
  // taskTime columns can be compared exactly.
  void setClock(const char* time14) {
    int64_t now = 0;
    ParseDateTime14(time14, now);
    engine_.setLocalNow(now);
  }

  // dir_ is declared before engine_, so engine_ is destroyed first and the folder outlives every
  // engine use.
  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// --- JoinWavFiles

class JoinWavFilesTest : public DubbingTest {
 protected:
  // The unit folder for unit type 11 and unit 5. join passes those same numbers, and both the
  // pieces and the destination are resolved inside this folder.
  static constexpr char kUnit[] = "unit_zip_dl/11/5/";

  // The char array decays to a pointer, and adding the std::string name gives the relative path
  // that dir_.file makes absolute.
  std::string unitFile(const std::string& name) { return dir_.file(kUnit + name); }

  // The list as the dispatcher hands it over: split at ";", empty pieces dropped.
  bool join(const std::string& fileList, const std::string& destFile, int unitId = 5) {
    std::vector<std::string> pieces;
    SplitString(pieces, fileList, ";", false);
    // The literal 11 is the unit type, which selects unit_zip_dl/11 as the parent of the unit
    // folder.
    return engine_.JoinWavFiles(unitId, 11, pieces, destFile);
  }
};

// a.wav and c.wav each hold 1 s of 16 kHz stereo. b.wav does not exist and the empty piece between
// the separators is dropped, yet the join still succeeds with a followed by c.
TEST_F(JoinWavFilesTest, PiecesJoinInOrderUnderTheRecordingHeader) {
  DubbingWriteWav(unitFile("a.wav"), 16000, 100);
  DubbingWriteWav(unitFile("c.wav"), 16000, -3000);
  ASSERT_TRUE(join("a.wav;b.wav;;c.wav", "joined.wav"));

  const DubbingSound a = DubbingReadWav(unitFile("a.wav"));
  const DubbingSound c = DubbingReadWav(unitFile("c.wav"));
  const DubbingSound joined = DubbingReadWav(unitFile("joined.wav"));
  EXPECT_EQ(joined.rate, 16000);
  EXPECT_EQ(joined.channels, 2);
  std::vector<short> expected = a.samples;
  expected.insert(expected.end(), c.samples.begin(), c.samples.end());
  EXPECT_EQ(joined.samples, expected);
  // The joined file holds 16000 + 16000 frames at 16000 Hz, which is 2 s.
  EXPECT_EQ(GetWavDurationSeconds(unitFile("joined.wav")), 2);
}

// Folder parts written with backslashes or slashes are ignored, and only the name a.wav is looked
// up in the unit folder. Naming it twice appends its 800 frames twice.
TEST_F(JoinWavFilesTest, PiecesAreFoundByTheirFileName) {
  DubbingWriteWav(unitFile("a.wav"), 800, 7);
  ASSERT_TRUE(join("x\\y\\a.wav;p/q/a.wav", "twice.wav"));
  const std::vector<short> once = DubbingReadWav(unitFile("a.wav")).samples;
  std::vector<short> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(DubbingReadWav(unitFile("twice.wav")).samples, expected);
}

// A mono piece of an odd number of samples still joins: the last half frame is left out.
TEST_F(JoinWavFilesTest, APieceOfAnotherFormatIsAppendedAsRead) {
  // 801 mono samples at 8000 Hz. The join keeps its 16 kHz stereo header and appends the raw
  // shorts, so 801 shorts become 400 stereo frames, or 800 samples; pop_back removes the one
  // sample that is lost.
  DubbingWriteWav(unitFile("mono.wav"), 801, 40, 1, 8000);
  ASSERT_TRUE(join("mono.wav", "m.wav"));
  const DubbingSound joined = DubbingReadWav(unitFile("m.wav"));
  EXPECT_EQ(joined.rate, 16000);
  EXPECT_EQ(joined.channels, 2);
  std::vector<short> expected = DubbingReadWav(unitFile("mono.wav")).samples;
  expected.pop_back();
  EXPECT_EQ(joined.samples, expected);
}

// When the destination already exists, the join reports success and writes nothing, even when the
// list starts with a missing piece.
TEST_F(JoinWavFilesTest, AnExistingDestinationIsKept) {
  DubbingWriteWav(unitFile("a.wav"), 800, 7);
  dir_.write(kUnit + std::string("done.wav"), "not touched");
  EXPECT_TRUE(join("a.wav", "done.wav"));
  EXPECT_TRUE(join("other.wav;a.wav", "done.wav"));
  EXPECT_EQ(DubbingBytesOf(unitFile("done.wav")), "not touched");
}

// A join cut short, here by the process being killed when its write reaches the file-size
// limit, leaves no destination behind, so the next call joins anew.
TEST_F(JoinWavFilesTest, AJoinKilledMidwayLeavesNoDestination) {
  DubbingWriteWav(unitFile("a.wav"), 16000, 100);
  // The join runs in a forked child so that the signal killing it does not end the test process.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // SIGXFSZ is given its default action so that a write past the size limit ends the child. A
    // core limit of 0 keeps that default action from leaving a core file.
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // 4096 bytes is far below the joined size of 16000 frames × 2 channels × 2 bytes, about 64000
    // bytes, so the write is sure to cross the limit.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // If the join returns instead of being killed, the child exits normally and the WIFSIGNALED
    // check fails.
    join("a.wav", "joined.wav");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the join was not cut short";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  // The destination name must be absent after the kill. A partly written destination would
  // otherwise be kept by the existing-destination rule shown above.
  EXPECT_FALSE(PathExists(unitFile("joined.wav")));

  // Back in the parent with no limits, the same join succeeds and holds exactly a.wav's samples.
  ASSERT_TRUE(join("a.wav", "joined.wav"));
  EXPECT_EQ(DubbingReadWav(unitFile("joined.wav")).samples,
            DubbingReadWav(unitFile("a.wav")).samples);
}

// Every case must return false. Afterwards the unit folder holds only its two inputs, and the file
// one level up keeps its bytes, so no rejected destination escapes the unit folder or is created
// in it.
TEST_F(JoinWavFilesTest, FailuresWriteNothing) {
  DubbingWriteWav(unitFile("a.wav"), 800, 7);
  dir_.write(kUnit + std::string("text.wav"), "not a sound");
  // This file sits in the folder above unit 5, where the "../x.wav" destination would point.
  dir_.write("unit_zip_dl/11/x.wav", "outside");
  struct Case {
    const char* what;
    std::string fileList;
    std::string destFile;
    int unitId;
  };
  // "no readable piece" pairs a missing file with a non-WAV file, and both are skipped. The
  // 300-character name is longer than the usual 255-byte file-name limit, so creating it fails.
  const std::vector<Case> cases = {
      {"only separators", ";;", "j.wav", 5},
      {"no destination", "a.wav", "", 5},
      {"missing unit folder", "a.wav", "j.wav", 6},
      {"no readable piece", "none.wav;text.wav", "j.wav", 5},
      {"destination above the unit", "a.wav", "../x.wav", 5},
      {"destination in a subfolder", "a.wav", "a/b.wav", 5},
      {"destination with a backslash", "a.wav", "a\\b.wav", 5},
      {"destination the unit folder", "a.wav", ".", 5},
      {"destination the parent", "a.wav", "..", 5},
      {"name too long to create", "a.wav", std::string(300, 'n') + ".wav", 5},
  };
  // Failing cases write nothing, so their order does not matter and one fixture serves them all.
  for (const Case& c : cases) {
    EXPECT_FALSE(join(c.fileList, c.destFile, c.unitId)) << c.what;
  }
  // Sorted order, so "a.wav" comes before "text.wav".
  EXPECT_EQ(DubbingNamesIn(dir_.file(kUnit)), (std::vector<std::string>{"a.wav", "text.wav"}));
  EXPECT_EQ(DubbingBytesOf(dir_.file("unit_zip_dl/11/x.wav")), "outside");
}

// --- mixDubbingVideo

// A film unit 5 with its list.xml, background audio and video, a kept voice track in
// film_wav_dl, a recording in "temp", and a stub video tool that logs its arguments (one a
// line, to ffmpeg/args.txt) and writes "webm" to its last one.
class MixDubbingVideoTest : public DubbingTest {
 protected:
  // The stub tool's logging preamble. Each body below appends to it and writes through its $last.
  static constexpr const char* kLogTool = testsupport::kStubVideoToolLog;

  void SetUp() override {
    // list.xml names media/film.mp4 as the video and media/bg.mp3 as the background; these are
    // used when a URL argument is empty.
    dir_.write("unit_zip_dl/13/5/list.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<xml><playUrl>media/film.mp4</playUrl><wavUrl>media/bg.mp3</wavUrl></xml>");
    dir_.write("unit_zip_dl/13/5/media/film.mp4", "video");
    dir_.write("unit_zip_dl/13/5/media/bg.mp3", "background");
    // The given.* files are the background and video picked when both URLs are passed. kept.mp3 is
    // the voice track that an .mp3 recording name refers to.
    dir_.write("unit_zip_dl/13/5/given.mp3", "given background");
    dir_.write("unit_zip_dl/13/5/given.mp4", "given video");
    dir_.write("film_wav_dl/kept.mp3", "kept voice");
    DubbingWriteWav(dir_.file("temp/rec.wav"), 16000, 0);
    // Installs the stub that writes "webm" to its last argument and succeeds.
    installTool(testsupport::StubVideoToolThatWrites());
  }

  void installTool(const std::string& body) {
    ASSERT_TRUE(testsupport::InstallStubVideoTool(dir_, body));
    // The ffmpeg folder is prepared after each install, so every reinstalled body is the one that
    // runs.
    ASSERT_TRUE(PrepareFfmpegFolder(dir_.path()));
  }

  // The URLs default to empty, and the unit type defaults to 13, the only type that the rejected
  // cases leave accepted.
  std::string mix(const std::string& recordFile, const std::string& wavUrl = "",
                  const std::string& playUrl = "", int unitType = 13) {
    return engine_.mixDubbingVideo(5, unitType, recordFile, wavUrl, playUrl);
  }

  // args.txt appears only when the tool runs, so its presence shows that a start happened.
  bool toolRan() { return PathExists(dir_.file("ffmpeg/args.txt")); }

  // The arguments the tool was last started with, without its own path.
  std::vector<std::string> toolArguments() {
    std::vector<std::string> lines;
    // The stub logs one argument per line. Dropping empty pieces ignores the final newline.
    SplitString(lines, DubbingBytesOf(dir_.file("ffmpeg/args.txt")), "\n", false);
    return lines;
  }

  // The UUID of an answer "../temp/<UUID>.webm"; "" for any other text.
  static std::string OutputUuid(const std::string& answer) {
    // An accepted answer is 8 + 36 + 5 = 49 characters: "../temp/", a 36-character UUID text, then
    // ".webm". Any other length, prefix or suffix yields "".
    const std::string prefix = "../temp/";
    const std::string suffix = ".webm";
    if (answer.size() != prefix.size() + 36 + suffix.size() || answer.rfind(prefix, 0) != 0 ||
        answer.compare(answer.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return "";
    }
    const std::string uuid = answer.substr(prefix.size(), 36);
    return IsUuidText(uuid) ? uuid : "";
  }

  // The command the tool is given, rendered with each path in double quotes.
  std::string rendering(const std::string& background, const std::string& voice,
                        const std::string& video, const std::string& output) {
    // The expected command line. Background, voice and video are inputs 0, 1 and 2, followed by
    // the fixed codec and mix options and then the output. Tests compare it word by word, not as
    // raw text.
    return dir_.file("ffmpeg/ffmpeg.exe") + " -i \"" + background + "\" -i \"" + voice +
           "\" -i \"" + video +
           "\" -vcodec copy -acodec libvorbis -ab 32k -ar 16000 -map 0:a -map 1:a -map 2:v "
           "-filter_complex amix=inputs=2:duration=first -shortest -y -loglevel quiet \"" +
           output + "\"";
  }

  // The rendering's words after the tool, quotes taken off (no path here holds a blank).
  static std::vector<std::string> WordsAfterTool(const std::string& line) {
    // The first word, the tool path, is read and discarded because args.txt does not hold it.
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    in >> word;
    while (in >> word) {
      // Only a word starting with a quote is stripped of its first and last characters.
      if (word.front() == '"') word = word.substr(1, word.size() - 2);
      words.push_back(word);
    }
    return words;
  }
};

// Each case must answer "" without starting the tool. args.txt is never deleted here, so any one
// start would fail every later case too.
TEST_F(MixDubbingVideoTest, RejectedCallsRunNoTool) {
  // x.mp3 lies two levels above the unit folder, where the escaping background and video paths
  // lead.
  dir_.write("unit_zip_dl/x.mp3", "above the unit");
  // Unit 6's list.xml has a playUrl but no wavUrl, so an empty wavUrl cannot be filled from it.
  dir_.write("unit_zip_dl/13/6/list.xml", "<xml><playUrl>film.mp4</playUrl></xml>");
  struct Case {
    const char* what;
    int unitType;
    int unitId;
    std::string recordFile;
    std::string wavUrl;
    std::string playUrl;
  };
  // Among the extensions tried, only lower-case .wav and .mp3 pass. The "absolute video" case
  // names a file that does exist, so absolute paths are refused even when the file is present.
  const std::vector<Case> cases = {
      {"not a film unit", 12, 5, "rec.wav", "", ""},
      {"no recording name", 13, 5, "", "", ""},
      {"upper-case extension", 13, 5, "rec.WAV", "", ""},
      {"no extension", 13, 5, "rec", "", ""},
      {"another extension", 13, 5, "rec.ogg", "", ""},
      {"no list.xml", 13, 7, "rec.wav", "", "given.mp4"},
      {"list.xml without wavUrl", 13, 6, "rec.wav", "", ""},
      {"missing video", 13, 5, "rec.wav", "given.mp3", "none.mp4"},
      {"missing background", 13, 5, "rec.wav", "none.mp3", "given.mp4"},
      {"missing recording", 13, 5, "gone.wav", "given.mp3", "given.mp4"},
      {"missing kept voice", 13, 5, "gone.mp3", "given.mp3", "given.mp4"},
      {"background above the unit", 13, 5, "rec.wav", "../../x.mp3", "given.mp4"},
      {"video above the unit", 13, 5, "rec.wav", "given.mp3", "media/../../../x.mp3"},
      {"absolute background", 13, 5, "rec.wav", "/tmp/x.mp3", "given.mp4"},
      {"absolute video", 13, 5, "kept.mp3", "given.mp3", dir_.file("unit_zip_dl/x.mp3")},
  };
  // The call spells out unitId and unitType, because mix always uses unit 5.
  for (const Case& c : cases) {
    EXPECT_EQ(engine_.mixDubbingVideo(c.unitId, c.unitType, c.recordFile, c.wavUrl, c.playUrl), "")
        << c.what;
    EXPECT_FALSE(toolRan()) << c.what;
  }
  // Voice tracks encoded before an input was found missing stay until the next start.
  for (const std::string& name : DubbingNamesIn(dir_.file("temp"))) {
    EXPECT_EQ(name.find(".webm"), std::string::npos) << name;
  }
}

TEST_F(MixDubbingVideoTest, TheToolMixesBackgroundVoiceAndVideoIntoTemp) {
  // The recording is given as a full path into temp. The answer is relative,
  // "../temp/<uuid>.webm", and the voice track temp/<uuid>.mp3 shares its UUID.
  const std::string answer = mix(dir_.file("temp/rec.wav"), "given.mp3", "given.mp4");
  const std::string uuid = OutputUuid(answer);
  ASSERT_NE(uuid, "") << answer;
  const std::string voice = dir_.file("temp/" + uuid + ".mp3");
  const std::string output = dir_.file("temp/" + uuid + ".webm");
  // WordsAfterTool brings the rendering into the one-argument-a-line form that args.txt holds.
  EXPECT_EQ(toolArguments(),
            WordsAfterTool(rendering(dir_.file("unit_zip_dl/13/5/given.mp3"), voice,
                                     dir_.file("unit_zip_dl/13/5/given.mp4"), output)));
  // The stub writes "webm" to its last argument, which is the output path.
  EXPECT_EQ(DubbingBytesOf(output), "webm");
  // The voice track is the recording encoded: an MP3 of it, not its bytes.
  EXPECT_GT(GetFileSize64(voice), 0);
  EXPECT_NE(DubbingBytesOf(voice), DubbingBytesOf(dir_.file("temp/rec.wav")));
}

TEST_F(MixDubbingVideoTest, AKeptVoiceTrackIsMixedAsItIs) {
  // An .mp3 recording name is looked up in film_wav_dl and passed to the tool without encoding.
  const std::string uuid = OutputUuid(mix("kept.mp3", "given.mp3", "given.mp4"));
  ASSERT_NE(uuid, "");
  const std::vector<std::string> arguments = toolArguments();
  ASSERT_EQ(arguments.size(), 27u);
  // Of the 27 arguments, index 1 is the background, 3 the voice, 5 the video and 26 the output.
  EXPECT_EQ(arguments[3], dir_.file("film_wav_dl/kept.mp3"));
}

// If either URL is empty, both come from list.xml, and a given URL is ignored as well.
TEST_F(MixDubbingVideoTest, AnEmptyNameTakesBothNamesFromListXml) {
  struct Case {
    const char* wavUrl;
    const char* playUrl;
  };
  for (const Case& c : {Case{"", ""}, Case{"given.mp3", ""}, Case{"", "given.mp4"}}) {
    ASSERT_NE(OutputUuid(mix("kept.mp3", c.wavUrl, c.playUrl)), "") << c.wavUrl << c.playUrl;
    // args.txt holds only the last start, so each iteration checks its own call.
    const std::vector<std::string> arguments = toolArguments();
    ASSERT_EQ(arguments.size(), 27u);
    EXPECT_EQ(arguments[1], dir_.file("unit_zip_dl/13/5/media/bg.mp3"));
    EXPECT_EQ(arguments[5], dir_.file("unit_zip_dl/13/5/media/film.mp4"));
  }
}

// A second mix removes the first .webm. A kept .mp3 voice is not copied into temp, so temp ends
// with only the new output and rec.wav.
TEST_F(MixDubbingVideoTest, OnlyTheNewestCompositionStaysInTemp) {
  const std::string first = OutputUuid(mix("kept.mp3"));
  ASSERT_NE(first, "");
  ASSERT_TRUE(PathExists(dir_.file("temp/" + first + ".webm")));
  const std::string second = OutputUuid(mix("kept.mp3"));
  ASSERT_NE(second, "");
  EXPECT_NE(second, first);
  EXPECT_EQ(DubbingNamesIn(dir_.file("temp")),
            (std::vector<std::string>{second + ".webm", "rec.wav"}));
}

// Non-zero exit, missing output, death by signal and overrunning the time-out all answer "". In
// each case the tool did start, and "exit 1" and "killed" answer "" even though the output was
// written.
TEST_F(MixDubbingVideoTest, AToolThatFailsAnswersEmpty) {
  struct Case {
    const char* what;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"exit 1", std::string(kLogTool) + "printf webm > \"$last\"\nexit 1\n"},
      {"no output", std::string(kLogTool) + "exit 0\n"},
      {"killed", std::string(kLogTool) + "printf webm > \"$last\"\nkill -9 $$\n"},
      {"outlives the time-out", std::string(kLogTool) + "sleep 30\nprintf webm > \"$last\"\n"},
  };
  // A 1 s time-out applies to every case. Only the sleep 30 body comes near it.
  engine_.setDubbingMixTimeoutSeconds(1);
  for (const Case& c : cases) {
    installTool(c.body);
    EXPECT_EQ(mix("kept.mp3"), "") << c.what;
    EXPECT_TRUE(toolRan()) << c.what;
    // Removing args.txt makes the next case's toolRan reflect only its own start. DeleteTree
    // returns 0 on success.
    ASSERT_EQ(DeleteTree(dir_.file("ffmpeg/args.txt")), 0);
  }
}

TEST_F(MixDubbingVideoTest, ANameWithADoubleQuoteStaysOneArgument) {
  // The name holds blanks and double quotes, yet the tool still gets exactly 27 arguments, with
  // the whole path at index 5.
  dir_.write("unit_zip_dl/13/5/say \"hi\" now.mp4", "video");
  ASSERT_NE(OutputUuid(mix("kept.mp3", "given.mp3", "say \"hi\" now.mp4")), "");
  const std::vector<std::string> arguments = toolArguments();
  ASSERT_EQ(arguments.size(), 27u);
  EXPECT_EQ(arguments[5], dir_.file("unit_zip_dl/13/5/say \"hi\" now.mp4"));
}

// --- PublishDubbingData and UpdatePublishDubbingData

using DubbingRow = std::map<std::string, std::string>;

class PublishDubbingTest : public DubbingTest {
 protected:
  // Every publishing test starts with blank.mp3 in the program folder, the file used when no
  // recording exists.
  PublishDubbingTest() { dir_.write("blank.mp3", kDubbingBlankBytes); }

  void login() {
    // User 7 is the id embedded in published names. The database must open for rows to be written.
    engine_.switchUser(7);
    ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  }

  // Every ovt_filmsharedtrack row in _ID order; "NULL" for NULL.
  std::vector<DubbingRow> tracks() {
    std::vector<DubbingRow> out;
    // The database is opened through the engine on each call, so rows written by the engine are
    // read back through the same user.
    const UserDatabase database = engine_.openUserDatabase();
    if (!database.isOpen()) return out;
    sql::Table rows(database.getHandle(), "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack);
    rows.open("", "_ID");
    for (int i = 0; i < rows.recordCount(); ++i) {
      DubbingRow row;
      for (const char* column :
           {"unitId", "userId", "publicName", "publicType", "mp3File", "fraction", "taskTime",
            "isPublished", "isReady", "sendData", "isDel"}) {
        const sql::Value* value = rows.getRecord(i)->getValue(column);
        // A missing column and a NULL value both become "NULL", so a schema change shows up as a
        // mismatch rather than a crash.
        row[column] = value == nullptr || value->isNull() ? "NULL" : value->asString();
      }
      out.push_back(row);
    }
    return out;
  }

  void exec(const std::string& text) {
    // Raw SQL sets flags that the engine is expected to reset on the next publish or update.
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  static std::string Fields(const std::string& recording, const std::string& last = "e") {
    // Five @-separated fields with the recording second, as PublishDubbingData requires. For
    // example, Fields("R") is "a@R@c@d@e".
    return "a@" + recording + "@c@d@" + last;
  }
  // The published name for user 7.
  static std::string Published(const std::string& recording, const std::string& fields) {
    return recording + "@7@" + fields + ".mp3";
  }
  std::string uploadFolder(const std::string& recording) {
    // Each recording gets its own upload folder, named after it, under task_wav_up.
    return dir_.file("task_wav_up/" + recording);
  }
};

// Every malformed text returns false and touches nothing: no row, no new entry under task_wav_up,
// and sentinel.txt and blank.mp3 keep their bytes, so ".." or a separator inside a field reaches
// no file.
TEST_F(PublishDubbingTest, MalformedTextsCreateAndDeleteNothing) {
  login();
  dir_.write("sentinel.txt", "program folder");
  dir_.write("task_wav_up/keep.txt", "upload root");
  const std::string uuid = kDubbingRecording;
  struct Case {
    const char* what;
    std::string mp3File;
  };
  // The case "an empty field leaving four" shows that empty fields are dropped before the count of
  // five is checked.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"four fields", "a@" + uuid + "@c@d"},
      {"six fields", "a@" + uuid + "@c@d@e@f"},
      {"an empty field leaving four", "a@" + uuid + "@@d@e"},
      {"second field not a UUID", "a@rec@c@d@e"},
      {"second field ..", "a@..@c@d@e"},
      {"a field holding /", "a@" + uuid + "@c/x@d@e"},
      {"a field holding \\", "a@" + uuid + "@c\\x@d@e"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(engine_.PublishDubbingData(4, "title", 1, c.mp3File, 80)) << c.what;
  }
  EXPECT_TRUE(tracks().empty());
  EXPECT_EQ(DubbingNamesIn(dir_.file("task_wav_up")), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(DubbingBytesOf(dir_.file("sentinel.txt")), "program folder");
  EXPECT_EQ(DubbingBytesOf(dir_.file("blank.mp3")), kDubbingBlankBytes);
}

// With temp/<recording>.wav present, the recording is encoded to MP3 in the upload folder and
// copied byte for byte to film_wav_dl. One row records it as ready but not yet published.
TEST_F(PublishDubbingTest, FirstPublicationEncodesTheRecordingAndAddsARow) {
  login();
  DubbingWriteWav(dir_.file(std::string("temp/") + kDubbingRecording + ".wav"), 16000, 0);
  const std::string fields = Fields(kDubbingRecording);
  const std::string published = Published(kDubbingRecording, fields);
  ASSERT_TRUE(engine_.PublishDubbingData(4, "title", 2, fields, 87.5f));

  ASSERT_EQ(DubbingNamesIn(uploadFolder(kDubbingRecording)), std::vector<std::string>{published});
  const std::string mp3 = DubbingBytesOf(uploadFolder(kDubbingRecording) + "/" + published);
  // An encoded file begins with an ID3 tag, which blank.mp3's bytes do not.
  EXPECT_EQ(mp3.substr(0, 3), "ID3");
  EXPECT_EQ(DubbingBytesOf(dir_.file("film_wav_dl/" + published)), mp3);

  const DubbingRow expected = {
      {"unitId", "4"},           {"userId", "7"},        {"publicName", "title"},
      {"publicType", "2"},       {"mp3File", published}, {"fraction", "87.5"},
      {"taskTime", kDubbingNow}, {"isPublished", "0"},   {"isReady", "1"},
      {"sendData", fields},      {"isDel", "0"},
  };
  EXPECT_EQ(tracks(), std::vector<DubbingRow>{expected});
}

// Without a recording, blank.mp3 is copied to both places in its place.
TEST_F(PublishDubbingTest, WithoutTheRecordingBlankMp3IsPublished) {
  login();
  const std::string fields = Fields(kDubbingRecording);
  const std::string published = Published(kDubbingRecording, fields);
  ASSERT_TRUE(engine_.PublishDubbingData(4, "title", 2, fields, 50));
  EXPECT_EQ(DubbingBytesOf(uploadFolder(kDubbingRecording) + "/" + published), kDubbingBlankBytes);
  EXPECT_EQ(DubbingBytesOf(dir_.file("film_wav_dl/" + published)), kDubbingBlankBytes);

  // Without blank.mp3 either, the row is written all the same and no file exists.
  ASSERT_EQ(DeleteTree(dir_.file("blank.mp3")), 0);
  const std::string other = Fields(kDubbingOtherRecording);
  // Unit 5 differs from unit 4, so a second row is added. With neither a recording nor blank.mp3,
  // publishing still succeeds and no file is written.
  ASSERT_TRUE(engine_.PublishDubbingData(5, "title", 2, other, 50));
  EXPECT_TRUE(DubbingNamesIn(uploadFolder(kDubbingOtherRecording)).empty());
  EXPECT_FALSE(PathExists(dir_.file("film_wav_dl/" + Published(kDubbingOtherRecording, other))));
  EXPECT_EQ(tracks().size(), 2u);
}

// Before switchUser, the published name carries user -1. Files are still written, the call returns
// false, and the table stays empty once the user logs in.
TEST_F(PublishDubbingTest, WithoutAUserDatabaseTheFilesStayAndNoRowIsWritten) {
  const std::string fields = Fields(kDubbingRecording);
  EXPECT_FALSE(engine_.PublishDubbingData(4, "title", 2, fields, 50));
  const std::string published = kDubbingRecording + std::string("@-1@") + fields + ".mp3";
  EXPECT_EQ(DubbingBytesOf(uploadFolder(kDubbingRecording) + "/" + published), kDubbingBlankBytes);
  EXPECT_TRUE(PathExists(dir_.file("film_wav_dl/" + published)));
  login();
  EXPECT_TRUE(tracks().empty());
}

// A unit has one row. Publishing again for unit 4 rewrites it instead of adding another.
TEST_F(PublishDubbingTest, PublishingAgainUpdatesTheUnitsRow) {
  login();
  const std::string firstFields = Fields(kDubbingRecording);
  const std::string firstName = Published(kDubbingRecording, firstFields);
  DubbingWriteWav(dir_.file(std::string("temp/") + kDubbingRecording + ".wav"), 16000, 0);
  ASSERT_TRUE(engine_.PublishDubbingData(4, "first", 1, firstFields, 60));
  // Marking the row published shows that the next publication resets isPublished to 0.
  exec("UPDATE ovt_filmsharedtrack SET isPublished = 1");

  // A new recording: the same row, its new name and text; the first folder stays as it was.
  const std::string secondFields = Fields(kDubbingOtherRecording);
  const std::string secondName = Published(kDubbingOtherRecording, secondFields);
  DubbingWriteWav(dir_.file(std::string("temp/") + kDubbingOtherRecording + ".wav"), 8000, 9);
  setClock(kDubbingLater);
  ASSERT_TRUE(engine_.PublishDubbingData(4, "second", 3, secondFields, 70));
  std::vector<DubbingRow> rows = tracks();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["mp3File"], secondName);
  EXPECT_EQ(rows[0]["sendData"], secondFields);
  EXPECT_EQ(rows[0]["publicName"], "second");
  EXPECT_EQ(rows[0]["publicType"], "3");
  // The float fraction is read back as "70.0", just as 87.5 is read back as "87.5".
  EXPECT_EQ(rows[0]["fraction"], "70.0");
  EXPECT_EQ(rows[0]["taskTime"], kDubbingLater);
  EXPECT_EQ(rows[0]["isPublished"], "0");
  EXPECT_EQ(DubbingNamesIn(uploadFolder(kDubbingRecording)), std::vector<std::string>{firstName});
  EXPECT_EQ(DubbingNamesIn(uploadFolder(kDubbingOtherRecording)),
            std::vector<std::string>{secondName});

  // The same recording again: its folder is emptied and encoded anew; the copy is kept.
  const std::string upload = uploadFolder(kDubbingOtherRecording) + "/" + secondName;
  // These bytes are kept so the re-encoding below can be compared with the first encoding of the
  // same recording.
  const std::string encoded = DubbingBytesOf(upload);
  // A stray file, a stale copy of the upload and a different film_wav_dl copy are planted before
  // the third publication.
  dir_.write("task_wav_up/" + std::string(kDubbingOtherRecording) + "/stray.mp3", "stray");
  dir_.write("task_wav_up/" + std::string(kDubbingOtherRecording) + "/" + secondName, "stale");
  dir_.write("film_wav_dl/" + secondName, "first copy");
  // Publishing the same recording again empties its upload folder and encodes the recording anew,
  // which gives the earlier bytes. The existing film_wav_dl copy is left as it is.
  ASSERT_TRUE(engine_.PublishDubbingData(4, "second", 3, secondFields, 70));
  EXPECT_EQ(DubbingNamesIn(uploadFolder(kDubbingOtherRecording)),
            std::vector<std::string>{secondName});
  EXPECT_EQ(DubbingBytesOf(upload), encoded);
  EXPECT_EQ(DubbingBytesOf(dir_.file("film_wav_dl/" + secondName)), "first copy");
  EXPECT_EQ(tracks().size(), 1u);
}

TEST_F(PublishDubbingTest, NonAsciiTextsKeepOneTextInNamesAndColumns) {
  login();
  const std::string fieldsUtf8 = Fields(kDubbingRecording, "配音");
  const std::string publishedUtf8 = Published(kDubbingRecording, fieldsUtf8);
  // The title is passed as ANSI text and the fields as UTF-8.
  ASSERT_TRUE(engine_.PublishDubbingData(4, Utf8ToAnsi("我的配音"), 2, fieldsUtf8, 50));
  // The file name is the ANSI text; the columns the same text in UTF-8.
  const std::string fileName = Utf8ToAnsi(publishedUtf8);
  // The conversion must change the bytes; otherwise this test could not tell the two encodings
  // apart.
  ASSERT_NE(fileName, publishedUtf8);
  EXPECT_EQ(DubbingNamesIn(uploadFolder(kDubbingRecording)), std::vector<std::string>{fileName});
  EXPECT_TRUE(PathExists(dir_.file("film_wav_dl/" + fileName)));
  const std::vector<DubbingRow> rows = tracks();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("publicName"), "我的配音");
  EXPECT_EQ(rows[0].at("mp3File"), publishedUtf8);
  EXPECT_EQ(rows[0].at("sendData"), fieldsUtf8);
}

// "這" ends in the byte of "@" in CP936; the text still has five fields.
TEST_F(PublishDubbingTest, ACharacterEndingInAnAtByteIsNoFieldSeparator) {
  // If the name were split on its raw ANSI bytes, it would give six fields, which the malformed
  // cases reject. Success here shows that fields are counted on the characters.
  login();
  DubbingWriteWav(dir_.file(std::string("temp/") + kDubbingRecording + ".wav"), 16000, 0);
  const std::string fieldsUtf8 = Fields(kDubbingRecording, "這e");
  ASSERT_TRUE(engine_.PublishDubbingData(4, "title", 2, fieldsUtf8, 50));
  const std::string fileName = Utf8ToAnsi(Published(kDubbingRecording, fieldsUtf8));
  EXPECT_EQ(DubbingNamesIn(uploadFolder(kDubbingRecording)), std::vector<std::string>{fileName});
  EXPECT_EQ(tracks().at(0).at("sendData"), fieldsUtf8);
}

// Updating needs a user and an existing row; a failed update adds no row. A successful update sets
// the title, type and time and clears isPublished and isDel, while mp3File, fraction and sendData
// stay as they were.
TEST_F(PublishDubbingTest, UpdateChangesTitleTypeAndTimeOnly) {
  EXPECT_FALSE(engine_.UpdatePublishDubbingData(4, "no user", 1));
  login();
  EXPECT_FALSE(engine_.UpdatePublishDubbingData(4, "never published", 1));
  EXPECT_TRUE(tracks().empty());

  const std::string fields = Fields(kDubbingRecording);
  ASSERT_TRUE(engine_.PublishDubbingData(4, "first", 1, fields, 60));
  exec("UPDATE ovt_filmsharedtrack SET isPublished = 1, isDel = 1");
  setClock(kDubbingLater);
  // The new title is given in ANSI and read back from the column in UTF-8.
  ASSERT_TRUE(engine_.UpdatePublishDubbingData(4, Utf8ToAnsi("新标题"), 5));
  DubbingRow expected = {
      {"unitId", "4"},
      {"userId", "7"},
      {"publicName", "新标题"},
      {"publicType", "5"},
      {"mp3File", Published(kDubbingRecording, fields)},
      {"fraction", "60.0"},
      {"taskTime", kDubbingLater},
      {"isPublished", "0"},
      {"isReady", "1"},
      {"sendData", fields},
      {"isDel", "0"},
  };
  EXPECT_EQ(tracks(), std::vector<DubbingRow>{expected});
}

}  // namespace
}  // namespace core
