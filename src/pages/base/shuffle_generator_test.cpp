#include "pages/base/shuffle_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "pages/base/page_request.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace shuffle_generator_test {

std::vector<int> FourDraws(ShuffleGenerator& generator) {
  std::vector<int> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(generator.draw());
  return draws;
}

TEST(ShuffleGenerator, DrawsTheRuntimesSequenceOfASeed) {
  const struct {
    uint32_t seed;
    std::vector<int> draws;
  } cases[] = {
      {1, {41, 18467, 6334, 26500}},
      {0xFFFFFFFFu, {35, 29739, 3374, 11141}},  // the state wraps at 2^32
      {1700000000u, {28462, 1027, 22663, 25444}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    ShuffleGenerator generator(c.seed);
    EXPECT_EQ(FourDraws(generator), c.draws);
  }
}

TEST(ShuffleOrder, ShufflesWithTheDrawsOfOneSeeding) {
  const struct {
    std::vector<int> order;
    std::vector<int> shuffled;
    int draws;  // how many numbers the shuffle took
  } cases[] = {
      {{}, {}, 0},
      {{0}, {0}, 0},
      {{0, 1}, {0, 1}, 1},  // 41 mod 2 is 1: position 1 stays
      {{0, 1, 2, 3}, {0, 1, 3, 2}, 3},
      {{0, 1, 2, 3, 4}, {4, 1, 3, 2, 0}, 4},
      {{7, 8, 9, 10}, {7, 8, 10, 9}, 3},  // entries are moved, not renumbered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order.size());
    ShuffleGenerator generator(1);
    std::vector<int> order = c.order;
    ShuffleOrder(order, generator);
    EXPECT_EQ(order, c.shuffled);
    // The generator goes on where the shuffle left it.
    ShuffleGenerator reference(1);
    for (int i = 0; i < c.draws; ++i) reference.draw();
    EXPECT_EQ(generator.draw(), reference.draw());
  }
}

TEST(ShuffleOrder, WidensTheDrawOncePositionsPassItsRange) {
  // Positions 32767 and 32768 need more than 15 bits: each takes a second draw.
  std::vector<int> order(32769);
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  ShuffleGenerator generator(1);
  ShuffleOrder(order, generator);
  ShuffleGenerator reference(1);
  for (int i = 0; i < 32768 + 2; ++i) reference.draw();
  EXPECT_EQ(generator.draw(), reference.draw());
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], static_cast<int>(i));
}

// The order as a list that every entry is inserted into, walked to its place.
std::vector<size_t> InsertedOneByOne(size_t count, ShuffleGenerator& rand) {
  std::list<size_t> order;
  for (size_t i = 0; i < count; ++i) {
    const size_t place = i == 0 ? 0 : static_cast<size_t>(rand.draw()) % (i + 1);
    order.insert(std::next(order.begin(), static_cast<std::ptrdiff_t>(place)), i);
  }
  return std::vector<size_t>(order.begin(), order.end());
}

TEST(InsertionOrder, GivesTheOrderOfInsertingEachEntryAtItsDraw) {
  // Seeded with 1: 41 % 2 = 1, 18467 % 3 = 2, 6334 % 4 = 2.
  ShuffleGenerator four(1);
  EXPECT_EQ(InsertionOrder(4, four), (std::vector<size_t>{0, 1, 3, 2}));
  for (const uint32_t seed : {1u, 7u, 1700000000u}) {
    for (const size_t count : {0, 1, 2, 3, 5, 8, 100, 1023, 1024, 1025, 3000}) {
      SCOPED_TRACE(std::to_string(seed) + " " + std::to_string(count));
      ShuffleGenerator generator(seed);
      ShuffleGenerator reference(seed);
      EXPECT_EQ(InsertionOrder(count, generator), InsertedOneByOne(count, reference));
      // Both took the same draws.
      EXPECT_EQ(generator.draw(), reference.draw());
    }
  }
}

// A page that prints the first draws of its rendering's generator.
class DrawingPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override {
    PageRequest request(*this, query);
    ShuffleGenerator generator(request);
    std::string draws;
    for (int draw : FourDraws(generator)) draws += std::to_string(draw) + " ";
    request.param("DRAWS") = draws;
    return request.output();
  }
};

class ShuffleGeneratorTest : public testsupport::PageFixture {};

TEST_F(ShuffleGeneratorTest, ARenderingSeedsWithTheLowBitsOfItsTime) {
  DrawingPage page(writeTemplate("draws.tpl", "<TMPL_VAR DRAWS>"));
  engine_.setLocalNow(1700000000);
  EXPECT_EQ(page.render(""), "28462 1027 22663 25444 ");
  // Beyond 2^32 seconds only the low 32 bits seed.
  engine_.setLocalNow(int64_t{1} << 32 | 1700000000);
  EXPECT_EQ(page.render(""), "28462 1027 22663 25444 ");
}

}  // namespace shuffle_generator_test
}  // namespace pages
