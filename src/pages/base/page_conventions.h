#pragma once
// The rules every page follows when it turns queries, the current user, cached pictures and
// unit packages into template values. Stateless apart from what they read through
// PageEngine(); any rendering thread may call them.
//
// Texts: a page renders in the encoding of its template file. An ANSI page (the rule) passes
// database and package texts through core::Utf8ToAnsi and the texts it writes into SQL through
// core::AnsiToUtf8; texts spelled in this source code, which is UTF-8 (such as "[未命名]"),
// pass through core::Utf8ToAnsi as well. A UTF-8 page places stored texts as they are and
// passes the engine's ANSI texts through core::AnsiToUtf8.

#include <string>

#include "pages/base/page_model.h"

namespace tmpl {
class Row;
}  // namespace tmpl

namespace pages {

// --- Query values.

// The value of name; empty when the query has none.
std::string QueryText(const QueryMap& query, const std::string& name);
// The value of name read as a decimal number: optional leading blanks and a sign, then digits
// up to the first other byte. 0 when the value is missing or does not begin with a number; a
// number beyond int is held at INT_MIN or INT_MAX.
int QueryNumber(const QueryMap& query, const std::string& name);

// --- The current user's grade, as RunningEngine::getCurUserGradeName gives it (ANSI).

// "g1" to "g12" for the twelve grade names 一年级 ... 九年级, 高一, 高二, 高三 (compared
// exactly); empty for any other name.
std::string GradeCode(const std::string& gradeName);
// The value of SHOW_ANIMAL: 1 for 一年级 to 六年级, else 0.
int ShowAnimal(const std::string& gradeName);

// --- Cached pictures: the local copy of a picture the server names by address.

// The folder of the program folder that holds a kind of picture.
enum class PictureFolder { kContest, kBook, kBookExt, kPhonics, kDubbing, kTopic };

// How a page shows one picture: from its local copy, or from the server with the local address
// as the fallback.
struct CachedPicture {
  bool hasPic = false;
  std::string local;  // the local copy's address relative to the page
  std::string web;    // the full remote address; empty when the local copy is used
};

// The picture at address (false, "", "" for an empty address). An address without "http://"
// is taken relative to the server base URL. The local copy is the file of the address's file
// name in folder; when it is a picture (core::IsImageFile) hasPic is true and web stays empty,
// otherwise web is the full remote address. local is set either way.
CachedPicture DescribeCachedPicture(PictureFolder folder, const std::string& address);
// Sets the cells subject + "_HAS_PIC", "_IMG_LOCAL" and "_IMG_WEB" of row (subject "BOOK"
// gives BOOK_HAS_PIC, BOOK_IMG_LOCAL, BOOK_IMG_WEB).
void SetPictureCells(tmpl::Row& row, const std::string& subject, const CachedPicture& picture);

// --- Unit packages.

// "already_zipfile" when the package of the unit is installed and ready, else "none_zipfile".
std::string ZipFileStatus(int unitType, int unitId);
// The folder of an installed unit package: program folder/unit_zip_dl/<type>/<id>. A practice
// paper passes its paper id, a scheduled test its test id.
std::string UnitPackageFolder(int unitType, int unitId);
// The address a page gives the page script for a file of a unit package:
// "../unit_zip_dl/<type>/<id>/" followed by pathInPackage.
std::string UnitPackageAddress(int unitType, int unitId, const std::string& pathInPackage);
// Where a package that is not installed is downloaded from: the resource base URL without its
// last character, followed by zipFile (the row's zipFile text). An empty base stays empty.
std::string PackageDownloadAddress(const std::string& zipFile);

}  // namespace pages
