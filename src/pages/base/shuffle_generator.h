#pragma once
// The pseudo-random numbers of the pages that shuffle what they show: the C runtime's linear
// congruential rand, held per rendering instead of per thread, so that one rendering draws one
// sequence from one seeding. One object per rendering, used on its thread.

#include <cstdint>
#include <vector>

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

// Shuffles order in place: for each position p from 1 on, swaps order[p] with order[r mod
// (p + 1)], where r is one draw, widened by further draws 15 bits at a time while the draws'
// range is smaller than p + 1. Draws nothing for fewer than two entries.
void ShuffleOrder(std::vector<int>& order, ShuffleGenerator& rand);

}  // namespace pages
