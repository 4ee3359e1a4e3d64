/*
 * Checks both sources of MachineId. A set variable is returned as it stands. Without one, the id
 * derived from /etc/machine-id is 16 upper-case hex digits, the same on each call, and not found
 * in the file's own line.
 */
#include "platform/machine_id.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

namespace platform {
namespace {

class MachineIdTest : public ::testing::Test {
 protected:
  // Unsets the variable after each test, so a value set in one test never reaches the tests after
  // it.
  ~MachineIdTest() override { unsetenv(kMachineIdVariable); }
};

TEST_F(MachineIdTest, TheVariableOverridesTheComputersId) {
  setenv(kMachineIdVariable, "pc-7", 1);
  EXPECT_EQ(MachineId(), "pc-7");
}

TEST_F(MachineIdTest, DerivesAStableIdFromTheComputer) {
  // An empty value counts as unset, so MachineId falls through to the file.
  setenv(kMachineIdVariable, "", 1);
  std::ifstream file("/etc/machine-id");
  std::string raw;
  if (!std::getline(file, raw) || raw.empty()) GTEST_SKIP() << "no /etc/machine-id";
  const std::string id = MachineId();
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(MachineId(), id);
  // The derived id must not appear inside the raw line, so the file's text is not passed on as it
  // is.
  EXPECT_EQ(raw.find(id), std::string::npos);
}

}  // namespace
}  // namespace platform
