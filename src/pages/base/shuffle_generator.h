#pragma once
// The pseudo-random numbers of the pages that shuffle what they show: the C runtime's linear
// congruential rand, held per rendering instead of per thread, so that one rendering draws one
// sequence from one seeding. One object per rendering, used on its thread.

#include <cstdint>

namespace pages {

class PageRequest;

class ShuffleGenerator {
 public:
  explicit ShuffleGenerator(uint32_t seed) : state_(seed) {}
  // Seeded with the low 32 bits of request.now(), the rendering's time in seconds.
  explicit ShuffleGenerator(const PageRequest& request);

  // The next number, 0 to 32767.
  int draw();

 private:
  uint32_t state_;
};

}  // namespace pages
