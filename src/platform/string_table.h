#pragma once
// The program file's string resources, compiled in. The two server addresses come from the
// build settings BREVALLE_API_BASE_URL and BREVALLE_SECOND_BASE_URL. Any thread.

#include <cstdint>

namespace platform {

inline constexpr uint32_t kTitleStringId = 103;            // main window title
inline constexpr uint32_t kVersionStringId = 104;          // version text
inline constexpr uint32_t kSecondServerUrlStringId = 105;  // second server base URL
inline constexpr uint32_t kWindowClassStringId = 109;      // main window class name
inline constexpr uint32_t kApiServerUrlStringId = 120;     // API server base URL

// Copies string id into buffer, cut to bufferChars - 1 units, and a terminating zero.
// Answers the number of units copied; 0 (and an empty buffer when there is room) for an
// unknown id, and 0 without writing when buffer is null or bufferChars is not positive.
int LoadString(uint32_t id, char16_t* buffer, int bufferChars);

}  // namespace platform
