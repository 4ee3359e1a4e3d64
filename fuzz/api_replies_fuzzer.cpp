// The reply readers of the web API requests: the input is taken as the reply of each request,
// stored as a send stores it (converted from UTF-8), then read by the request's own readers:
// the keyword list, the changed units, both version replies, the menu (an XML reply kept in
// the user's database, which must then hold exactly the menu read), the ping reply, taken
// both as it comes and after the digest of the ping's hash code, so that its server time is read,
// and both login replies: the teacher's login takes any reply whose result is true, so through
// it every accessor and the user's rows are read (a saved user must then have exactly one row
// in each of the two user tables); the user's login deciphers the check code.

#include <cstdint>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/schema.h"
#include "db/table.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/initialize_info.h"
#include "webapi/check_user_login_request.h"
#include "webapi/get_key_word_request.h"
#include "webapi/get_pc_menu_request.h"
#include "webapi/get_version_request.h"
#include "webapi/modify_unit_list_request.h"
#include "webapi/ping_request.h"
#include "webapi/teacher_get_version_request.h"

namespace {

// Nothing is ever sent to it.
constexpr char kBaseUrl[] = "http://127.0.0.1:9/";

// A request whose reply is set as a completed send sets it.
template <typename Request>
class Replied : public Request {
 public:
  Replied(const std::string& reply, core::RunningEngine& engine) : Request(kBaseUrl, engine) {
    this->storeReply(reply, false);
  }
};

// A ping that has made its address, whose hash code the reply must begin with.
class Ping : public webapi::PingRequest {
 public:
  explicit Ping(core::RunningEngine& engine) : PingRequest(kBaseUrl, engine) {
    const std::string address = url();
    core::Md5 md5;
    md5.update(address.substr(address.rfind('=') + 1));
    digest_ = md5.hexdigest();
  }
  bool check(const std::string& reply) {
    storeReply(reply, false);
    return checkReply();
  }
  const std::string& digest() const { return digest_; }

 private:
  std::string digest_;
};

// The rows of the user userId in table.
int UserRows(core::RunningEngine& engine, const char* table, sql::TableDefinition definition,
             int userId) {
  sql::Table rows(engine.openSystemDatabase().getHandle(), table, definition);
  rows.open("userId == " + std::to_string(userId));
  return rows.recordCount();
}

struct Engine {
  fuzz::ScratchFolder folder;
  core::RunningEngine engine;

  Engine() {
    engine.configure(folder.path(), kBaseUrl, kBaseUrl, "1.0.0");
    engine.switchUser(1);
    if (!engine.openUserDatabase().isOpen()) fuzz::Fail("no user database");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine fixture;
  core::RunningEngine& engine = fixture.engine;
  const std::string reply = fuzz::InputText(data, size);

  Replied<webapi::GetKeyWordRequest>(reply, engine).saveKeyWords();

  Replied<webapi::ModifyUnitListRequest> units(reply, engine);
  units.replyTimestamp();
  units.updatedUnitIds();

  std::string remark, updateUrl;
  int isForcibly = 0;
  Replied<webapi::GetVersionRequest>(reply, engine).parseVersion(remark, updateUrl, isForcibly);
  bool forceUpdate = false;
  Replied<webapi::TeacherGetVersionRequest>(reply, engine)
      .parseVersion(remark, updateUrl, forceUpdate);

  Ping ping(engine);
  ping.check(reply);
  if (!ping.check(ping.digest() + reply) && (reply.empty() || reply[0] == '@')) {
    fuzz::Fail("ping reply with its digest refused");
  }

  Replied<webapi::CheckTeacherLoginRequest> teacher(reply, engine);
  teacher.setParams("teacher", "secret", size % 2 == 0, "", "machine",
                    webapi::LoginRequest::kPasswordLogin);
  teacher.errorMessage();
  teacher.sessionKey();
  teacher.ossInfo();
  teacher.gradeName();
  teacher.username();
  teacher.area();
  teacher.cityId();
  teacher.orderType();
  teacher.userMsg();
  teacher.moduleList();
  if (teacher.saveUser()) {
    const int userId = teacher.userId();
    if (UserRows(engine, "ovt_user", sql::kOvtUser, userId) != 1 ||
        UserRows(engine, "ovt_user_ext", sql::kOvtUserExt, userId) != 1) {
      fuzz::Fail("saved user without exactly one row in each user table");
    }
  }
  Replied<webapi::CheckUserLoginRequest> user(reply, engine);
  user.setParams("", "", false, "token", "machine", webapi::LoginRequest::kArgTokenLogin);
  user.isLoginOk();

  std::string menu;
  if (Replied<webapi::GetPCMenuRequest>(reply, engine).menuText(menu)) {
    const std::vector<std::string> stored =
        testsupport::InitializeInfoValues(engine.openUserDatabase().getHandle(), "menuString");
    if (stored != std::vector<std::string>{menu}) fuzz::Fail("stored menu differs");
  }
  return 0;
}
