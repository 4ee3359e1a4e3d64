// Zip extraction, both layouts, into a fresh folder; after every input, checks that nothing was
// written outside that folder.
//
// The destination lies three folders deep in the scratch folder, so an entry climbing out with
// "../" lands in the scratch folder, which must then hold nothing new. For deeper climbs and
// absolute names, each name the archive holds is also looked up where it points (read with "\"
// as "/"): a path there that is outside the destination must not appear during the extraction.

#include <unzip.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/archive.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kZipName[] = "input.zip";
constexpr char kDestination[] = "outer/middle/destination";

// The names of the archive's entries, as far as minizip can list them.
std::vector<std::string> EntryNames(const std::string& zipPath) {
  std::vector<std::string> names;
  unzFile zip = unzOpen64(zipPath.c_str());
  if (zip == nullptr) return names;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[4096];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      break;
    }
    names.emplace_back(name);
  }
  unzClose(zip);
  return names;
}

bool IsBelow(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end();
}

// Paths outside destination that the entry names point at and that do not exist yet.
std::vector<fs::path> Targets(const std::vector<std::string>& names, const fs::path& destination) {
  std::vector<fs::path> targets;
  for (std::string name : names) {
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    if (name.empty()) continue;
    const fs::path pointed =
        (name[0] == '/' ? fs::path(name) : destination / name).lexically_normal();
    std::error_code ec;
    if (!IsBelow(pointed, destination) && !fs::exists(fs::symlink_status(pointed, ec))) {
      targets.push_back(pointed);
    }
  }
  return targets;
}

// Everything below folder, as paths relative to it.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    paths.insert(it->path().lexically_relative(folder).string());
  }
  return paths;
}

void CheckNothingOutside(const fs::path& scratch, const std::set<std::string>& before,
                         const std::vector<fs::path>& targets, const char* layout) {
  const fs::path destination = scratch / kDestination;
  for (const std::string& path : Tree(scratch)) {
    if (before.count(path) == 0 && !IsBelow(scratch / path, destination)) {
      fuzz::Fail(std::string(layout) + " extraction wrote outside its folder: " + path);
    }
  }
  for (const fs::path& target : targets) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
      fuzz::Fail(std::string(layout) + " extraction wrote outside its folder: " + target.string());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFolder scratch;
  const fs::path root = scratch.path();
  const fs::path destination = root / kDestination;
  const std::string zipPath = scratch.write(kZipName, fuzz::InputText(data, size));
  const std::vector<std::string> names = EntryNames(zipPath);

  for (bool flat : {false, true}) {
    std::error_code ec;
    fs::remove_all(root / "outer", ec);
    fs::create_directories(destination, ec);
    if (ec) fuzz::Fail("cannot make " + destination.string());
    const std::set<std::string> before = Tree(root);
    const std::vector<fs::path> targets = Targets(names, destination);
    if (flat) {
      core::ExtractZipFlat(zipPath, destination.string());
    } else {
      core::ExtractZipToFolder(zipPath, destination.string());
    }
    CheckNothingOutside(root, before, targets, flat ? "flat" : "folder");
  }
  return 0;
}
