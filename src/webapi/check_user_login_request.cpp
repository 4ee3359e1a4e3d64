/*
 * Implements the two logins on a shared base, LoginRequest. setParams stores the credentials.
 * url() combines them with a UUID and an enciphered local timestamp, both fixed at construction,
 * into the query string. After the transfer, the accessors read the JSON reply. Every profile
 * accessor, and saveUser, goes through userInfo, which returns null unless the subclass's
 * isLoginOk accepts the reply. So setParams must come before url(), and the transfer before any
 * accessor. saveUser copies the profile into ovt_user and makes sure a matching ovt_user_ext row
 * exists in the system database.
 */
#include "webapi/check_user_login_request.h"

#include <cstdlib>
#include <utility>

#include "core/codecs.h"
#include "core/text.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "platform/uuid.h"

namespace webapi {
namespace {

// The low 32 bits of a non-negative JSON integer member; false when it is none.
bool ReadLow32(const rapidjson::Value& object, const char* name, int& out) {
  // FindMember is only valid on an object, so anything else, such as a user_info given as text, is
  // refused before the lookup.
  if (!object.IsObject()) return false;
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsUint64()) return false;
  // Negative and fractional numbers fail IsUint64 and so are refused. Example: 4294967297 is 2^32
  // + 1, and truncating it to uint32_t keeps 1.
  out = static_cast<int>(static_cast<uint32_t>(member->value.GetUint64()));
  return true;
}

}  // namespace

// The UUID and the timestamp are taken once here, so repeated url() calls on one object send the
// same values, and isLoginOk can compare the check code with the UUID that was actually sent.
LoginRequest::LoginRequest(std::string baseUrl, const char* endpoint, const char* clientVersion,
                           core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine),
      endpoint_(endpoint),
      clientVersion_(clientVersion),
      uuid_(platform::NewUuidText()),
      timeStamp_(core::LocalDateTime14(engine.localNow())) {}

void LoginRequest::setParams(const std::string& userName, const std::string& pwd, bool rememberMe,
                             const std::string& token, const std::string& machineId,
                             int loginType) {
  userName_ = userName;
  pwd_ = pwd;
  rememberMe_ = rememberMe;
  token_ = token;
  machineId_ = machineId;
  loginType_ = loginType;
}

std::string LoginRequest::url() {
  // Example: token "T" with loginType 0 is still a password login, so it sends userName and pwd
  // and reports loginType=0.
  const bool tokenLogin = !token_.empty() && loginType_ != kPasswordLogin;
  // Only the user-supplied values pass through EncodeQueryValue; the endpoint, UUID and client
  // version are appended as they are.
  auto value = [](const std::string& text) { return core::EncodeQueryValue(text, true); };
  std::string url = baseUrl() + endpoint_;
  url += "&userName=" + (tokenLogin ? std::string() : value(userName_));
  url += "&pwd=" + (tokenLogin ? std::string() : value(pwd_));
  url += "&MACHINEID=" + value(machineId_);
  // The timestamp is sent as the hex output of the cipher, not as query-encoded text.
  url += "&TIMESTAMP=" + core::DesEncryptHex(timeStamp_);
  url += "&UUID=" + uuid_;
  url += std::string("&clientVer=") + clientVersion_;
  if (tokenLogin) {
    url += "&token=" + value(token_) + "&loginType=" + std::to_string(loginType_);
  } else {
    // A password login always reports kind 0, even when setParams stored another kind without a
    // token.
    url += "&loginType=0";
  }
  // This runs over the whole URL after the values were query-encoded; it touches only bytes of
  // 0x80 and above, so the "%XX" sequences already produced pass through unchanged.
  return core::UrlEncodeHigh(url);
}

bool LoginRequest::isResultTrue() {
  bool result = false;
  // ReadBool fails on a missing or non-boolean member, so "result":1 counts as not accepted.
  return ReadBool(replyDocument(), "result", result) && result;
}

std::string LoginRequest::errorMessage() {
  const rapidjson::Document& reply = replyDocument();
  bool result = true;
  std::string message;
  // A message is given only for an explicit boolean false; a true, missing or non-boolean result
  // gives empty.
  if (!ReadBool(reply, "result", result) || result) return std::string();
  // A missing or non-text "msg" leaves message empty.
  ReadString(reply, "msg", message);
  return message;
}

uint64_t LoginRequest::sessionKey() {
  // Zero doubles as "no key": a refused login, a missing member, or a negative or fractional value
  // all give 0.
  if (!isLoginOk()) return 0;
  const rapidjson::Document& reply = replyDocument();
  const auto member = reply.FindMember("sessionKey");
  if (member == reply.MemberEnd() || !member->value.IsUint64()) return 0;
  return member->value.GetUint64();
}

std::string LoginRequest::ossInfo() {
  std::string hex;
  if (!isLoginOk() || !ReadString(replyDocument(), "oss_info", hex)) return std::string();
  // A missing or non-text "oss_info" returns empty without deciphering anything.
  return core::DesDecryptHex(hex);
}

const rapidjson::Value* LoginRequest::userInfo() {
  // This gate is what makes every profile accessor below, and saveUser, answer defaults for a
  // refused login.
  if (!isLoginOk()) return nullptr;
  const rapidjson::Document& reply = replyDocument();
  const auto member = reply.FindMember("user_info");
  if (member == reply.MemberEnd() || !member->value.IsObject()) return nullptr;
  return &member->value;
}

std::string LoginRequest::userInfoText(const char* name) {
  std::string text;
  if (const rapidjson::Value* info = userInfo()) ReadString(*info, name, text);
  return text;
}

int LoginRequest::userId() {
  int id = 0;
  if (const rapidjson::Value* info = userInfo()) ReadLow32(*info, "userId", id);
  return id;
}

std::string LoginRequest::gradeName() { return userInfoText("gradeName"); }
std::string LoginRequest::username() { return userInfoText("username"); }
std::string LoginRequest::area() { return userInfoText("area"); }
std::string LoginRequest::cityId() { return userInfoText("cityId"); }

// atoi reads only leading digits: "12x" gives 12 and "x12" gives 0. A numeric orderType is not a
// text, so it also gives 0.
int LoginRequest::orderType() { return std::atoi(userInfoText("orderType").c_str()); }

std::string LoginRequest::userMsg() {
  const std::string hex = userInfoText("userMsg");
  // An empty member is not passed to the decipher.
  return hex.empty() ? std::string() : core::DesDecryptHex(hex);
}

std::vector<std::string> LoginRequest::moduleList() {
  std::vector<std::string> list;
  const std::string text = userInfoText("moduleList");
  // Example: "a@1,,b@2," gives a@1 and b@2, because the false flag drops empty pieces.
  if (!text.empty()) core::SplitString(list, text, ",", false);
  return list;
}

bool LoginRequest::saveUser() {
  const rapidjson::Value* info = userInfo();
  if (info == nullptr) return false;
  int id = 0;
  // The order must match texts; index 2 is pwd and index 5 is area, and both indexes are used
  // below.
  static const char* const kTextColumns[] = {"username",  "userNames", "pwd",      "picurl",
                                             "gradeName", "area",      "className"};
  std::string texts[7];
  // Every member is read before the database is touched, so a missing or mistyped member returns
  // false with nothing written.
  if (!ReadLow32(*info, "userId", id)) return false;
  for (int i = 0; i < 7; ++i) {
    if (!ReadString(*info, kTextColumns[i], texts[i])) return false;
  }
  // Only area is trimmed; "  a  " is stored as "a".
  core::Trim(texts[5]);
  // The password is kept only for a user who asked to be remembered.
  if (!rememberMe_) texts[2].clear();
  try {
    sql::Database& database = engine().openSystemDatabase();
    if (!database.isOpen()) return false;
    const std::string condition = "userId == " + std::to_string(id);

    sql::Table users(database.getHandle(), "ovt_user", sql::kOvtUser);
    users.open(condition);
    sql::Record* existing = users.getTopRecord();
    sql::Record added(users.fields());
    // row refers either to the fetched record or to the new one, so the same setters serve both
    // the update and the insert.
    sql::Record& row = existing != nullptr ? *existing : added;
    // Defaults are set only for a new row, so an update keeps the stored curBookId and
    // synchronisation stamps.
    if (existing == nullptr) {
      row.setInteger("userId", id);
      row.setInteger("curBookId", 0);
      for (const char* stamp :
           {"taskListTimeStamp", "taskRemarkTimeStamp", "resultListTimeStamp",
            "bookCatalogTimeStamp", "partAbcCatalogTimeStamp", "testCatalogTimeStamp",
            "evaluationTimeStamp", "testHistoryTimeStamp"}) {
        row.setString(stamp, "");
      }
    }
    // The texts are converted from the ANSI code page to UTF-8 as they are stored.
    for (int i = 0; i < 7; ++i) row.setString(kTextColumns[i], core::AnsiToUtf8(texts[i]));
    row.setBool("isRememberMe", rememberMe_);
    if (existing != nullptr) {
      users.updateRecord(existing);
    } else {
      users.addRecord(&added);
    }

    sql::Table extensions(database.getHandle(), "ovt_user_ext", sql::kOvtUserExt);
    extensions.open(condition);
    // The extension row is only ever created, never updated, so the values stored in it survive
    // later logins.
    if (extensions.recordCount() == 0) {
      sql::Record ext(extensions.fields());
      ext.setInteger("userId", id);
      ext.setInteger("curBookExtId", 0);
      ext.setInteger("curBookPhonicsId", 0);
      ext.setString("filmTrackCatalogTimeStamp", "");
      ext.setString("filmSharedTrackTimeStamp", "");
      extensions.addRecord(&ext);
    }
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

// "20" is the clientVer sent by the user login; the teacher login sends "21".
CheckUserLoginRequest::CheckUserLoginRequest(std::string baseUrl, core::RunningEngine& engine)
    : LoginRequest(std::move(baseUrl), sql::kActionCheckUserLogin, "20", engine) {}

bool CheckUserLoginRequest::isLoginOk() {
  std::string checkCode;
  if (!isResultTrue() || !ReadString(replyDocument(), "checkCode", checkCode)) return false;
  const std::string plain = core::DesDecryptHex(checkCode);
  if (plain.empty()) return false;
  std::vector<std::string> pieces;
  // The true flag keeps empty pieces, so "m@uuid@" splits into three pieces and fails the size
  // check.
  core::SplitString(pieces, plain, "@", true);
  // The comparison is byte for byte, so a check code that carries the UUID in upper case is
  // refused.
  return pieces.size() == 2 && pieces[0] == machineId() && pieces[1] == uuid();
}

CheckTeacherLoginRequest::CheckTeacherLoginRequest(std::string baseUrl, core::RunningEngine& engine)
    : LoginRequest(std::move(baseUrl), sql::kActionCheckTeacherLogin, "21", engine) {}

// The teacher login reads no check code; "result" alone decides.
bool CheckTeacherLoginRequest::isLoginOk() { return isResultTrue(); }

}  // namespace webapi
