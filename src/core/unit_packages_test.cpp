/*
 * Tests the package folder rules against real folders: each test builds a tree under a temporary
 * directory with TempDir, calls the functions and compares the result with a table of expected
 * values. The scan and deletion tests check what is left on disk. The path, name and readiness
 * tests check the returned texts. No test depends on another, because each one makes its own
 * TempDir.
 */
#include "core/unit_packages.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;

// (type, id, folder below the root, ready, progress) of every entry, in key order.
using Row = std::tuple<int, int, std::string, bool, int>;

// Flattens the map in key order. On the way it checks that every key repeats its entry's type and
// id and that every folder starts with root + "/". It strips that prefix so the expected rows do
// not depend on where the temporary directory lies.
std::vector<Row> RowsOf(const UnitPackageMap& packages, const std::string& root) {
  std::vector<Row> rows;
  for (const auto& [key, entry] : packages) {
    EXPECT_EQ(key.first, entry.unitType);
    EXPECT_EQ(key.second, entry.unitId);
    const std::string prefix = root + "/";
    EXPECT_EQ(entry.folder.compare(0, prefix.size(), prefix), 0) << entry.folder;
    rows.emplace_back(entry.unitType, entry.unitId, entry.folder.substr(prefix.size()), entry.ready,
                      entry.progress);
  }
  return rows;
}

// Worked cases: atoi reads "7x" as 7 and "012" as 12. "2/012" and "2/12" both give key (2, 12).
// CompleteUnits sorts "012" before "12" byte-wise, and emplace keeps the first entry, so "2/012"
// is the one that stays.
TEST(UnitPackagesTest, ScanEntersCompleteUnitFoldersOfKnownTypes) {
  TempDir root;
  // Leading zeros give id 12 with the folder's own name kept in the path; leading digits
  // count; "2/12" and "2/012" share one key, which the name that sorts first gets.
  const char* complete[] = {"1/012", "1/7x", "0/6", "17/2", "91/3", "93/4", "2/12", "2/012"};
  // No id above 0, or a type folder outside the list.
  const char* skipped[] = {"1/abc", "1/0", "1/-4", "18/3", "90/3", "05/3", "abc/3", "-1/3", "1 /3"};
  // Every unit, skipped ones included, gets the marker, so only the type or id rule can keep it
  // out of the scan.
  std::vector<const char*> withMarker(std::begin(complete), std::end(complete));
  withMarker.insert(withMarker.end(), std::begin(skipped), std::end(skipped));
  for (const char* unit : withMarker) root.write(std::string(unit) + "/__ovt__", "");
  // The unit folder exists but has no "__ovt__", so the marker fstatat in CompleteUnits fails and
  // the folder is skipped.
  root.write("1/5/list.xml", "x");  // an unfinished download: no marker
  // "1/9" is a plain file. IsFolderEntry turns it away even though its name reads as id 9.
  root.write("1/9", "a file, not a unit folder");
  // "92" is a plain file, so opendir on it fails and that type adds no entries. The test never
  // sees an error.
  root.write("92", "a file, not a type folder");

  const std::vector<Row> expected = {
      {0, 6, "0/6", true, 100},    {1, 7, "1/7x", true, 100},  {1, 12, "1/012", true, 100},
      {2, 12, "2/012", true, 100}, {17, 2, "17/2", true, 100}, {91, 3, "91/3", true, 100},
      {93, 4, "93/4", true, 100},
  };
  EXPECT_EQ(RowsOf(ScanUnitPackages(root.path()), root.path()), expected);
  // With no root, opendir fails for every type folder, so the map is empty.
  EXPECT_TRUE(ScanUnitPackages(root.file("missing")).empty());
}

TEST(UnitPackagesTest, AChangedUnitLosesOnlyItsFolderOfTheFirstTypeFrom0To17) {
  TempDir root;
  const char* folders[] = {"2/7", "5/7", "17/9", "91/9", "92/11", "0/0", "3/4", "3/04"};
  for (const char* folder : folders) root.write(std::string(folder) + "/__ovt__", "");

  // The ids 0 and -3 are skipped before any type is looked at. For id 7, type 2 is the first type
  // where the unit is present, so the loop breaks and "5/7" stays. Id 11 exists only under 92,
  // which is outside 0 to 17. Id 250 exists nowhere, so every type is checked and nothing changes.
  DeleteModifiedUnitFolders(root.path(), {7, 0, -3, 9, 11, 4, 250});

  struct Case {
    const char* folder;
    bool kept;
  };
  const Case cases[] = {
      {"2/7", false},  {"5/7", true},   // only the first type holding the unit
      {"17/9", false}, {"91/9", true},  // 91 to 93 are not searched
      {"92/11", true}, {"0/0", true},   // an id of 0 deletes nothing
      {"3/4", false},  {"3/04", true},  // the folder is named by the id in decimal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDirectory(root.file(c.folder)), c.kept) << c.folder;
  }
}

// Only text is built here; nothing touches the file system.
TEST(UnitPackagesTest, FoldersAndMediaPrefixes) {
  const std::string p = "/prog";
  EXPECT_EQ(UnitZipRoot(p), "/prog/unit_zip_dl");
  EXPECT_EQ(UnitPackageFolder(p, 1, 12), "/prog/unit_zip_dl/1/12");
  EXPECT_EQ(UnitTypeFolder(p, 10), "/prog/unit_zip_dl/10");
  EXPECT_EQ(ActivityResFolder(p, "A01"), "/prog/unit_zip_dl/AcitivityRes/A01");
  EXPECT_EQ(WordExBookFolder(p, 5), "/prog/unit_zip_dl/WordExLib/5");
  EXPECT_EQ(LibraryKindFolder(p, "LexiconLib"), "/prog/unit_zip_dl/LexiconLib");
  EXPECT_EQ(UnitZipPath(p, "WordExLib\\5\\u3"), "/prog/unit_zip_dl/WordExLib/5/u3");
  EXPECT_EQ(PackageFilePath("/prog/unit_zip_dl/1/12", "sub\\a.wav"),
            "/prog/unit_zip_dl/1/12/sub/a.wav");
  EXPECT_EQ(UnitMediaPrefix(0, 1234), "../unit_zip_dl/0/1234/");
  EXPECT_EQ(ActivityResMediaPrefix("A01"), "../unit_zip_dl/AcitivityRes/A01/");

  // Names that would lead elsewhere name no folder at all.
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "../x"}) {
    EXPECT_EQ(ActivityResFolder(p, name), "") << name;
  }
  // The text is 6 bytes long with a zero byte inside it, so IsSingleName refuses it.
  EXPECT_EQ(ActivityResFolder(p, std::string("A01\0/x", 6)), "");
  // "WordExLib" sits under unit_zip_dl but is not one of the three library kinds.
  EXPECT_EQ(LibraryKindFolder(p, "WordExLib"), "");
  EXPECT_EQ(PackageFilePath("", "a.wav"), "");
  EXPECT_EQ(PackageFilePath("/f", "../a.wav"), "");

  // Where the unit package map records a download.
  EXPECT_EQ(DownloadEntryFolder(p, 13, -5), "/prog/film_wav_dl");
  // Type 13 goes to "film_wav_dl" only for ids below 0. For id 5 it falls through to the package
  // folder.
  EXPECT_EQ(DownloadEntryFolder(p, 13, 5), "/prog/unit_zip_dl/13/5");
  EXPECT_EQ(DownloadEntryFolder(p, 21, -4), "/prog/unit_zip_dl/ListenLib");
  EXPECT_EQ(DownloadEntryFolder(p, 23, 7), "/prog/unit_zip_dl/WordExLib");
  // Type 30 is outside 20 to 23, so it is treated like any other unit type.
  EXPECT_EQ(DownloadEntryFolder(p, 30, 7), "/prog/unit_zip_dl/30/7");
}

TEST(UnitPackagesTest, NameRules) {
  struct Case {
    const char* text;
    const char* zipFolder;  // WithoutZipEnding
    const char* zipName;    // ZipNameOf
    const char* wavName;    // WavNameOf
  };
  const Case cases[] = {
      {"WordExLib/5/u3.zip", "WordExLib/5/u3", "u3", "WordExLib/5/u3.zip"},
      {"a/b.ZIP", "a/b", "b", "a/b.ZIP"},
      {"x.zip.bak", "x.zip", "x.zip", "x.zip.bak"},
      {".zip", ".zip", ".zip", ".zip"},
      {"a/b", "a/b", "b", "a/b"},
      {"http://h/r/A01.ZIP", "http://h/r/A01", "A01", "http://h/r/A01.ZIP"},
      {"res\\A01.zip", "res\\A01", "A01", "res\\A01.zip"},
      {"a.MP3", "a.MP3", "a.MP3", "a.wav"},
      {"lex/word.mp3", "lex/word.mp3", "word.mp3", "lex/word.wav"},
      {".mp3", ".mp3", ".mp3", ".mp3"},
      {"a.mp3.bak", "a.mp3.bak", "a.mp3.bak", "a.mp3.wav"},
  };
  // The ending is looked for anywhere in the text. So "x.zip.bak" loses its last 4 bytes and
  // becomes "x.zip", and "a.mp3.bak" becomes "a.mp3" + ".wav". ".zip" and ".mp3" are only 4 bytes
  // long, so they are left unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutZipEnding(c.text), c.zipFolder) << c.text;
    EXPECT_EQ(ZipNameOf(c.text), c.zipName) << c.text;
    EXPECT_EQ(WavNameOf(c.text), c.wavName) << c.text;
  }

  const std::string prefix = "../unit_zip_dl/14/3/";
  struct Address {
    const char* name;
    const char* sound;
    const char* picture;
  };
  const Address addresses[] = {
      {"s1.mp3", "../unit_zip_dl/14/3/s1.wav", "../unit_zip_dl/14/3/s1.mp3"},
      {"s1", "../unit_zip_dl/14/3/s1.wav", "s1"},
      {"lesson.a/s1", "../unit_zip_dl/14/3/lesson.wav", "../unit_zip_dl/14/3/lesson.a/s1"},
      {"", "../unit_zip_dl/14/3/.wav", ""},
      {"p1.png", "../unit_zip_dl/14/3/p1.wav", "../unit_zip_dl/14/3/p1.png"},
      {"p1.", "../unit_zip_dl/14/3/p1.wav", "p1."},
  };
  // For the sound, "lesson.a/s1" is cut at the last "." (index 6), giving "lesson.wav". For "",
  // rfind gives npos, so substr keeps the empty name. For the picture, in "p1." nothing follows
  // the dot, so the name is returned unchanged.
  for (const Address& a : addresses) {
    EXPECT_EQ(PhonicsSoundAddress(prefix, a.name), a.sound) << a.name;
    EXPECT_EQ(PhonicsPictureAddress(prefix, a.name), a.picture) << a.name;
  }

  EXPECT_TRUE(IsLibraryKind("ListenLib"));
  EXPECT_TRUE(IsLibraryKind("GrammarLib"));
  // The kind is compared exactly, so a change of case is refused.
  EXPECT_FALSE(IsLibraryKind("listenlib"));
  EXPECT_FALSE(IsLibraryKind("../ListenLib"));
}

// In the ANSI code page "乗" is the bytes 81 5C: its second byte is no separator, and a "\" read
// as "/" must not split it.
TEST(UnitPackagesTest, SeparatorsAreFoundInTheUtf8Form) {
  const std::string character = Utf8ToAnsi("乗");
  // ASSERT stops the test on a code page where this character does not map to these two bytes,
  // because the checks below only mean something for the 5C byte.
  ASSERT_EQ(character, "\x81\x5c");
  EXPECT_TRUE(IsSingleName(character + ".wav"));
  // The 5C byte stays as it is; only the real "\" before it becomes "/".
  EXPECT_EQ(ConfinedPath("a\\" + character + ".wav"), "a/" + character + ".wav");
  EXPECT_EQ(AnsiFileName("d/" + character + ".zip"), character + ".zip");
  EXPECT_EQ(ZipNameOf("http://h/" + character + ".zip"), character);

  struct Case {
    std::string name;
    bool single;
  };
  const Case cases[] = {
      {"a", true},    {"", false},     {".", false},  {"..", false},
      {"a/b", false}, {"a\\b", false}, {"...", true}, {std::string("a\0b", 3), false}};
  for (const Case& c : cases) EXPECT_EQ(IsSingleName(c.name), c.single) << c.name;
  // IsPlainName looks only at "", "." and "..", not at separators.
  EXPECT_TRUE(IsPlainName("a/b"));
  EXPECT_FALSE(IsPlainName(".."));
}

// Every refused path points at a marker that exists, so only the refusal keeps it from ready.
TEST(UnitPackagesTest, PathLocatedPackagesAreReadyOnlyWithTheMarkerInside) {
  TempDir program;
  program.write("unit_zip_dl/WordExLib/5/u3/__ovt__", "");
  program.write("unit_zip_dl/WordExLib/5/u4/list.xml", "<xml/>");
  program.write("unit_zip_dl/a/x", "");
  program.write("unit_zip_dl/b/__ovt__", "");
  // "C:x" does exist as a folder with a marker, yet it is refused because of its drive letter.
  program.write("unit_zip_dl/C:x/__ovt__", "");
  program.write("x/__ovt__", "");
  program.write("__ovt__", "");
  struct Case {
    std::string path;
    bool ready;
  };
  const Case cases[] = {
      {"WordExLib/5/u3", true},
      {"WordExLib\\5\\u3", true},
      {"WordExLib/5/u4", false},  // unpacked, not finished
      {"WordExLib/5/u5", false},
      {"b", true},
      {"..", false},
      {"../x", false},
      {"..\\x", false},
      {"a/../b", false},
      {"C:x", false},
      {program.file("x"), false},
      {"", false},
      {std::string("b\0/../x", 7), false},
  };
  for (const Case& c : cases) {
    // UnitZipPath gives "" for a refused path, and IsPackageReady treats "" as not ready. So
    // "a/../b" is refused even though "b" is ready, and the absolute path is refused even though
    // x/__ovt__ exists.
    EXPECT_EQ(IsPackageReady(UnitZipPath(program.path(), c.path)), c.ready) << c.path;
  }
  // The same folder turns ready once its marker is written, with no other change.
  EXPECT_FALSE(IsPackageReady(ActivityResFolder(program.path(), "A01")));
  program.write("unit_zip_dl/AcitivityRes/A01/__ovt__", "");
  EXPECT_TRUE(IsPackageReady(ActivityResFolder(program.path(), "A01")));
  EXPECT_FALSE(IsPackageReady(""));
}

}  // namespace
}  // namespace core
