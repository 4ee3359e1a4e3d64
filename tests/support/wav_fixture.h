#pragma once
// Silent sound files of a given length for tests: a 16-bit mono PCM WAV at 8000 Hz, written by
// hand so that a test needs no sound library. Header-only; test thread.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// Writes path (creating its folder) as a WAV of the given length; false when it cannot.
inline bool WriteSilentWav(const std::string& path, double seconds) {
  const uint32_t rate = 8000;
  const uint32_t dataBytes = static_cast<uint32_t>(seconds * rate) * 2;
  std::string bytes;
  const auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  bytes += "RIFF";
  put(36 + dataBytes, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  bytes += "data";
  put(dataBytes, 4);
  bytes.append(dataBytes, '\0');
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  return static_cast<bool>(out << bytes);
}

}  // namespace testsupport
