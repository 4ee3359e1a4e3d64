#pragma once
// How long a practice page lets the learner record after hearing a model audio (RECORD_TIME):
// the audio's length stretched by the page's factor, in whole seconds, never below a floor.
// Stateless; any thread.

#include <string>

namespace pages {

// The time given when the audio is missing or short.
inline constexpr int kMinRecordTime = 3;

// x = seconds × factor; above 1, x is rounded half up to a whole number; the answer is x, but
// at least kMinRecordTime (5 s at 1.5 gives 8, at 2 gives 10; 1 s gives 3).
int RecordTime(double seconds, double factor);
// RecordTime of the whole seconds of the sound file at path (core::GetWavDurationSeconds);
// kMinRecordTime when path is "" or the file is missing or no sound.
int AudioRecordTime(const std::string& path, double factor);

}  // namespace pages
