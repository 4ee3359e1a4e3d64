#pragma once
// Little-endian reading and writing of the engine's data files, which are read and written whole.
// ByteReader borrows a buffer and never reads past its end: a read that does not fit fails and
// leaves the position where it was. No shared state; any thread.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

class ByteReader {
 public:
  // Reads the size bytes from data on; the buffer must outlive the reader.
  ByteReader(const char* data, size_t size) : data_(data), size_(size) {}

  size_t position() const { return position_; }
  size_t remaining() const { return size_ - position_; }

  // False, reading nothing, when fewer than 4 bytes remain.
  bool readInt32(int32_t* value) {
    uint32_t bits = 0;
    if (!readBits(&bits)) return false;
    *value = static_cast<int32_t>(bits);
    return true;
  }
  bool readFloat(float* value) {
    uint32_t bits = 0;
    if (!readBits(&bits)) return false;
    std::memcpy(value, &bits, sizeof bits);
    return true;
  }
  // False, reading nothing, when fewer than 8 bytes remain.
  bool readDouble(double* value) {
    if (remaining() < 8) return false;
    uint32_t low = 0, high = 0;
    readBits(&low);
    readBits(&high);
    const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
    std::memcpy(value, &bits, sizeof bits);
    return true;
  }
  // The next count bytes, or false, reading nothing, when fewer remain.
  bool readBytes(size_t count, const char** bytes) {
    if (count > remaining()) return false;
    *bytes = data_ + position_;
    position_ += count;
    return true;
  }

 private:
  bool readBits(uint32_t* bits) {
    if (remaining() < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data_ + position_);
    *bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    position_ += 4;
    return true;
  }

  const char* data_;
  size_t size_;
  size_t position_ = 0;
};

inline void AppendInt32(std::string* out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(bits >> shift));
}

inline void AppendFloat(std::string* out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendInt32(out, static_cast<int32_t>(bits));
}

inline void AppendDouble(std::string* out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendInt32(out, static_cast<int32_t>(static_cast<uint32_t>(bits)));
  AppendInt32(out, static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
}

// The whole file at path, or false when it cannot be opened.
inline bool ReadFileBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->clear();
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes->append(chunk, static_cast<size_t>(in.gcount()));
  }
  return true;
}

// Replaces the file at path by bytes; false when it cannot be written completely.
inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace SPEECH_ENGINE_NAMESPACE
