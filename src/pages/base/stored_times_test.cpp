#include "pages/base/stored_times.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "core/text.h"
#include "pages/base/page_request.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace stored_times_test {

// A page that only builds a request, so the test can read its clock.
class ClockPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string&) override { return ""; }
};

class StoredTimesTest : public testsupport::PageFixture {
 protected:
  int64_t storedScaleNow() {
    ClockPage page(writeTemplate("clock.tpl", ""));
    PageRequest request(page, "");
    return NowOnStoredScale(request);
  }
};

// The tests run in Asia/Shanghai, which kept daylight saving in the summers of 1986 to 1991:
// there the plain clock and the stored times part by an hour.
TEST_F(StoredTimesTest, NowComparesWithStoredTimesInEverySeason) {
  const struct {
    const char* label;
    int year, month, day, hour;
    const char* stored;
  } cases[] = {
      {"winter", 2025, 1, 2, 8, "20250102080000"},
      {"daylight saving", 1988, 7, 1, 12, "19880701120000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_isdst = -1;
    engine_.setLocalNow(std::mktime(&local));
    int64_t stored = 0;
    ASSERT_TRUE(core::ParseDateTime14(c.stored, stored));
    EXPECT_EQ(storedScaleNow(), stored);
  }
}

}  // namespace stored_times_test
}  // namespace pages
