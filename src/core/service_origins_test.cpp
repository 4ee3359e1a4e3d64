#include "core/service_origins.h"

#include <gtest/gtest.h>

#include <string>

#include "core/running_engine.h"

namespace core {
namespace {

TEST(ServiceOriginsTest, TheLocalOriginIsItsRootAddressExactly) {
  EXPECT_TRUE(IsLocalOriginUrl(u"http://brevalle.local/"));
  EXPECT_TRUE(IsLocalOriginUrl(u"http://brevalle.local/webteacher/login.html?a=1"));
  for (const char16_t* url : {u"", u"http://brevalle.local", u"HTTP://brevalle.local/",
                              u"https://brevalle.local/", u"http://brevalle.local.example/",
                              u"http://brevalle.localhost/", u" http://brevalle.local/"}) {
    EXPECT_FALSE(IsLocalOriginUrl(url));
  }
}

TEST(ServiceOriginsTest, TheServiceHostsAreThoseOfBothServerUrlsAndTheSetting) {
  RunningEngine engine;
  engine.configure("", "http://api.brevalle.test:8080/api/", "https://OVT.brevalle.test/ovt/",
                   "1.0.0");
  struct Case {
    const char* host;
    bool service;
  };
  const Case cases[] = {
      {"api.brevalle.test", true},       {"API.Brevalle.Test", true},
      {"ovt.brevalle.test", true},       {"brevalle.test", false},
      {"evil.api.brevalle.test", false}, {"api.brevalle.test.evil", false},
      {"sso.partner.test", false},       {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsServiceHost(engine, c.host), c.service) << c.host;

  SetExtraServiceHosts({"SSO.partner.test"});
  EXPECT_TRUE(IsServiceHost(engine, "sso.partner.test"));
  SetExtraServiceHosts({});
  EXPECT_FALSE(IsServiceHost(engine, "sso.partner.test"));

  RunningEngine unconfigured;
  EXPECT_FALSE(IsServiceHost(unconfigured, ""));
  EXPECT_FALSE(IsServiceHost(unconfigured, "api.brevalle.test"));
}

}  // namespace
}  // namespace core
