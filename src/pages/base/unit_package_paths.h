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

}  // namespace pages
