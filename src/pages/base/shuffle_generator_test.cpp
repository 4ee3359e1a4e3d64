#include "pages/base/shuffle_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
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
