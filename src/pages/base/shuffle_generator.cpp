#include "pages/base/shuffle_generator.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "pages/base/page_request.h"

namespace pages {

ShuffleGenerator::ShuffleGenerator(const PageRequest& request)
    : state_(static_cast<uint32_t>(request.now())) {}

int ShuffleGenerator::draw() {
  // state = state * 214013 + 2531011 (mod 2^32); the draw is bits 16 to 30 of the new state.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

void ShuffleOrder(std::vector<int>& order, ShuffleGenerator& rand) {
  for (size_t p = 1; p < order.size(); ++p) {
    const uint32_t i = static_cast<uint32_t>(p + 1);
    // r is uniform over 0..m; a range below i is widened until it covers it (or is full).
    uint32_t r = static_cast<uint32_t>(rand.draw()) & 0x7FFFu;
    uint32_t m = 0x7FFFu;
    while (m < i && m != 0xFFFFFFFFu) {
      r = (r << 15) | (static_cast<uint32_t>(rand.draw()) & 0x7FFFu);
      m = (m << 15) | 0x7FFFu;
    }
    std::swap(order[p], order[r % i]);
  }
}

}  // namespace pages
