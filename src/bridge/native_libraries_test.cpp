// The playlist and item-library natives called through the dispatcher as the pages call them:
// the page's texts reach the user database as UTF-8, the answers come back in the page's
// characters.

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_fixture.h"
#include "core/grades.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/value.h"
#include "tests/support/temp_database.h"

namespace bridge {
namespace {

class LibraryNativesDispatchTest : public BridgeFixture {
 protected:
  std::string userText(const std::string& select) {
    const sql::Field column[] = {sql::Field("value", sql::FieldType::kText),
                                 sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openUserDatabase().getHandle(), column);
    rows.query(select);
    return rows.firstValue() != nullptr ? rows.firstValue()->asString() : "(none)";
  }
};

TEST_F(LibraryNativesDispatchTest, PlayListsAndLibraries) {
  dir_.write("unit_zip_dl/3/12/b.mp3", "b");
  dir_.write("unit_zip_dl/3/12/c.mp3", "c");
  EXPECT_EQ(
      call(u"NewPlayList", {CefV8Value::CreateString(u"我的列表"), CefV8Value::CreateString(u"")})
          .value->GetStringValue(),
      u"")
      << "before login";

  engine_.switchUser(7);
  const std::u16string id =
      call(u"NewPlayList", {CefV8Value::CreateString(u"我的列表"), CefV8Value::CreateString(u"")})
          .value->GetStringValue();
  ASSERT_EQ(id.size(), 36u);
  const std::string idText(id.begin(), id.end());
  EXPECT_EQ(userText("select playListName from ovt_playlist where playListId = '" + idText + "'"),
            "\xE6\x88\x91\xE7\x9A\x84\xE5\x88\x97\xE8\xA1\xA8");

  // The dispatcher's flag 0: a second file of the unit replaces the first.
  for (const char16_t* file : {u"../res/a/b.mp3", u"../res/a/c.mp3"}) {
    EXPECT_TRUE(
        call(u"AddWavToPlayList", {CefV8Value::CreateString(id), CefV8Value::CreateInt(12),
                                   CefV8Value::CreateInt(3), CefV8Value::CreateString(file)})
            .value->GetBoolValue());
  }
  EXPECT_EQ(userText("select count(*) from ovt_playwavlist"), "1");
  EXPECT_EQ(userText("select wavUrl from ovt_playwavlist"), "c.mp3");
  EXPECT_TRUE(call(u"DelPlayList", {CefV8Value::CreateString(id)}).value->GetBoolValue());
  EXPECT_EQ(userText("select count(*) from ovt_playwavlist"), "0");

  engine_.setCurUserGradeName(core::GradeName(11));
  testsupport::Exec(
      engine_.openSystemDatabase(),
      "insert into ovt_listenLibCatalog (libId, libName, gradRange, schemeId, libXml, "
      "libZip, libXml_old) values (3, '\xE5\x90\xAC\xE5\x8A\x9B\xE4\xB8\x80', "
      "'g10,g11,g12', 1, 'lib/3/list.xml', 'x/3.zip', '')");
  EXPECT_EQ(call(u"getNeedDownloadLstLibsInfo").value->GetStringValue(),
            u"[{\"libId\":3,\"libName\":\"听力一\",\"libXml\":\"list.xml\",\"libZip\":\""
            u"http://127.0.0.1:8080/api/x/3.zip\"}]");

  dir_.write("unit_zip_dl/wx/77/__ovt__", "");
  EXPECT_EQ(
      call(u"isWordExUnitZipFileReady", {CefV8Value::CreateString(u"wx/77")}).value->GetIntValue(),
      1);
  EXPECT_EQ(call(u"isWordExUnitZipFileReady", {CefV8Value::CreateString(u"../unit_zip_dl/wx/77")})
                .value->GetIntValue(),
            0);
}

}  // namespace
}  // namespace bridge
