/*
 * Helpers pages share: texts and numbers from a query map, grade codes, cached pictures for
 * template rows, and unit package status, folders and addresses. Functions that need the program
 * folder, server URLs or package readiness read them through PageEngine(), so an engine a test
 * sets applies here too.
 */
#include "pages/base/page_conventions.h"

#include <climits>
#include <cstdlib>

#include "core/files.h"
#include "core/grades.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/text_constants.h"
#include "pages/base/page_context.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// Grades 1 to 6 are the primary grades.
constexpr int kPrimaryGrades = 6;

const char* FolderOf(PictureFolder folder) {
  switch (folder) {
    case PictureFolder::kContest:
      return sql::kActivityImgDir;
    case PictureFolder::kBook:
      return sql::kActivityImgBookDir;
    case PictureFolder::kBookExt:
      return sql::kActivityImgBookExtDir;
    case PictureFolder::kPhonics:
      return sql::kActivityImgPhonicsDir;
    case PictureFolder::kDubbing:
      return sql::kActivityImgDubbingDir;
    case PictureFolder::kTopic:
      return sql::kActivityImgTopicDir;
  }
  return sql::kActivityImgDir;
}

}  // namespace

// A missing name and a present empty value both give the empty text.
std::string QueryText(const QueryMap& query, const std::string& name) {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

int QueryNumber(const QueryMap& query, const std::string& name) {
  auto it = query.find(name);
  if (it == query.end()) return 0;
  // strtol reads leading decimal digits, so "12abc" gives 12 and "abc" gives 0. Where long is
  // wider than int, "99999999999" is clamped to INT_MAX below rather than wrapping.
  const long value = std::strtol(it->second.c_str(), nullptr, 10);
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

std::string GradeCode(const std::string& gradeName) {
  return core::GradeCode(core::GradeOfName(gradeName));
}

int ShowAnimal(const std::string& gradeName) {
  const int number = core::GradeOfName(gradeName);
  return number >= 1 && number <= kPrimaryGrades ? 1 : 0;
}

CachedPicture DescribeCachedPicture(PictureFolder folder, const std::string& address) {
  CachedPicture picture;
  if (address.empty()) return picture;
  core::RunningEngine& engine = PageEngine();
  const std::string remote =
      address.find("http://") == std::string::npos ? engine.getServerUrl() + address : address;
  // The file name alone: an address cannot lead the local copy out of its folder.
  const std::string name = core::FileNameOfPath(address);
  const std::string relative = std::string(FolderOf(folder)) + "/" + name;
  picture.local = "../" + relative;
  // Only IsImageFile decides: local is set either way, and web only when the file is refused.
  if (core::IsImageFile(engine.getProgramFolder() + "/" + relative)) {
    picture.hasPic = true;
  } else {
    picture.web = remote;
  }
  return picture;
}

void SetPictureCells(tmpl::Row& row, const std::string& subject, const CachedPicture& picture) {
  row[subject + "_HAS_PIC"] = picture.hasPic;
  row[subject + "_IMG_LOCAL"] = picture.local;
  row[subject + "_IMG_WEB"] = picture.web;
}

std::string ZipFileStatus(int unitType, int unitId) {
  return PageEngine().isUnitZipFileReady(unitType, unitId) ? "already_zipfile" : "none_zipfile";
}

std::string UnitPackageFolder(int unitType, int unitId) {
  return core::UnitPackageFolder(PageEngine().getProgramFolder(), unitType, unitId);
}

// Plain concatenation without the engine; the prefix must supply any separator.
std::string UnitPackageAddress(int unitType, int unitId, const std::string& pathInPackage) {
  return core::UnitMediaPrefix(unitType, unitId) + pathInPackage;
}

std::string PackageDownloadAddress(const std::string& zipFile) {
  std::string base = PageEngine().getResourceBaseUrl();
  if (!base.empty()) base.pop_back();
  return base + zipFile;
}

}  // namespace pages
