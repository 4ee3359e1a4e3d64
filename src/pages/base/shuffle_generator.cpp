#include "pages/base/shuffle_generator.h"

#include "pages/base/page_request.h"

namespace pages {

ShuffleGenerator::ShuffleGenerator(const PageRequest& request)
    : state_(static_cast<uint32_t>(request.now())) {}

int ShuffleGenerator::draw() {
  // state = state * 214013 + 2531011 (mod 2^32); the draw is bits 16 to 30 of the new state.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

}  // namespace pages
