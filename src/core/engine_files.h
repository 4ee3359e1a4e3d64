#pragma once
// EngineFiles: RunningEngine's file tools, the file-type detector (guarded by magicLock) and
// the locks that let one MP3 decoding and one dubbing-video composition run at a time.

#include <mutex>

struct magic_set;

namespace core {

struct EngineFiles {
  std::mutex magicLock;
  magic_set* magicCookie = nullptr;  // guarded by magicLock

  std::mutex mp3DecodeLock;  // one MP3 decoding at a time
  std::mutex dubbingLock;    // one dubbing-video composition at a time
};

}  // namespace core
