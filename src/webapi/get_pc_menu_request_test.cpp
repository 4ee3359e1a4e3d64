/*
 * Runs GetPCMenuRequest against a table of reply bodies. Only character data of a top-level "menu"
 * may be stored, and anything else must keep the earlier menu; the address is checked too.
 */
#include "webapi/get_pc_menu_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/user_database.h"
#include "tests/support/case_name.h"
#include "tests/support/initialize_info.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using testsupport::Reply;

class GetPCMenuRequestTest : public testsupport::WebApiFixture {
 protected:
  // User 7 with a stored "old menu", so a refused reply can be seen leaving it in place.
  GetPCMenuRequestTest() {
    engine_.switchUser(7);
    engine_.setMenuString("old menu");
  }

  std::vector<std::string> storedMenus() {
    // Expecting exactly one value shows that storing replaces the menu rather than adding a
    // second.
    return testsupport::InitializeInfoValues(engine_.openUserDatabase().getHandle(), "menuString");
  }
};

struct MenuCase {
  std::string name;
  std::string body;
  // The expected loadReply result; for EmptyCdata it differs from whether a menu is stored.
  bool loaded;
  std::string menu;  // empty: refused, the old menu stays
};

class GetPCMenuReplyTest : public GetPCMenuRequestTest,
                           public ::testing::WithParamInterface<MenuCase> {};

TEST_P(GetPCMenuReplyTest, StoresTheCharacterDataOfTheTopLevelMenu) {
  const MenuCase& c = GetParam();
  server_.route("GET", "/ovt/ovtInterface/teacherAction/getPCMenu.do?userId=7",
                Reply::text(c.body));
  GetPCMenuRequest request(secondBaseUrl(), engine_);
  request.setUserId(7);
  ASSERT_TRUE(request.get());
  EXPECT_EQ(request.loadReply(), c.loaded);
  std::string menu;
  // True exactly when the case names a menu.
  EXPECT_EQ(request.menuText(menu), !c.menu.empty());
  if (!c.menu.empty()) {
    EXPECT_EQ(menu, c.menu);
  }
  EXPECT_EQ(storedMenus(), std::vector<std::string>{c.menu.empty() ? "old menu" : c.menu});
}

// Empty has no character data, so loading fails. EmptyCdata loads, but its empty text is refused.
// UnderAnotherRoot and OnlyChildElements show that only direct text of a top-level menu counts.
// DeclarationAndEntities comes back with entities resolved.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetPCMenuReplyTest,
    ::testing::Values(MenuCase{"Text", "<menu>1,2,3</menu>", true, "1,2,3"},
                      MenuCase{"Cdata", "<menu><![CDATA[<a href='x'>it's</a>]]></menu>", true,
                               "<a href='x'>it's</a>"},
                      MenuCase{"DeclarationAndEntities",
                               "<?xml version=\"1.0\"?><menu>a&amp;b</menu>", true, "a&b"},
                      MenuCase{"Empty", "<menu></menu>", false, ""},
                      MenuCase{"EmptyCdata", "<menu><![CDATA[]]></menu>", true, ""},
                      MenuCase{"UnderAnotherRoot", "<root><menu>1,2</menu></root>", false, ""},
                      MenuCase{"OnlyChildElements", "<menu><item>1</item></menu>", false, ""},
                      MenuCase{"Unclosed", "<menu>1,2", false, ""},
                      MenuCase{"NotXml", "{\"menu\":\"1,2\"}", false, ""},
                      MenuCase{"NoReply", "", false, ""}),
    testsupport::CaseName<MenuCase>);

TEST_F(GetPCMenuRequestTest, AddressCarriesTheUserId) {
  GetPCMenuRequest request(secondBaseUrl(), engine_);
  request.setUserId(31);
  // The path is appended to the base URL as is.
  EXPECT_EQ(request.url(), secondBaseUrl() + "ovtInterface/teacherAction/getPCMenu.do?userId=31");
}

}  // namespace
}  // namespace webapi
