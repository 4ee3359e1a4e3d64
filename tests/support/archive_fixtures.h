#pragma once
// Builders of archive fixtures: gzip data and zip files made in the test (or benchmark) that
// uses them. Header-only; any thread.

#include <zip.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The gzip form of bytes; empty on a zlib failure.
inline std::string Gzip(const std::string& bytes, int level = Z_DEFAULT_COMPRESSION) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&zs, bytes.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string();
}

// The gzip form of runs of repeated bytes (each a byte and its count), deflated piece by
// piece so the runs never sit in memory at once.
inline std::string GzipRuns(const std::vector<std::pair<char, size_t>>& runs) {
  z_stream zs{};
  if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  char buffer[1 << 16];
  for (size_t run = 0; run < runs.size(); ++run) {
    const std::string piece(1 << 20, runs[run].first);
    size_t left = runs[run].second;
    int flush = Z_NO_FLUSH;
    do {
      const size_t taken = left < piece.size() ? left : piece.size();
      left -= taken;
      flush = left == 0 && run + 1 == runs.size() ? Z_FINISH : Z_NO_FLUSH;
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      zs.avail_in = static_cast<uInt>(taken);
      do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        deflate(&zs, flush);
        out.append(buffer, sizeof buffer - zs.avail_out);
      } while (zs.avail_out == 0);
    } while (left > 0);
  }
  deflateEnd(&zs);
  return out;
}

// The gzip form of `count` zero bytes, deflated piece by piece so the zeros never sit in
// memory at once.
inline std::string GzipZeros(size_t count) { return GzipRuns({{'\0', count}}); }

struct ZipEntry {
  std::string name;  // stored as given; a name ending in "/" makes a folder entry
  std::string data;
};

// Writes a zip file holding the entries in order, deflated. False on a minizip failure.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries,
                     int level = Z_DEFAULT_COMPRESSION) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, level, 0) == ZIP_OK;
    ok = ok &&
         zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace testsupport
