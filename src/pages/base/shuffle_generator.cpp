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

std::vector<size_t> InsertionOrder(size_t count, ShuffleGenerator& rand) {
  std::vector<size_t> places(count, 0);
  for (size_t i = 1; i < count; ++i) places[i] = static_cast<size_t>(rand.draw()) % (i + 1);

  // Walked backwards, entry i takes the (places[i] + 1)-th slot still free: the entries inserted
  // after it hold the slots they end in, and the free slots, in order, are the list that entry
  // i went into. The free slots are counted in a Fenwick tree (tree[k] counts the slots
  // k - lowbit(k) + 1 .. k, from 1), so each step is a descent of log count levels.
  std::vector<size_t> tree(count + 1, 0);
  for (size_t k = 1; k <= count; ++k) {
    tree[k] += 1;
    const size_t parent = k + (k & (~k + 1));
    if (parent <= count) tree[parent] += tree[k];
  }
  size_t top = 1;
  while (top * 2 <= count) top *= 2;

  std::vector<size_t> order(count);
  for (size_t i = count; i-- > 0;) {
    // The largest k whose slots 1..k hold at most places[i] free ones; slot k + 1 is the one.
    size_t k = 0;
    size_t before = places[i];
    for (size_t step = top; step > 0; step /= 2) {
      if (k + step <= count && tree[k + step] <= before) {
        k += step;
        before -= tree[k];
      }
    }
    order[k] = i;
    for (size_t at = k + 1; at <= count; at += at & (~at + 1)) tree[at] -= 1;
  }
  return order;
}

}  // namespace pages
