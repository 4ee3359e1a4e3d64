#pragma once
// The installed unit packages under the program folder's "unit_zip_dl": one folder per unit
// type, in it one folder per unit id, complete once it holds the marker "__ovt__"; beside them
// the contest resources, word-exercise books and item libraries, which are located by a name or
// a path text. The folder, name and readiness rules of all of them, and the start-up scan.
// Stateless; any thread. The package files themselves are read by core/package_readers.h.
//
// Paths are ANSI texts joined with "/", as everywhere in the program. A name or path that comes
// from a page, the server or a package is checked in its UTF-8 form (in the ANSI code page the
// second byte of a double-byte character may read as "\"): one that could lead out of its folder
// gives the empty path, which names no file, so callers read it as a missing package.

#include <string>
#include <vector>

#include "core/engine_units.h"

namespace core {

// --- Folders.

// programFolder/unit_zip_dl.
std::string UnitZipRoot(const std::string& programFolder);
// UnitZipRoot/<unitType>: the type folder that holds the packages of one unit type.
std::string UnitTypeFolder(const std::string& programFolder, int unitType);
// UnitZipRoot/<unitType>/<unitId>, both in decimal: the folder of one unit package. A practice
// paper passes its paper id, a scheduled test its test id.
std::string UnitPackageFolder(const std::string& programFolder, int unitType, int unitId);
// UnitZipRoot/AcitivityRes: the folder of the contest resource packages (spelled so).
std::string ActivityResRoot(const std::string& programFolder);
// ActivityResRoot/<name> for the contest resource folder name (ZipNameOf its resPath, or a
// page's fileId); "" unless IsSingleName(name).
std::string ActivityResFolder(const std::string& programFolder, const std::string& name);
// UnitZipRoot/WordExLib/<n>: the folder of the word-exercise books of book number n.
std::string WordExBookFolder(const std::string& programFolder, int n);
// UnitZipRoot/<kind> for an item-library kind; "" unless IsLibraryKind(kind).
std::string LibraryKindFolder(const std::string& programFolder, const std::string& kind);
// UnitZipRoot/<relativePath> for what is located by a path below "unit_zip_dl" (a word-exercise
// book's zipFile folder, a library item's itemCnt, a page's DOWNLOAD_ZIPPATH); "\" reads as "/".
// "" when ConfinedPath refuses relativePath.
std::string UnitZipPath(const std::string& programFolder, const std::string& relativePath);
// folder/<relativePath> for a file that a package file names (playUrl, data, itemUrl, ...);
// "\" reads as "/". "" when folder is "" or ConfinedPath refuses relativePath.
std::string PackageFilePath(const std::string& folder, const std::string& relativePath);
// The folder that the unit package map records for a download of (unitType, unitId): dubbing
// tracks (type 13, id below 0) share "film_wav_dl", the listening (20 to 22) and word-exercise
// (23) libraries their kind folder; every other unit its UnitPackageFolder.
std::string DownloadEntryFolder(const std::string& programFolder, int unitType, int unitId);

// --- Media addresses, relative to the installed web application's pages.

// "../unit_zip_dl/<unitType>/<unitId>/": the media URL prefix of a unit package.
std::string UnitMediaPrefix(int unitType, int unitId);
// "../unit_zip_dl/AcitivityRes/<name>/": the media URL prefix of a contest resource.
std::string ActivityResMediaPrefix(const std::string& name);
// A phonics item's sound: prefix, name without the part from its last "." on (when it has one),
// then ".wav". "s1.mp3" and "s1" both give prefix + "s1.wav"; "lesson.a/s1" gives
// prefix + "lesson.wav"; "" gives prefix + ".wav".
std::string PhonicsSoundAddress(const std::string& prefix, const std::string& name);
// A phonics item's picture: prefix + name when something follows the name's last "." (a file
// of the package); otherwise the name unchanged ("p1", "p1." and "" stay as they are).
std::string PhonicsPictureAddress(const std::string& prefix, const std::string& name);

// --- Names.

// The relative path with "\" read as "/", in the ANSI code page; "" when it holds a zero byte
// or, checked in UTF-8, fails StaysInside (empty, absolute, a drive letter, a ".." part).
std::string ConfinedPath(const std::string& relativePath);
// True when name is not "", "." or "..".
bool IsPlainName(const std::string& name);
// True when the ANSI text is one folder or file name: plain, without a zero byte and without a
// separator (HoldsPathSeparator).
bool IsSingleName(const std::string& name);
// True for the item-library kind folders "ListenLib", "LexiconLib" and "GrammarLib".
bool IsLibraryKind(const std::string& kind);
// The part of an ANSI path after its last "\" or "/", cut in the UTF-8 form.
std::string AnsiFileName(const std::string& path);
// text less its last 4 characters when it is longer than 4 and holds ".zip" or ".ZIP" anywhere:
// "WordExLib/5/u3.zip" gives "WordExLib/5/u3", "x.zip.bak" gives "x.zip"; ".zip" and "a/b" stay.
std::string WithoutZipEnding(const std::string& text);
// The package folder name of a zip's address: WithoutZipEnding(AnsiFileName(url));
// "http://h/r/A01.ZIP" gives "A01".
std::string ZipNameOf(const std::string& url);
// True when name is longer than 4 characters and holds ".mp3" or ".MP3" anywhere: an audio
// file that the installation replaced by a WAV file.
bool HasMp3Ending(const std::string& name);
// The name under which an installed package holds an audio file: for HasMp3Ending names the name
// less its last 4 characters followed by ".wav", any other name unchanged.
std::string WavNameOf(const std::string& name);

// --- Readiness.

// True when packageFolder is not "" and holds the marker "__ovt__": the package was installed
// completely. Packages located by a name or path (contest resources, word-exercise books,
// libraries) are ready exactly then; unit packages also through the unit package map.
bool IsPackageReady(const std::string& packageFolder);

// --- The start-up scan.

// The complete packages under unitRoot. Only the type folders named exactly "0" to "17", "91",
// "92" and "93" are read; in them, a folder whose name begins with a decimal number above 0
// (read as atoi does) and that holds "__ovt__" is entered under (type, that number) as
// {type, id, unitRoot/<type folder>/<unit folder>, ready, 100}. Two folders of one type and
// number ("12" and "012") give the entry of the name that sorts first byte-wise. Empty when
// unitRoot cannot be read.
UnitPackageMap ScanUnitPackages(const std::string& unitRoot);

// For each id above 0, in order: deletes unitRoot/<t>/<id> and the copies of it that swaps set
// aside in unitRoot/<t> (core/package_staging.h), which a later start would move back, for the
// first unit type t from 0 to 17 where either is there; further types, and types 91 to 93, keep
// theirs. No part of them keeps the ready marker while they go (DeletePackageFolder).
void DeleteModifiedUnitFolders(const std::string& unitRoot, const std::vector<int>& unitIds);

}  // namespace core
