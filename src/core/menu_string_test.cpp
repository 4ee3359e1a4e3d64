/*
 * Tests the engine's stored menu text: a second set replaces the one row, and get answers false
 * with its output untouched until a set. A dropped table is recreated, and with no user chosen
 * nothing is stored or created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/schema.h"
#include "db/table.h"
#include "tests/support/initialize_info.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

class MenuStringTest : public ::testing::Test {
 protected:
  void openUser3Database() {
    engine_.configure(dir_.path(), "", "", "");
    engine_.switchUser(3);
    // Asserting the open stops a test early rather than checking menus against no database.
    ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  }

  std::vector<std::string> storedMenus() {
    // Reads every stored menuString value, so a duplicate row shows up as a second element.
    return testsupport::InitializeInfoValues(engine_.openUserDatabase().getHandle(), "menuString");
  }

  testsupport::TempDir dir_;
  RunningEngine engine_;
};

TEST_F(MenuStringTest, AddsTheRowOnceAndThenReplacesItsText) {
  openUser3Database();
  engine_.setMenuString("first");
  EXPECT_EQ(storedMenus(), std::vector<std::string>{"first"});
  engine_.setMenuString("it's the second");
  EXPECT_EQ(storedMenus(), std::vector<std::string>{"it's the second"});
}

TEST_F(MenuStringTest, GetAnswersTheStoredMenuOnceOneIsSet) {
  openUser3Database();
  std::string menu = "untouched";
  EXPECT_FALSE(engine_.getMenuString(menu));
  EXPECT_EQ(menu, "untouched");
  engine_.setMenuString("<m/>");
  EXPECT_TRUE(engine_.getMenuString(menu));
  EXPECT_EQ(menu, "<m/>");
}

TEST_F(MenuStringTest, CreatesAMissingTable) {
  openUser3Database();
  sql::Table table(engine_.openUserDatabase().getHandle(), "ovt_initializeInfo",
                   sql::kOvtInitializeInfo);
  ASSERT_TRUE(table.exists());
  // A separate Table on the same handle drops the table, so setMenuString meets a database without
  // it.
  sql::Table(engine_.openUserDatabase().getHandle(), "dropper", nullptr)
      .query("drop table ovt_initializeInfo");
  ASSERT_FALSE(table.exists());
  engine_.setMenuString("menu");
  EXPECT_EQ(storedMenus(), std::vector<std::string>{"menu"});
}

TEST_F(MenuStringTest, WithoutUserDoesNothing) {
  engine_.configure(dir_.path(), "", "", "");
  engine_.setMenuString("menu");
  std::string menu;
  EXPECT_FALSE(engine_.getMenuString(menu));
  EXPECT_FALSE(engine_.userDatabase().isOpen());
  // With no user switched to, not even an empty database file may appear in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
}  // namespace core
