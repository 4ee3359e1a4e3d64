#pragma once
// The two login requests, user and teacher: a password or token login sent to the API server,
// the reply's accessors and the user's profile rows. Created by a login handler for one attempt
// on the FILE thread; owned by it and used by that thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

// What the two logins share; they differ in endpoint, client version and isLoginOk.
class LoginRequest : public ApiRequest {
 public:
  // Login kinds of setParams.
  static constexpr int kPasswordLogin = 0;
  static constexpr int kArgTokenLogin = 1;
  static constexpr int kSingleSignOnLogin = 2;

  // Stores the six values sent by url() and saveUser. loginType is one of the kinds above; a
  // token login needs a token and a kind other than kPasswordLogin.
  void setParams(const std::string& userName, const std::string& pwd, bool rememberMe,
                 const std::string& token, const std::string& machineId, int loginType);

  // base URL + endpoint + the login's parameters. Each value is encoded as a query value, so
  // that "&", "=", "+", "%" or "#" in a password or token reach the server intact; then every
  // byte of 0x80 and above is written as "%XX".
  std::string url() override;

  // The login was accepted; the user login also checks the reply's check code.
  virtual bool isLoginOk() = 0;
  // The server's "msg" when "result" is false; empty otherwise.
  std::string errorMessage();

  // Each of these answers its default (0 or empty) unless isLoginOk().
  uint64_t sessionKey();
  // The deciphered object-storage account text.
  std::string ossInfo();
  // The low 32 bits of "userId".
  int userId();
  std::string gradeName();
  std::string username();
  std::string area();
  std::string cityId();
  // The leading decimal number of the "orderType" text.
  int orderType();
  // The deciphered user message, UTF-8.
  std::string userMsg();
  // "moduleList" split at ",", empty pieces dropped.
  std::vector<std::string> moduleList();

  // Writes the user's row of ovt_user (created with empty synchronisation stamps, or its
  // profile and remember-me choice updated) and creates the user's ovt_user_ext row when there
  // is none. The password is stored only when remember-me was chosen; otherwise "" replaces a
  // stored one. False, writing nothing, when the login was not accepted or the user record
  // lacks a member; false when the system database fails (rows written before stay).
  bool saveUser();

  const std::string& uuid() const { return uuid_; }
  const std::string& timeStamp() const { return timeStamp_; }

 protected:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all. Takes a new UUID
  // and the engine's local time.
  LoginRequest(std::string baseUrl, const char* endpoint, const char* clientVersion,
               core::RunningEngine& engine);

  // The reply is an object whose "result" is the boolean true.
  bool isResultTrue();
  const std::string& machineId() const { return machineId_; }

 private:
  // The reply's "user_info" when the login was accepted and it is an object; else null.
  const rapidjson::Value* userInfo();
  std::string userInfoText(const char* name);

  const char* endpoint_;
  const char* clientVersion_;
  std::string userName_;
  std::string pwd_;
  bool rememberMe_ = false;
  std::string token_;
  int loginType_ = kPasswordLogin;
  std::string uuid_;
  std::string machineId_;
  std::string timeStamp_;
};

class CheckUserLoginRequest : public LoginRequest {
 public:
  explicit CheckUserLoginRequest(std::string baseUrl,
                                 core::RunningEngine& engine = core::RunningEngine::instance());

  // "result" is true and "checkCode" deciphers to exactly the device identifier, "@" and the
  // UUID sent, compared byte for byte.
  bool isLoginOk() override;
};

class CheckTeacherLoginRequest : public LoginRequest {
 public:
  explicit CheckTeacherLoginRequest(std::string baseUrl,
                                    core::RunningEngine& engine = core::RunningEngine::instance());

  // "result" is true.
  bool isLoginOk() override;
};

}  // namespace webapi
