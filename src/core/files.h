#pragma once
// Small helpers over the file system: tests, sizes, silent deletion, folder copies, whole-file
// readers. Paths are ANSI texts joined with "/". Stateless; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// True when relativePath, joined to a folder, cannot lead out of it: read with "\" as "/", it is
// not empty, not absolute, starts with no drive letter and has no ".." part.
bool StaysInside(std::string relativePath);

// True when path exists and is a folder.
bool IsDirectory(const std::string& path);

// True when path exists, file or folder.
bool PathExists(const std::string& path);

// True when path is a regular file (or a link to one).
bool IsRegularFile(const std::string& path);

// The file's size in bytes; 0 when it cannot be read (missing path, a folder).
int64_t GetFileSize64(const std::string& path);

// Deletes a file, or a folder with everything in it, silently. Answers 0 on success, nonzero
// on failure, also when nothing exists at path.
int DeleteTree(const std::string& path);

// Copies the content of the folder source into destination, creating destination (one level)
// when it is not a folder and replacing files that exist there. Subfolders whose names begin
// with "." are skipped, and so is the entry of source named leftOut (none when it is empty);
// files whose names begin with "." are copied, through links; links to folders and entries that
// are neither file nor folder are skipped. Each file goes into place whole: written beside its
// target and renamed over it, so a copy that fails leaves the file there as it was. Answers 1
// when everything was copied; 0 when source or a folder below it cannot be listed (its listing
// broke off, or the type of an entry cannot be read), a folder of destination cannot be made or
// a file cannot be copied. The copy goes on past such a failure with the other entries.
int CopyTree(const std::string& source, const std::string& destination,
             const std::string& leftOut = std::string());

// One entry of a folder listing: its name and whether it is a folder itself (a link to a
// folder is not).
struct FolderEntry {
  std::string name;
  bool isFolder = false;
};

// The entries of folder, without "." and "..", read in full before the answer so that the
// caller may delete them while walking it. Empty when folder cannot be listed.
std::vector<FolderEntry> ListFolder(const std::string& folder);

// As above, into *entries (emptied first). False when folder cannot be listed, its listing
// broke off or the type of an entry cannot be read (that entry is in *entries as no folder);
// *entries then holds what was read.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries);

// Makes the upload folder of one result or dubbing track, programFolder/task_wav_up/<uuid>,
// ready for a fresh set of recordings: creates "task_wav_up" and the folder where they are not
// folders, and otherwise deletes every file directly inside the folder (subfolders are kept).
// Answers the folder's path once it is a folder; "" when programFolder is empty or uuid fails
// IsUuidText (nothing is created or deleted), or when the folder could not be made.
std::string PrepareUploadFolder(const std::string& programFolder, const std::string& uuid);

// Whole seconds of a sound file (frames / sample rate, the fraction dropped); 0 when the file
// is missing or cannot be read as sound.
double GetWavDurationSeconds(const std::string& path);

// True when the file's first two bytes are those of a BMP, JPEG, GIF or PNG picture; false for
// other or fewer bytes and for a file that cannot be opened.
bool IsImageFile(const std::string& path);

// Appends every byte of the file at path to *bytes. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

// Reads the whole file and appends its bytes up to the first zero byte to out. False when the
// file cannot be opened or read to its end.
bool ReadFileText(const std::string& path, std::string* out);

}  // namespace core
