#include "core/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/files.h"
#include "core/text.h"

namespace core {

namespace {

// Zip entries are copied in chunks of this size.
constexpr size_t kZipChunk = 8192;
// Longest entry name read from an archive, terminating zero included.
constexpr size_t kZipNameBuffer = 512;

enum class Inflated {
  kEnded,     // the stream ended
  kFull,      // the output has no more room and the stream goes on
  kNotGzip,   // the data does not start with a gzip header
  kCorrupt,   // the stream is damaged
  kCutShort,  // the input ended before the stream did
};

// Inflates the gzip stream in[0, inCount) into out[0, outSize). When out is full, grow(produced)
// is asked for a larger buffer holding the produced bytes; it answers {buffer, size} and a size
// not above produced means there is no more room. *produced receives the bytes written.
template <typename Grow>
Inflated InflateGzip(const unsigned char* in, size_t inCount, unsigned char* out, size_t outSize,
                     size_t* produced, Grow grow) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return Inflated::kCorrupt;
  gz_header head{};
  inflateGetHeader(&zs, &head);

  size_t inPos = 0;
  auto feed = [&] {
    size_t chunk = std::min<size_t>(inCount - inPos, UINT_MAX);
    zs.next_in = const_cast<unsigned char*>(in + inPos);
    zs.avail_in = static_cast<uInt>(chunk);
    inPos += chunk;
  };
  feed();

  unsigned char spare = 0;  // zlib wants a valid output pointer even with no room
  size_t done = 0;
  Inflated result;
  for (;;) {
    bool noRoom = false;
    if (done == outSize) {
      std::pair<unsigned char*, size_t> bigger = grow(done);
      if (bigger.second > done) {
        out = bigger.first;
        outSize = bigger.second;
      } else {
        noRoom = true;
      }
    }
    const uInt avail = static_cast<uInt>(std::min<size_t>(outSize - done, UINT_MAX));
    zs.next_out = noRoom ? &spare : out + done;
    zs.avail_out = avail;
    int rc = inflate(&zs, Z_NO_FLUSH);
    done += avail - zs.avail_out;
    if (rc == Z_STREAM_END) {
      result = Inflated::kEnded;
      break;
    }
    if (rc == Z_DATA_ERROR) {
      result = head.done == 1 ? Inflated::kCorrupt : Inflated::kNotGzip;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      result = Inflated::kCorrupt;
      break;
    }
    // Without room the last call could only finish the stream's trailer.
    if (noRoom) {
      result = Inflated::kFull;
      break;
    }
    if (zs.avail_out == 0) continue;
    if (zs.avail_in == 0) {
      if (inPos < inCount) {
        feed();
        continue;
      }
      result = Inflated::kCutShort;
      break;
    }
    if (rc == Z_BUF_ERROR) {  // room and input, yet no progress
      result = Inflated::kCorrupt;
      break;
    }
  }
  inflateEnd(&zs);
  *produced = done;
  return result;
}

bool HasGzipMagic(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// First guess of the inflated size: ten times the file, within the limit.
size_t InflatedSizeGuess(size_t fileSize, size_t maxBytes) {
  return std::max<size_t>(1, fileSize > maxBytes / 10 ? maxBytes : fileSize * 10);
}

struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};

// Writes all of data to fd; false on a write error.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Copies the current entry, already opened, to target. False on a read, write or check error.
bool CopyEntry(unzFile zip, const std::string& target) {
  // Replacing means a new file: writing through an existing one would follow a link planted
  // at that name out of the destination, or change every other name of a hard-linked file.
  ::unlink(target.c_str());
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    unzCloseCurrentFile(zip);
    return false;
  }
  char chunk[kZipChunk];
  bool ok = true;
  for (;;) {
    int got = unzReadCurrentFile(zip, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 || !WriteAll(fd, chunk, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  ok = ::close(fd) == 0 && ok;
  // Closing the entry checks its CRC: damaged data must not count as unpacked.
  return unzCloseCurrentFile(zip) == UNZ_OK && ok;
}

int Extract(const std::string& zipPath, const std::string& destination, bool flat) {
  std::unique_ptr<void, ZipCloser> zip(unzOpen64(zipPath.c_str()));
  if (!zip) return -1;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return -1;

  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    if (i > 0 && unzGoToNextFile(zip.get()) != UNZ_OK) return -1;
    char nameBuffer[kZipNameBuffer];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.get(), &info, nameBuffer, sizeof nameBuffer, nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      return -1;
    }
    // A name cut to fit the buffer would land under another name.
    if (info.size_filename >= sizeof nameBuffer) return -1;
    const std::string name(nameBuffer);
    if (!StaysInside(name)) return -1;

    if (name.back() == '/') {
      if (!flat) MakeZipEntryDirs(name, destination);
      continue;
    }
    std::string target;
    if (flat) {
      const std::string bare = FileNameOfPath(name);
      if (bare.empty() || bare == "." || bare == "..") return -1;
      target = destination + "/" + bare;
    } else {
      target = destination + "/" + name;
    }
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) return -1;
    if (!flat) MakeZipEntryDirs(name, destination);
    if (!CopyEntry(zip.get(), target)) return -1;
  }
  return 0;
}

}  // namespace

int GunzipBuffer(const unsigned char* in, size_t inCount, unsigned char* out, size_t* outLength) {
  size_t produced = 0;
  Inflated r = InflateGzip(in, inCount, out, *outLength, &produced, [](size_t done) {
    return std::pair<unsigned char*, size_t>(nullptr, done);
  });
  if (r != Inflated::kEnded && r != Inflated::kFull) return -1;
  *outLength = produced;
  return 0;
}

std::string ReadGzipFile(const std::string& path, size_t maxBytes) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes) || bytes.empty()) return std::string();
  if (!HasGzipMagic(bytes)) return bytes;

  std::string text(InflatedSizeGuess(bytes.size(), maxBytes), '\0');
  // Each larger buffer is a fresh one of exactly the size asked for, so the text never holds
  // more than maxBytes.
  auto grow = [&text, maxBytes](size_t done) {
    if (text.size() >= maxBytes) return std::pair<unsigned char*, size_t>(nullptr, done);
    const size_t size = text.size() > maxBytes / 2 ? maxBytes : text.size() * 2;
    std::string bigger;
    bigger.reserve(size);
    bigger.assign(text, 0, done);
    bigger.resize(size);
    text.swap(bigger);
    return std::pair<unsigned char*, size_t>(reinterpret_cast<unsigned char*>(&text[0]), size);
  };
  size_t produced = 0;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
  switch (InflateGzip(in, bytes.size(), reinterpret_cast<unsigned char*>(&text[0]), text.size(),
                      &produced, grow)) {
    case Inflated::kEnded:
      text.resize(produced);
      return text;
    case Inflated::kNotGzip:
      return bytes;
    default:
      return std::string();
  }
}

void MakeZipEntryDirs(const std::string& name, const std::string& destination) {
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string folder = destination + "/" + name.substr(0, slash + 1);
    if (!IsDirectory(folder)) ::mkdir(folder.c_str(), 0755);
  }
}

int ExtractZipToFolder(const std::string& zipPath, const std::string& destination) {
  return Extract(zipPath, destination, false);
}

int ExtractZipFlat(const std::string& zipPath, const std::string& destination) {
  return Extract(zipPath, destination, true);
}

}  // namespace core
