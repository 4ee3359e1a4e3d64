#pragma once
// GoogleTest base for tests of web API requests: a fresh loopback server, a temporary program
// folder (with its "temp" folder) and an engine of the test's own whose general curl pool is
// started and whose server URLs point at the server. The request cipher key is the test key
// for the test's duration. Test thread only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/codecs.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/field.h"
#include "db/record_set.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace testsupport {

// The request cipher key tests encipher and decipher the "ovt_key: " header with.
inline constexpr char kTestCipherKey[] = "testkey901";

class WebApiFixture : public TestServerFixture {
 protected:
  WebApiFixture() : savedKey_(core::RequestCipherKey()) {
    core::SetRequestCipherKey(kTestCipherKey);
    std::filesystem::create_directories(programFolder_.file("temp"));
    engine_.configure(programFolder_.path(), server_.baseUrl(), secondBaseUrl(), "1.0.0");
    engine_.createCurlPool();
  }
  ~WebApiFixture() override { core::SetRequestCipherKey(savedKey_); }

  // The second server base URL the engine is configured with: "<server>/ovt/".
  std::string secondBaseUrl() const { return server_.baseUrl() + "ovt/"; }

  // The plain text of a request's "ovt_key: " header: "<server ms>@<serial>"; empty when the
  // header was not sent.
  static std::string RequestKeyOf(const RecordedRequest& request) {
    return request.hasHeader("ovt_key") ? core::DesDecryptHex(request.header("ovt_key"))
                                        : std::string();
  }

  // The serial of a request's key; -1 when there is none.
  static long long SerialOf(const RecordedRequest& request) {
    const std::string key = RequestKeyOf(request);
    const std::string::size_type at = key.find('@');
    return at == std::string::npos ? -1 : std::atoll(key.c_str() + at + 1);
  }

  TempDir programFolder_;
  core::RunningEngine engine_;

 private:
  std::string savedKey_;
};

inline constexpr int kTestUserId = 1001;
inline constexpr int64_t kTestSessionKey = 42;

// WebApiFixture with a user logged in: rows in ovt_user and ovt_user_ext (so the list time
// stamps can be stored), the user database open and the session key kTestSessionKey.
class LoggedInWebApiFixture : public WebApiFixture {
 protected:
  LoggedInWebApiFixture() {
    const std::string id = std::to_string(kTestUserId);
    sql::RecordSet(engine_.openSystemDatabase().getHandle())
        .query("insert into ovt_user (userId, username) values (" + id +
               ", 'u'); insert into ovt_user_ext (userId) values (" + id + ")");
    engine_.switchUser(kTestUserId);
    engine_.setSessionKey(kTestSessionKey);
    engine_.loggedIn = true;
    EXPECT_TRUE(engine_.openUserDatabase().isOpen());
  }

  // Runs text (complete SQL) on the current user's database.
  void execUser(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // The column x of query's rows on the user database, joined by ";" in the order the query
  // gives; null values as "NULL"; empty when there is no row.
  std::string userRows(const std::string& query) {
    static const sql::Field kRowsColumn[] = {sql::Field("x", sql::FieldType::kText),
                                             sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openUserDatabase().getHandle(), kRowsColumn);
    rows.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }
};

}  // namespace testsupport
