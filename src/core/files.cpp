/*
 * Provides file-system helpers built on POSIX stat, std::filesystem and libsndfile. CopyTree walks
 * a folder recursively and places each file through CopyFileWhole, which writes a uniquely named
 * ".part" file and renames it over the target. ListFolder reads a whole listing before it answers,
 * and PrepareUploadFolder uses it to empty one upload folder. The other functions answer single
 * questions about a path or read a file's bytes.
 */
#include "core/files.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/text.h"
#include "db/text_constants.h"
#include "platform/silent_delete.h"
#include "platform/uuid.h"

namespace core {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Copies the file from to the path to in folder, replacing a file there: written beside it under
// a name of its own and renamed over it once whole, so that a copy that fails (a full disk)
// leaves the old file as it was.
bool CopyFileWhole(const std::string& from, const std::string& folder, const std::string& to) {
  // The part file sits in the target's own folder, so the rename stays within one file system; the
  // UUID name keeps it from meeting an existing file, which copy_file would refuse.
  const std::string part = folder + "/" + platform::NewUuidText() + ".part";
  std::error_code ec;
  if (fs::copy_file(from, part, ec)) {
    fs::rename(part, to, ec);
    if (!ec) return true;
  }
  // Removes the part file that a failed copy or rename left behind.
  fs::remove(part, ec);
  return false;
}

}  // namespace

bool StaysInside(std::string relativePath) {
  // Example: "a\..\b" becomes "a/../b", whose second part is "..", so the answer is false; "a/..b"
  // and "a//b" pass, since only a part that is exactly ".." fails.
  std::replace(relativePath.begin(), relativePath.end(), '\\', '/');
  if (relativePath.empty() || relativePath[0] == '/') return false;
  // "C:x" and "c:/x" fail here as drive paths.
  if (relativePath.size() >= 2 && std::isalpha(static_cast<unsigned char>(relativePath[0])) &&
      relativePath[1] == ':') {
    return false;
  }
  size_t start = 0;
  for (;;) {
    size_t end = relativePath.find('/', start);
    // Compares the part between start and the next "/" (or the end) with ".."; an empty part, as
    // after a trailing "/", is allowed.
    if (relativePath.compare(start, end == std::string::npos ? std::string::npos : end - start,
                             "..") == 0) {
      return false;
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t GetFileSize64(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size);
}

int DeleteTree(const std::string& path) { return platform::DeleteSilently(path); }

int CopyTree(const std::string& source, const std::string& destination,
             const std::string& leftOut) {
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  // A source that cannot be listed answers 0 before destination is made, so nothing is created.
  if (ec) return 0;
  if (!IsDirectory(destination)) fs::create_directory(destination, ec);
  if (!IsDirectory(destination)) return 0;

  bool copied = true;
  std::error_code listError;
  // A listing that breaks off is kept in listError and turns the answer to 0 at the end; entries
  // copied before it stay.
  for (; it != fs::directory_iterator(); it.increment(listError)) {
    const std::string name = it->path().filename().string();
    // leftOut is checked only in source itself: the recursive call below passes none.
    if (name == leftOut) continue;
    const std::string from = source + "/" + name;
    const std::string to = destination + "/" + name;
    // A linked folder is not followed: a link back up the tree would recurse without end.
    const fs::file_type own = it->symlink_status(ec).type();
    if (own == fs::file_type::none) {
      copied = false;  // it may be a folder or a file that belongs in the copy
      continue;
    }
    // Unlike the type above, this one follows a link, so a link to a file is copied as that file.
    const fs::file_type target = it->status(ec).type();
    if (target == fs::file_type::directory) {
      // Only a real folder whose name does not begin with "." is copied; a link to a folder is
      // skipped without counting as a failure.
      if (own == fs::file_type::directory && name[0] != '.' && CopyTree(from, to) != 1) {
        copied = false;
      }
    } else if (target == fs::file_type::regular && !CopyFileWhole(from, destination, to)) {
      copied = false;
    }
  }
  return copied && !listError ? 1 : 0;
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  ListFolder(folder, &entries);
  return entries;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  std::error_code ec;
  bool typesRead = true;
  // The loop stops at the first listing error; the entries read before it stay in *entries.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const fs::file_type type = it->symlink_status(typeError).type();
    // Such an entry may be a folder: a caller that took it for a file would skip or delete
    // what it holds.
    if (type == fs::file_type::none) typesRead = false;
    entries->push_back(
        FolderEntry{it->path().filename().string(), type == fs::file_type::directory});
  }
  return !ec && typesRead;
}

std::string PrepareUploadFolder(const std::string& programFolder, const std::string& uuid) {
  // The UUID becomes a folder name: any other text could name a folder outside "task_wav_up".
  if (programFolder.empty() || !IsUuidText(uuid)) return "";
  const std::string uploads = programFolder + "/" + sql::kTaskWavUpDir;
  const std::string folder = uploads + "/" + uuid;
  std::error_code ec;
  if (!IsDirectory(uploads)) fs::create_directory(uploads, ec);
  // An existing folder keeps its subfolders; only its other entries, which include links, are
  // deleted.
  if (IsDirectory(folder)) {
    for (const FolderEntry& entry : ListFolder(folder)) {
      if (!entry.isFolder) DeleteTree(folder + "/" + entry.name);
    }
  } else {
    fs::create_directory(folder, ec);
  }
  // Answers "" when the folder could not be made, for example when "task_wav_up" exists as a file.
  return IsDirectory(folder) ? folder : "";
}

double GetWavDurationSeconds(const std::string& path) {
  if (!PathExists(path)) return 0;
  SF_INFO info{};
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
  if (sound == nullptr) return 0;
  sf_close(sound);
  if (info.samplerate <= 0) return 0;
  // Integer division drops the fraction: 40000 frames at 16000 Hz give 2 seconds, not 2.5.
  return static_cast<double>(info.frames / info.samplerate);
}

bool IsImageFile(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  unsigned char head[2];
  if (!file || std::fread(head, 1, 2, file.get()) != 2) return false;
  return (head[0] == 'B' && head[1] == 'M') || (head[0] == 0xFF && head[1] == 0xD8) ||
         (head[0] == 'G' && head[1] == 'I') || (head[0] == 0x89 && head[1] == 0x50);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) == 0 && st.st_size > 0) {
    // Reserving the size up front avoids repeated growth; the loop below still reads until fread
    // gives nothing, so a file whose size changed is read to its end.
    bytes->reserve(bytes->size() + static_cast<size_t>(st.st_size));
  }
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes->append(buffer, got);
  // A read error, such as fread on a folder, answers false; the bytes read before it stay
  // appended.
  return !std::ferror(file.get());
}

bool ReadFileText(const std::string& path, std::string* out) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  // Reading into a local string first leaves out untouched on failure; strlen cuts the text at the
  // first zero byte.
  out->append(bytes.c_str(), std::strlen(bytes.c_str()));
  return true;
}

}  // namespace core
