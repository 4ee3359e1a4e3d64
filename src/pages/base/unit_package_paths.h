#pragma once
// Unit packages as pages name them: whether a package is ready, its folder, the addresses of
// its files for the page script and where it is downloaded from. Reads the page engine
// (PageEngine()); any rendering thread. The package files themselves are read through the
// package readers of core.

#include <string>

namespace pages {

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

class PageRequest;

// The units a practice page links to beside its own unit in its lesson; 0 for none.
struct LessonNeighbours {
  int previous = 0;
  int next = 0;
};

// The neighbours of unitId among the units of type unitType in one lesson of a book's
// lessonList (the JSON text as stored, UTF-8: an array of {"lessonId", "unitList":
// [{"unitId", "unitType"}]}). The lesson is the first whose lessonId is lessonId, or the first
// lesson when lessonId is 0. previous is the last unit of the type before unitId and next the
// first one after it; when unitId is not in the lesson, previous is the lesson's last unit of
// the type and next 0. Lesson and unit objects without integer lessonId, unitId or unitType
// are passed over. {0, 0} when the text does not parse as an array, no lesson matches or the
// lesson has no unitList array.
LessonNeighbours FindLessonNeighbours(const std::string& lessonListUtf8, int lessonId, int unitId,
                                      int unitType);

// Sets PRE_GO_HIDDEN, PRE_GO_UNITID, NEXT_GO_HIDDEN and NEXT_GO_UNITID of a practice page: a
// neighbour above 0 whose package of unitType is ready (isUnitZipFileReady) is offered, "" and
// its id; otherwise "go_hidden" and 0. Empty neighbours set the hidden defaults.
void SetNeighbourUnits(PageRequest& request, const LessonNeighbours& neighbours, int unitType);

// Sets PRE_GO_HIDDEN, PRE_GO_UNITID, NEXT_GO_HIDDEN and NEXT_GO_UNITID of a practice page whose
// query names its unit ("unitId") in a book ("bookType" 0 for ovt_bookcatalog, 1 for
// ovt_bookextcatalog; "bookId", "lessonId"; "objId"). A neighbour (FindLessonNeighbours over
// the lessonList of the book's first row "bookId == <bookId> AND isDel <> 1", units of
// unitType) is offered, "" and its id, only when its package is ready (isUnitZipFileReady of
// unitType and its id); otherwise "go_hidden" and 0. Homework (objId above 0), bookId 0 or
// below, another bookType, nobody logged in and a failed read offer none.
void SetUnitNavigation(PageRequest& request, int unitType);

}  // namespace pages
