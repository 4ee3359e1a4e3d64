/*
 * Turns an audio length and a factor into whole recording seconds, with a floor.
 */
#include "pages/base/record_time.h"

#include "core/files.h"

namespace pages {

int RecordTime(double seconds, double factor) {
  double x = seconds * factor;
  // Products of 1 or less stay fractional; the floor replaces them.
  if (x > 1) x = static_cast<int>(x + 0.5);
  return x < kMinRecordTime ? kMinRecordTime : static_cast<int>(x);
}

int AudioRecordTime(const std::string& path, double factor) {
  if (path.empty()) return kMinRecordTime;
  return RecordTime(core::GetWavDurationSeconds(path), factor);
}

}  // namespace pages
