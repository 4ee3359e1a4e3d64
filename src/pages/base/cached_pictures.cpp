/*
 * Resolves a picture address the server gives into either its cached copy under the program folder
 * or its full remote address, then writes that choice into a template row or page variables.
 * DescribeCachedPicture reads the engine's server URL and program folder and checks the file
 * system. The two setters only copy the three fields under subject-prefixed names, so they take
 * its result.
 */
#include "pages/base/cached_pictures.h"

#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/text_constants.h"
#include "pages/base/page_context.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// Each kind maps to its folder constant; the final return is reached only for a value outside the
// enum, which falls back to the contest folder.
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

CachedPicture DescribeCachedPicture(PictureFolder folder, const std::string& address,
                                    PictureTest test) {
  CachedPicture picture;
  if (address.empty()) return picture;
  core::RunningEngine& engine = PageEngine();
  const std::string remote =
      address.find("http://") == std::string::npos ? engine.getServerUrl() + address : address;
  // The file name alone: an address cannot lead the local copy out of its folder. An address
  // without one ("/", "/.", "/..") names the folder or its parent, which is no cached copy.
  const std::string name = core::FileNameOfPath(address);
  const std::string relative = std::string(FolderOf(folder)) + "/" + name;
  // local is the same relative path seen from one level above the page. file, the path under the
  // program folder, is the one tested.
  picture.local = "../" + relative;
  const std::string file = engine.getProgramFolder() + "/" + relative;
  // A name that stands alone, then a regular file, so a folder under the picture's name fails;
  // only kImage also reads the content.
  const bool cached = core::IsSingleName(name) && core::IsRegularFile(file) &&
                      (test == PictureTest::kExists || core::IsImageFile(file));
  if (cached) {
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

void SetPictureParams(PageRequest& request, const std::string& subject,
                      const CachedPicture& picture) {
  request.param(subject + "_HAS_PIC") = picture.hasPic;
  request.param(subject + "_IMG_LOCAL") = picture.local;
  request.param(subject + "_IMG_WEB") = picture.web;
}

}  // namespace pages
