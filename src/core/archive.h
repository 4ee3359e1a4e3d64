#pragma once
// Readers of gzip data and unpackers of zip archives. Paths are ANSI texts joined with "/".
// Stateless; any thread.

#include <cstddef>
#include <string>

namespace core {

// Largest inflated size ReadGzipFile accepts; a file expanding further fails instead of
// exhausting memory.
constexpr size_t kMaxGunzipBytes = size_t{256} << 20;

// Inflates the gzip stream in[0, inCount) into out, which has room for *outLength bytes.
// Answers 0 when the stream ended or out was filled, and sets *outLength to the bytes
// produced; -1 when the data is not gzip, is corrupt, or ends before the stream does.
int GunzipBuffer(const unsigned char* in, size_t inCount, unsigned char* out, size_t* outLength);

// The content of a whole file: inflated when it is gzip data, its bytes unchanged when it is
// not. The empty text when the file cannot be read or is empty, when gzip data is corrupt or
// cut short, or when it would inflate to more than maxBytes.
std::string ReadGzipFile(const std::string& path, size_t maxBytes = kMaxGunzipBytes);

// Creates the folders named by the zip entry name below destination: for each "/" in name,
// destination + "/" + the name up to and including that "/". The part after the last "/" is
// not created.
void MakeZipEntryDirs(const std::string& name, const std::string& destination);

// Unpacks every entry of the zip file below destination, keeping the entries' relative paths
// and replacing existing files. Answers 0 on success, -1 on failure; files written before a
// failure stay in place. An entry whose name is absolute, holds a drive letter or climbs out
// with ".." ("\" counts as "/") fails the extraction before anything of it is written.
int ExtractZipToFolder(const std::string& zipPath, const std::string& destination);

// As ExtractZipToFolder, but folder entries are skipped and every file is written to
// destination + "/" + its bare name (the part after the last "/" or "\"), later entries
// replacing earlier ones of the same name. No folder is created. A bare name that is empty,
// "." or ".." fails the extraction.
int ExtractZipFlat(const std::string& zipPath, const std::string& destination);

}  // namespace core
