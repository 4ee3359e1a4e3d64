#include "pages/base/unit_package_paths.h"

#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "pages/base/page_context.h"

namespace pages {

std::string ZipFileStatus(int unitType, int unitId) {
  return PageEngine().isUnitZipFileReady(unitType, unitId) ? "already_zipfile" : "none_zipfile";
}

std::string UnitPackageFolder(int unitType, int unitId) {
  return core::UnitPackageFolder(PageEngine().getProgramFolder(), unitType, unitId);
}

std::string UnitPackageAddress(int unitType, int unitId, const std::string& pathInPackage) {
  return core::UnitMediaPrefix(unitType, unitId) + pathInPackage;
}

std::string PackageDownloadAddress(const std::string& zipFile) {
  std::string base = PageEngine().getResourceBaseUrl();
  if (!base.empty()) base.pop_back();
  return base + zipFile;
}

}  // namespace pages
