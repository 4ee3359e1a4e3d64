#include "scoring/export_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "speech/engine/engine_state.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr float kLowestFactor = 0.5f;
constexpr float kHighestFactor = 1.5f;
constexpr double kMegabyte = 1048576;
constexpr double kRoomyMemoryMiB = 2000;  // from here on the decoder is not limited
constexpr double kDecoderShare = 0.6;

std::function<double()>& MemorySource() {
  static std::function<double()> source;  // guarded by EngineMutex()
  return source;
}

// MemAvailable of /proc/meminfo, which gives it in kB (KiB).
double MemAvailableMiB() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    double kib = 0;
    if (fields >> key >> kib && key == "MemAvailable:") return kib * 1024 / kMegabyte;
  }
  return -1;
}

}  // namespace

int PathKind(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  return S_ISDIR(info.st_mode) ? 2 : 1;
}

float NormalizeFactor(float factor) {
  return factor < kLowestFactor || factor > kHighestFactor ? 1.0f : factor;
}

double AvailableMemoryMiB() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  return MemorySource() ? MemorySource()() : MemAvailableMiB();
}

void SetAvailableMemorySource(std::function<double()> source) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  MemorySource() = std::move(source);
}

void LimitDecoderMemory() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  ViterbiDecoder* decoder = Engine().decoder.get();
  if (decoder == nullptr) return;
  const double available = AvailableMemoryMiB();
  if (available < 0 || available >= kRoomyMemoryMiB) return;
  decoder->setMemoryLimit(static_cast<int>(kDecoderShare * available));
}

void WriteText(char* buffer, int capacity, const std::string& text) {
  if (buffer == nullptr || capacity <= 0) return;
  const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace SPEECH_ENGINE_NAMESPACE
