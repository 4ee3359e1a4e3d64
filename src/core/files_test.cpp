/*
 * Tests the file helpers on real files in TempDir folders: path tests and sizes, deletion, image
 * sniffing, whole-file reading, WAV durations, the upload folder and, most closely, CopyTree.
 * Failures of the file system are brought about through platform::ScopedFileCallHook, which
 * answers an error code for chosen calls. FilesTestFiles lists a copy's files, so that a whole
 * destination can be compared at once.
 */
#include "core/files.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_calls_test_controls.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;

// Every file below folder as its path relative to folder, sorted.
std::vector<std::string> FilesTestFiles(const std::string& folder) {
  // Recurses into every entry ListFolder marks as a folder and prefixes its name, so "sub" holding
  // "inner.txt" yields "sub/inner.txt"; the sort makes the list comparable.
  std::vector<std::string> files;
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (!entry.isFolder) {
      files.push_back(entry.name);
      continue;
    }
    for (const std::string& below : FilesTestFiles(folder + "/" + entry.name)) {
      files.push_back(entry.name + "/" + below);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FilesTest, IsImageFileLooksAtTheFirstTwoBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    bool image;
  };
  // Only the first two bytes count: "GIF89a" passes on "GI", and a lone first byte of a PNG fails
  // for being one byte short.
  const std::vector<Case> cases = {
      {"png", std::string("\x89PNG\r\n\x1a\n", 8), true},
      {"jpeg", std::string("\xFF\xD8\xFF\xE0", 4), true},
      {"gif", "GIF89a", true},
      {"bmp", "BM\x36\x00", true},
      {"text", "{\"result\":true}", false},
      {"empty", "", false},
      {"one byte of a png", "\x89", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    EXPECT_EQ(IsImageFile(dir.write(c.what, c.bytes)), c.image) << c.what;
  }
  EXPECT_FALSE(IsImageFile(dir.file("missing.png")));
  // A folder yields no two bytes to read, so it is no image.
  EXPECT_FALSE(IsImageFile(dir.path()));
}

TEST(FilesTest, PathTestsAndSizes) {
  TempDir dir;
  const std::string file = dir.write("a.bin", std::string(1234, 'x'));
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists(dir.path()));
  EXPECT_FALSE(PathExists(dir.file("none")));
  EXPECT_TRUE(IsDirectory(dir.path()));
  EXPECT_FALSE(IsDirectory(file));
  EXPECT_FALSE(IsDirectory(dir.file("none")));
  EXPECT_EQ(GetFileSize64(file), 1234);
  EXPECT_EQ(GetFileSize64(dir.file("none")), 0);
  EXPECT_EQ(GetFileSize64(dir.path()), 0);
}

TEST(FilesTest, DeleteTreeRemovesFoldersAndFilesAndFailsForAMissingPath) {
  TempDir dir;
  dir.write("tree/a/b/c.txt", "c");
  dir.write("tree/d.txt", "d");
  const std::string single = dir.write("single.txt", "s");

  EXPECT_EQ(DeleteTree(dir.file("tree")), 0);
  EXPECT_FALSE(PathExists(dir.file("tree")));
  EXPECT_EQ(DeleteTree(single), 0);
  EXPECT_FALSE(PathExists(single));
  // Callers such as the wiping of the unit folders rely on a missing path being a failure.
  EXPECT_NE(DeleteTree(dir.file("tree")), 0);
  EXPECT_NE(DeleteTree(""), 0);
}

TEST(FilesTest, CopyTreeSkipsDotFoldersButCopiesDotFiles) {
  TempDir dir;
  dir.write("src/.env", "secret=1");
  dir.write("src/.git/HEAD", "ref");
  dir.write("src/top.txt", "top");
  dir.write("src/sub/inner.txt", "inner");
  // The old target is longer than the new bytes; reading "top" afterwards shows that it was
  // replaced, not written over in place.
  dir.write("dst/top.txt", "old contents that are longer");

  EXPECT_EQ(CopyTree(dir.file("src"), dir.file("dst")), 1);

  std::string text;
  EXPECT_TRUE(ReadFileText(dir.file("dst/.env"), &text));
  EXPECT_EQ(text, "secret=1");
  // ".git" is skipped as a dot folder, while ".env" is copied as a dot file.
  EXPECT_FALSE(PathExists(dir.file("dst/.git")));
  text.clear();
  EXPECT_TRUE(ReadFileText(dir.file("dst/top.txt"), &text));
  EXPECT_EQ(text, "top");
  text.clear();
  EXPECT_TRUE(ReadFileText(dir.file("dst/sub/inner.txt"), &text));
  EXPECT_EQ(text, "inner");
}

TEST(FilesTest, CopyTreeCreatesTheDestinationAndAnswersZeroForAMissingSource) {
  TempDir dir;
  dir.write("src/a.txt", "a");
  EXPECT_EQ(CopyTree(dir.file("src"), dir.file("new")), 1);
  EXPECT_TRUE(PathExists(dir.file("new/a.txt")));
  EXPECT_EQ(CopyTree(dir.file("missing"), dir.file("other")), 0);
  // The source is listed before the destination is made, so a missing source leaves no "other"
  // folder.
  EXPECT_FALSE(PathExists(dir.file("other")));
}

TEST(FilesTest, CopyTreeDoesNotFollowALinkBackUpTheTree) {
  TempDir dir;
  dir.write("src/a.txt", "a");
  // "loop" points at src itself; following it would copy src into dst/loop again and again.
  ASSERT_EQ(::symlink(dir.file("src").c_str(), dir.file("src/loop").c_str()), 0);
  EXPECT_EQ(CopyTree(dir.file("src"), dir.file("dst")), 1);
  EXPECT_TRUE(PathExists(dir.file("dst/a.txt")));
  // The link is skipped without failing the copy, so the answer above is still 1.
  EXPECT_FALSE(PathExists(dir.file("dst/loop")));
}

// A file replaced by the copy keeps its old bytes when the copy fails, never a part of the new.
TEST(FilesTest, CopyTreeAnswersZeroWhenAListingOrACopyFails) {
  struct Case {
    const char* name;
    platform::FileCallKind kind;  // every call of this kind on a path ending in `at` fails
    const char* at;
    int error;
    std::string top;                 // dst/top.txt afterwards
    std::vector<std::string> files;  // every file below dst afterwards
  };
  // In "a full disk" at is empty, so every byte copy fails: top.txt keeps "old top" and
  // sub/inner.txt never appears. In the other two cases sub fails at its listing or at the reading
  // of its type, so top.txt is copied while dst/sub is never made.
  const std::vector<Case> cases = {
      {"a full disk", platform::FileCallKind::kCopyBytes, "", ENOSPC, "old top", {"top.txt"}},
      {"a subfolder that cannot be listed",
       platform::FileCallKind::kOpenFolder,
       "/src/sub",
       EACCES,
       "new top",
       {"top.txt"}},
      {"an entry whose type cannot be read",
       platform::FileCallKind::kReadType,
       "/src/sub",
       EIO,
       "new top",
       {"top.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("src/top.txt", "new top");
    dir.write("src/sub/inner.txt", "inner");
    dir.write("dst/top.txt", "old top");
    {
      const std::string at = c.at;
      // The hook answers c.error for a call of c.kind whose path ends in at, and 0 otherwise,
      // which leaves that call alone.
      platform::ScopedFileCallHook failing([&c, &at](const platform::FileCall& call) {
        const bool ends = call.path.size() >= at.size() &&
                          call.path.compare(call.path.size() - at.size(), at.size(), at) == 0;
        return !call.done && call.kind == c.kind && ends ? c.error : 0;
      });
      // The block ends before the checks, so the hook is gone when they read the files back.
      EXPECT_EQ(CopyTree(dir.file("src"), dir.file("dst")), 0);
    }
    std::string text;
    EXPECT_TRUE(ReadFileText(dir.file("dst/top.txt"), &text));
    EXPECT_EQ(text, c.top);
    EXPECT_EQ(FilesTestFiles(dir.file("dst")), c.files);
  }
}

TEST(FilesTest, ReadFileTextAppendsTheBytesUpToTheFirstZero) {
  TempDir dir;
  std::string out = "kept:";
  EXPECT_TRUE(ReadFileText(dir.write("a.txt", "line1\r\nline2"), &out));
  // The text is appended to what out held, and "\r\n" comes through unchanged.
  EXPECT_EQ(out, "kept:line1\r\nline2");

  out.clear();
  EXPECT_TRUE(ReadFileText(dir.write("z.bin", std::string("ab\0cd", 5)), &out));
  // Reading stops at the zero byte, so "cd" is dropped.
  EXPECT_EQ(out, "ab");

  out = "unchanged";
  EXPECT_FALSE(ReadFileText(dir.file("missing"), &out));
  EXPECT_FALSE(ReadFileText(dir.path(), &out));
  EXPECT_EQ(out, "unchanged");
}

// Writes a 16-bit mono WAV of the given length.
void WriteWav(const std::string& path, int rate, sf_count_t frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<short> silence(static_cast<size_t>(frames), 0);
  ASSERT_EQ(sf_writef_short(f, silence.data(), frames), frames);
  sf_close(f);
}

TEST(FilesTest, GetWavDurationSecondsDropsTheFraction) {
  TempDir dir;
  // 40000 / 16000 is 2.5 s, 39690 / 44100 is 0.9 s and 24000 / 8000 is 3 s, which the checks below
  // expect as 2, 0 and 3 whole seconds.
  WriteWav(dir.file("2.5s.wav"), 16000, 40000);
  WriteWav(dir.file("0.9s.wav"), 44100, 39690);
  WriteWav(dir.file("3s.wav"), 8000, 24000);
  EXPECT_EQ(GetWavDurationSeconds(dir.file("2.5s.wav")), 2.0);
  EXPECT_EQ(GetWavDurationSeconds(dir.file("0.9s.wav")), 0.0);
  EXPECT_EQ(GetWavDurationSeconds(dir.file("3s.wav")), 3.0);
  EXPECT_EQ(GetWavDurationSeconds(dir.file("missing.wav")), 0.0);
  // A file that libsndfile cannot open as sound answers 0, like a missing one.
  EXPECT_EQ(GetWavDurationSeconds(dir.write("text.wav", "not a sound")), 0.0);
}

TEST(FilesTest, PrepareUploadFolderEmptiesTheFilesOfOneUuidFolder) {
  testsupport::TempDir dir;
  const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const std::string folder = dir.file("task_wav_up/" + uuid);
  // The first call creates both "task_wav_up" and the UUID folder.
  EXPECT_EQ(PrepareUploadFolder(dir.path(), uuid), folder);
  EXPECT_TRUE(IsDirectory(folder));

  dir.write("task_wav_up/" + uuid + "/old.mp3", "o");
  dir.write("task_wav_up/" + uuid + "/sub/inner.mp3", "i");
  dir.write("task_wav_up/other.mp3", "o");
  // Only the file directly in the UUID folder goes; the subfolder's file and the file beside the
  // UUID folder stay.
  EXPECT_EQ(PrepareUploadFolder(dir.path(), uuid), folder);
  EXPECT_FALSE(PathExists(folder + "/old.mp3"));
  EXPECT_TRUE(PathExists(folder + "/sub/inner.mp3"));
  EXPECT_TRUE(PathExists(dir.file("task_wav_up/other.mp3")));

  // Refused names create and delete nothing; nor does an empty program folder.
  for (const char* name : {"", ".", "..", "../x", "a/b", "0f8fad5b-d9cb-469f-a165-70867728950"}) {
    EXPECT_EQ(PrepareUploadFolder(dir.path(), name), "") << name;
  }
  EXPECT_TRUE(PathExists(dir.file("task_wav_up/other.mp3")));
  EXPECT_FALSE(PathExists(dir.file("x")));
  EXPECT_EQ(PrepareUploadFolder("", uuid), "");

  // An upload place that cannot be a folder.
  testsupport::TempDir blocked;
  // A file named "task_wav_up" keeps the folder from being made, so the answer is "".
  blocked.write("task_wav_up", "a file");
  EXPECT_EQ(PrepareUploadFolder(blocked.path(), uuid), "");
}

}  // namespace
}  // namespace core
