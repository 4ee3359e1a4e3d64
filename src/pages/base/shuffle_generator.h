#pragma once
// The pseudo-random numbers of the pages that shuffle what they show: the C runtime's linear
// congruential rand, held per rendering instead of per thread, so that one rendering draws one
// sequence from one seeding. One object per rendering, used on its thread.

#include <cstddef>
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

// The order that inserting count entries one by one at drawn places gives: entry 0 alone, then
// each entry i from 1 on before the element at index r mod (i + 1) of the i placed so far (at
// the end when that is i), r being one draw. Answers the entry indices in their final order;
// takes count - 1 draws (none for fewer than two entries) and O(count log count) time.
std::vector<size_t> InsertionOrder(size_t count, ShuffleGenerator& rand);

}  // namespace pages
