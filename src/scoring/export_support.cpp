#include "scoring/export_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "scoring/variant_engine.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/front_end.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr float kLowestFactor = 0.5f;
constexpr float kHighestFactor = 1.5f;
constexpr double kMegabyte = 1048576;
constexpr double kRoomyMemoryMiB = 2000;  // from here on the decoder is not limited
constexpr double kDecoderShare = 0.6;
constexpr long kMostMemoryBudgetMiB = 1048576;  // 1 TiB: far beyond any machine it runs on
// A step reads the previous frame's row and writes the current one; a ring of one row copies it.
constexpr uint64_t kLeastRows = 2;
constexpr uint64_t kRowBytesPerNode = kCellsPerNode * sizeof(TrellisCell);
constexpr uint64_t kMegabyteBytes = 1048576;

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
  // Written so that NaN, for which every comparison is false, is out of range too.
  return factor >= kLowestFactor && factor <= kHighestFactor ? factor : 1.0f;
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
  const int limit = static_cast<int>(kDecoderShare * available);
  decoder->setMemoryLimit(limit);
  Variant().memoryLimitMiB = limit;
}

int MemoryBudgetMiB() {
  const char* value = std::getenv(kMemoryBudgetVariable);
  if (value == nullptr || *value < '0' || *value > '9') return kDefaultMemoryBudgetMiB;
  char* end = nullptr;
  errno = 0;
  const long mib = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || mib < 1 || mib > kMostMemoryBudgetMiB) {
    return kDefaultMemoryBudgetMiB;
  }
  return static_cast<int>(mib);
}

// A ring of r rows for n nodes takes r × n × 72 bytes. The decoder keeps kDefaultRingFrames rows,
// or limit × 1048576 ÷ (n × 72) under a limit; over the budget B it gets the limit B instead.
bool FitDecoderToBudget(size_t nodes) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  ViterbiDecoder* decoder = Engine().decoder.get();
  if (decoder == nullptr) return false;
  const uint64_t rowBytes = std::max<uint64_t>(nodes, 1) * kRowBytesPerNode;
  const int budget = MemoryBudgetMiB();
  const uint64_t budgetBytes = static_cast<uint64_t>(budget) * kMegabyteBytes;
  if (kLeastRows * rowBytes > budgetBytes) return false;
  const int limit = Variant().memoryLimitMiB;
  const uint64_t rows =
      limit > 0 ? std::max<uint64_t>(static_cast<uint64_t>(limit) * kMegabyteBytes / rowBytes, 1)
                : static_cast<uint64_t>(kDefaultRingFrames);
  if (rows * rowBytes > budgetBytes) {
    decoder->setMemoryLimit(budget);
    Variant().memoryLimitMiB = budget;
  }
  return true;
}

// The trellis holds one row of nodes × 72 bytes for each of the F frames the front end makes
// of the samples: F × n × 72 bytes, whatever part of it spills.
bool WholeTrellisFitsBudget(size_t nodes, int samples) {
  const uint64_t frames = static_cast<uint64_t>(std::max(FrameCount(samples), 0));
  const uint64_t rowBytes = std::max<uint64_t>(nodes, 1) * kRowBytesPerNode;
  const uint64_t bound =
      kWholeTrellisBudgets * static_cast<uint64_t>(MemoryBudgetMiB()) * kMegabyteBytes;
  return frames <= bound / rowBytes;
}

void WriteText(char* buffer, int capacity, std::string_view text) {
  if (buffer == nullptr || capacity <= 0) return;
  const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace SPEECH_ENGINE_NAMESPACE
