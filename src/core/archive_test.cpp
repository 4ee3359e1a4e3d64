/*
 * Checks the gzip readers and zip unpackers against fixture files that testsupport writes into a
 * TempDir. ReadGzipFile is tested for plain data passing through unchanged, for growing past its
 * first buffer, for damaged input, and for memory use near its size limit, measured through /proc.
 * GunzipBuffer is tested for never writing past the room it is given. The zip tests cover kept and
 * flattened paths, entries that would leave the destination, links planted at a target name,
 * damaged or unreadable archives, and MakeZipEntryDirs.
 */
#include "core/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;
using testsupport::ZipEntry;

// A JSON reply whose gzip form is about 15 times smaller than itself.
std::string RepetitiveJson(int records) {
  // Every record repeats the same long unitName, and only the id, score and rank vary, so the text
  // compresses well.
  std::string json = "{\"result\":true,\"list\":[";
  unsigned seed = 7;
  for (int i = 0; i < records; ++i) {
    // A fixed seed with a linear congruential step makes the fixture the same on every run; seed
    // >> 25 gives scores 0..127 and (seed >> 12) % 1000 gives ranks 0..999.
    seed = seed * 1103515245u + 12345u;
    if (i > 0) json += ",";
    json += "{\"unitId\":" + std::to_string(1000 + i) +
            ",\"unitName\":\"Unit 3 Lesson 7 Listening and speaking\",\"state\":0,\"score\":" +
            std::to_string(seed >> 25) + ",\"rank\":" + std::to_string((seed >> 12) % 1000) + "}";
  }
  return json + "]}";
}

TEST(GzipTest, ReadGzipFileAnswersPlainDataUnchanged) {
  TempDir dir;
  const std::string json = "{\"result\":true,\"totalPage\":1,\"list\":[]}";
  // Without the 0x1f 0x8b magic the bytes are returned as read.
  EXPECT_EQ(ReadGzipFile(dir.write("reply", json)), json);
}

TEST(GzipTest, ReadGzipFileInflatesBeyondTenTimesTheFileSize) {
  TempDir dir;
  const std::string body = RepetitiveJson(20000);
  const std::string gz = testsupport::Gzip(body, 9);
  // The first buffer holds ten times the file size, so a body larger than twelve times the gzip
  // forces the grow callback to double the buffer at least once; a 10 KB gz starts with a 100 KB
  // buffer against a body over 120 KB.
  ASSERT_GT(body.size(), 12 * gz.size()) << "the fixture must outgrow the first buffer";
  const std::string text = ReadGzipFile(dir.write("reply.gz", gz));
  EXPECT_EQ(text.size(), body.size());
  EXPECT_TRUE(text == body);
}

TEST(GzipTest, ReadGzipFileFailsForDamagedOrMissingData) {
  TempDir dir;
  const std::string body = RepetitiveJson(500);
  const std::string gz = testsupport::Gzip(body);
  std::string badCrc = gz;
  // The gzip trailer is the CRC-32 followed by the 4-byte size, so size - 6 is a byte of the CRC;
  // flipping it makes zlib report a data error after the header, which is the corrupt case.
  badCrc[badCrc.size() - 6] ^= 0x55;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The first three cases run out of input before the stream ends (kCutShort); the empty file is
  // rejected before any inflating; every case must read as "".
  const std::vector<Case> cases = {
      {"cut in the middle", gz.substr(0, gz.size() / 2)},
      {"trailer missing", gz.substr(0, gz.size() - 8)},
      {"header only", gz.substr(0, 10)},
      {"checksum wrong", badCrc},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadGzipFile(dir.write("reply.gz", c.bytes)), "") << c.what;
  }
  EXPECT_EQ(ReadGzipFile(dir.file("missing.gz")), "");
}

// Peak and current resident memory of this process, in KiB.
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // /proc lines look like "VmRSS:   1234 kB"; stol skips the spaces and stops at " kB". A key
    // that is absent gives -1.
    if (line.compare(0, key.size() + 1, key + ":") == 0) {
      return std::stol(line.substr(key.size() + 1));
    }
  }
  return -1;
}

// How much the peak resident memory of this process grows while fn runs, in KiB.
template <typename Fn>
long PeakGrowthKb(Fn fn) {
  // Writing 5 resets the peak to the current resident size.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long before = StatusKb("VmRSS");
  EXPECT_GT(before, 0);
  fn();
  // VmHWM is the peak since the reset, so the difference is the most fn added on top of the
  // starting size.
  return StatusKb("VmHWM") - before;
}

// What a bomb costs must not depend on how far it inflates: a small one and one 16 times
// larger, both beyond the limit, grow the peak by about the same (the buffers up to the
// limit). Compared with each other rather than with a figure, as sanitizers and allocators
// add their own share to both.
TEST(GzipTest, ReadGzipFileStopsAtTheLimitInsteadOfExhaustingMemory) {
  // Both bombs inflate past the 8 MiB limit, 16 MiB and 256 MiB of zeros; each read grows its
  // buffer by doubling up to the limit, then grow answers no room, kFull follows and the text
  // comes back empty.
  constexpr size_t kLimit = size_t{8} << 20;
  constexpr size_t kSmall = 2 * kLimit;
  constexpr size_t kLarge = size_t{256} << 20;
  TempDir dir;
  const std::string small = dir.write("small.gz", testsupport::GzipZeros(kSmall));
  const std::string large = dir.write("large.gz", testsupport::GzipZeros(kLarge));
  // Zeros compress so well that even the 256 MiB bomb is under 1 MiB on disk, so reading the file
  // itself adds little.
  ASSERT_LT(GetFileSize64(large), 1 << 20);

  // Sizes only: a failure must not print hundreds of megabytes.
  const long smallKb = PeakGrowthKb([&] { EXPECT_EQ(ReadGzipFile(small, kLimit).size(), 0u); });
  const long largeKb = PeakGrowthKb([&] { EXPECT_EQ(ReadGzipFile(large, kLimit).size(), 0u); });
  // Read whole, the large bomb would cost hundreds of megabytes more than the small one.
  EXPECT_LT(largeKb - smallKb, 64 * 1024)
      << "small " << smallKb << " KiB, large " << largeKb << " KiB";

  // Up to the limit the same data is accepted.
  const std::string fits =
      ReadGzipFile(dir.write("fits.gz", testsupport::GzipZeros(kLimit)), kLimit);
  EXPECT_EQ(fits.size(), kLimit);
  EXPECT_EQ(fits.find_first_not_of('\0'), std::string::npos);
}

TEST(GzipTest, GunzipBufferFillsAtMostTheGivenRoom) {
  const std::string body = RepetitiveJson(100);
  const std::string gz = testsupport::Gzip(body);
  const auto* in = reinterpret_cast<const unsigned char*>(gz.data());
  struct Case {
    const char* what;
    size_t inCount;
    size_t room;
    int answer;
    size_t produced;
  };
  // "output full" answers 0 with 100 bytes, because GunzipBuffer's grow never gives more room and
  // kFull is accepted; half the input ends as kCutShort and answers -1.
  const std::vector<Case> cases = {
      {"room to spare", gz.size(), body.size() + 100, 0, body.size()},
      {"exact room", gz.size(), body.size(), 0, body.size()},
      {"output full", gz.size(), 100, 0, 100},
      {"input cut short", gz.size() / 2, body.size(), -1, 0},
  };
  for (const Case& c : cases) {
    // One extra byte filled with 0xEE sits past the room given, so a write beyond it shows up as a
    // changed sentinel.
    std::vector<unsigned char> out(c.room + 1, 0xEE);
    size_t length = c.room;
    EXPECT_EQ(GunzipBuffer(in, c.inCount, out.data(), &length), c.answer) << c.what;
    if (c.answer != 0) continue;
    EXPECT_EQ(length, c.produced) << c.what;
    EXPECT_EQ(std::string(out.begin(), out.begin() + length), body.substr(0, c.produced));
    EXPECT_EQ(out[c.room], 0xEE) << c.what << ": wrote past the room";
  }
  const std::string plain = "not gzip at all";
  std::vector<unsigned char> out(64);
  size_t length = out.size();
  // Plain text fails inflation before a gzip header is complete, which is the not-gzip case, and
  // answers -1.
  EXPECT_EQ(GunzipBuffer(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                         out.data(), &length),
            -1);
}

std::string ReadAll(const std::string& path) {
  std::string text;
  // A failed read is recorded without stopping the test, and the text read so far is returned.
  EXPECT_TRUE(ReadFileText(path, &text)) << path;
  return text;
}

// Every file below root, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    // Only entries that are not directories are kept, as paths relative to root, and they are
    // sorted so comparisons do not depend on iteration order.
    if (!e.is_directory()) files.push_back(std::filesystem::relative(e.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ZipTest, ExtractZipToFolderKeepsTheRelativePaths) {
  TempDir dir;
  const std::string zip = dir.file("pkg.zip");
  ASSERT_TRUE(testsupport::WriteZip(zip, {{"a/", ""},
                                          {"a/b/c.txt", "c contents"},
                                          {"x/y/z.bin", std::string("\0\1\2", 3)},
                                          {"top.txt", "top"}}));
  const std::string dest = dir.file("dest");
  ASSERT_TRUE(std::filesystem::create_directory(dest));
  // The existing file is longer than the entry, so the result "top" shows that the file was
  // replaced rather than partly overwritten.
  dir.write("dest/top.txt", "an older and longer file");

  EXPECT_EQ(ExtractZipToFolder(zip, dest), 0);
  EXPECT_EQ(ReadAll(dest + "/a/b/c.txt"), "c contents");
  EXPECT_EQ(GetFileSize64(dest + "/x/y/z.bin"), 3);
  EXPECT_EQ(ReadAll(dest + "/top.txt"), "top");
}

TEST(ZipTest, ExtractZipFlatDropsFoldersAndLaterEntriesWin) {
  TempDir dir;
  const std::string zip = dir.file("pkg.zip");
  ASSERT_TRUE(testsupport::WriteZip(
      zip, {{"a/", ""}, {"a/b/c.txt", "first"}, {"d/c.txt", "second"}, {"e.txt", "e"}}));
  const std::string dest = dir.file("dest");
  ASSERT_TRUE(std::filesystem::create_directory(dest));

  EXPECT_EQ(ExtractZipFlat(zip, dest), 0);
  EXPECT_EQ(FilesBelow(dest), (std::vector<std::string>{"c.txt", "e.txt"}));
  EXPECT_FALSE(PathExists(dest + "/a"));
  EXPECT_EQ(ReadAll(dest + "/c.txt"), "second");
}

TEST(ZipTest, EntriesThatLeaveTheDestinationFailTheExtraction) {
  // Besides names that climb out, are absolute, or carry a drive or host, even a/../b fails,
  // although it would end inside.
  const std::vector<std::string> names = {"../x",        "/abs", "a\\..\\..\\x",
                                          "a/../../x",   "C:/x", "c:\\x",
                                          "\\\\host\\x", "a/..", "a/../b"};
  for (bool flat : {false, true}) {
    for (const std::string& name : names) {
      TempDir dir;
      const std::string zip = dir.file("pkg.zip");
      // ok.txt comes first, so it is written before the bad entry stops the extraction.
      ASSERT_TRUE(testsupport::WriteZip(zip, {{"ok.txt", "ok"}, {name, "payload"}}));
      // The destination lies two levels below the temp dir, so an entry that climbed out would
      // still land where FilesBelow can see it.
      const std::string dest = dir.file("deep/dest");
      ASSERT_TRUE(std::filesystem::create_directories(dest));

      const int answer = flat ? ExtractZipFlat(zip, dest) : ExtractZipToFolder(zip, dest);
      EXPECT_EQ(answer, -1) << name << (flat ? " flat" : "");
      // What came before the bad entry stays; the bad entry itself is nowhere.
      EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"deep/dest/ok.txt", "pkg.zip"}))
          << name << (flat ? " flat" : "");
    }
  }
}

TEST(ZipTest, AFileReplacesALinkOfItsNameInsteadOfWritingThroughIt) {
  for (bool flat : {false, true}) {
    TempDir dir;
    const std::string outside = dir.write("outside.txt", "precious");
    const std::string dest = dir.file("dest");
    ASSERT_TRUE(std::filesystem::create_directory(dest));
    ASSERT_EQ(::symlink(outside.c_str(), (dest + "/c.txt").c_str()), 0);
    ASSERT_TRUE(testsupport::WriteZip(dir.file("pkg.zip"), {{"c.txt", "new"}}));

    EXPECT_EQ(flat ? ExtractZipFlat(dir.file("pkg.zip"), dest)
                   : ExtractZipToFolder(dir.file("pkg.zip"), dest),
              0);
    // The link at dest/c.txt is unlinked and a new file is opened with O_NOFOLLOW, so the file
    // outside keeps its content.
    EXPECT_EQ(ReadAll(outside), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dest + "/c.txt"));
    EXPECT_EQ(ReadAll(dest + "/c.txt"), "new");
  }
}

TEST(ZipTest, ExtractZipFlatRefusesADotName) {
  TempDir dir;
  const std::string zip = dir.file("pkg.zip");
  // The bare name of "a/." is ".", which flat extraction refuses.
  ASSERT_TRUE(testsupport::WriteZip(zip, {{"a/.", "x"}}));
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("dest")));
  EXPECT_EQ(ExtractZipFlat(zip, dir.file("dest")), -1);
}

TEST(ZipTest, DamagedOrUnreadableArchivesFail) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("dest")));
  const std::string dest = dir.file("dest");

  // Stored without compression so the test can damage the data behind the checksum's back.
  const std::string content = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Level 0 stores the content unchanged, so it can be found in the raw bytes and altered; the CRC
  // mismatch is then caught when the entry is closed.
  ASSERT_TRUE(testsupport::WriteZip(dir.file("crc.zip"), {{"f.txt", content}}, 0));
  std::string raw;
  {
    std::ifstream in(dir.file("crc.zip"), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    raw = all.str();
  }
  const size_t at = raw.find(content);
  ASSERT_NE(at, std::string::npos);
  raw[at + 5] = 'X';
  dir.write("crc.zip", raw);

  // 600 characters do not fit the 512-byte name buffer, and a name cut to fit fails the
  // extraction.
  const std::string longName(600, 'n');
  ASSERT_TRUE(testsupport::WriteZip(dir.file("long.zip"), {{longName, "x"}}));

  for (const std::string& zip : {dir.file("crc.zip"), dir.file("long.zip"),
                                 dir.write("text.zip", "not a zip"), dir.file("missing.zip")}) {
    EXPECT_EQ(ExtractZipToFolder(zip, dest), -1) << zip;
    EXPECT_EQ(ExtractZipFlat(zip, dest), -1) << zip;
  }
}

TEST(ZipTest, MakeZipEntryDirsCreatesOnlyTheFolders) {
  TempDir dir;
  // Both a and a/b are created, while the part after the last "/" is left alone.
  MakeZipEntryDirs("a/b/c.txt", dir.path());
  EXPECT_TRUE(IsDirectory(dir.file("a/b")));
  EXPECT_FALSE(PathExists(dir.file("a/b/c.txt")));
  // With a trailing "/" every part is a folder, so d and d/e are both created.
  MakeZipEntryDirs("d/e/", dir.path());
  EXPECT_TRUE(IsDirectory(dir.file("d/e")));
}

}  // namespace
}  // namespace core
