/*
 * Tests for the trusted-address checks: the local pseudo-origin by its exact root prefix or by its
 * host, and the service's hosts and origins as taken from an engine configured with two server
 * base URLs plus the process-wide setting of extra hosts. Tests that change the setting put back
 * an empty list afterwards.
 */
#include "core/service_origins.h"

#include <gtest/gtest.h>

#include <string>

#include "core/running_engine.h"

namespace core {
namespace {

TEST(ServiceOriginsTest, TheLocalOriginIsItsRootAddressExactly) {
  EXPECT_TRUE(IsLocalOriginUrl(u"http://brevalle.local/"));
  EXPECT_TRUE(IsLocalOriginUrl(u"http://brevalle.local/webteacher/login.html?a=1"));
  // A missing final slash, an upper-case scheme, https, a longer host or a leading space each
  // break the exact prefix.
  for (const char16_t* url : {u"", u"http://brevalle.local", u"HTTP://brevalle.local/",
                              u"https://brevalle.local/", u"http://brevalle.local.example/",
                              u"http://brevalle.localhost/", u" http://brevalle.local/"}) {
    EXPECT_FALSE(IsLocalOriginUrl(url));
  }
}

TEST(ServiceOriginsTest, EveryAddressOfTheLocalOriginsHostIsLocal) {
  for (const char16_t* url :
       {u"http://brevalle.local/", u"https://brevalle.local/a", u"HTTP://BREVALLE.LOCAL/a",
        u"http://brevalle.local:8080/a", u"http://brevalle.local./a"}) {
    EXPECT_TRUE(IsLocalOriginHost(url));
  }
  // A longer name or a subdomain fails, because the host must equal the root's host.
  for (const char16_t* url : {u"", u"brevalle.local", u"http://brevalle.local.example/",
                              u"http://x.brevalle.local/", u"http://localhost/"}) {
    EXPECT_FALSE(IsLocalOriginHost(url));
  }
}

TEST(ServiceOriginsTest, TheServiceOriginsAreSchemeHostAndPortOfBothServerUrls) {
  RunningEngine engine;
  engine.configure("", "http://api.brevalle.test:8080/api/", "https://OVT.brevalle.test/ovt/",
                   "1.0.0");
  struct Case {
    const char16_t* url;
    bool service;
  };
  // The origin of the second URL has no written port, so its port is 80. A bare host or port 8081
  // therefore fails, and so does https on 8080. For the third URL, https with no port means 443,
  // so a written :443 matches and :8443 does not.
  const Case cases[] = {
      {u"http://api.brevalle.test:8080/other/page.html", true},
      {u"http://API.brevalle.test:8080/", true},
      {u"http://api.brevalle.test/", false},
      {u"http://api.brevalle.test:8081/", false},
      {u"https://api.brevalle.test:8080/", false},
      {u"https://ovt.brevalle.test/sso.html", true},
      {u"https://ovt.brevalle.test:443/sso.html", true},
      {u"https://ovt.brevalle.test:8443/sso.html", false},
      {u"http://ovt.brevalle.test/sso.html", false},
      {u"ftp://ovt.brevalle.test/", false},
      {u"https://sso.partner.test/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsServiceOrigin(engine, c.url), c.service)
        << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url));
  }
  // A host of the setting counts on https at its default port.
  SetExtraServiceHosts({"SSO.partner.test"});
  EXPECT_TRUE(IsServiceOrigin(engine, u"https://sso.partner.test/a"));
  EXPECT_FALSE(IsServiceOrigin(engine, u"http://sso.partner.test/a"));
  EXPECT_FALSE(IsServiceOrigin(engine, u"https://sso.partner.test:8443/a"));
  SetExtraServiceHosts({});
  // With an engine that has not been configured, no origin matches.
  EXPECT_FALSE(IsServiceOrigin(RunningEngine(), u"http://api.brevalle.test:8080/"));
}

TEST(ServiceOriginsTest, TheServiceHostsAreThoseOfBothServerUrlsAndTheSetting) {
  RunningEngine engine;
  engine.configure("", "http://api.brevalle.test:8080/api/", "https://OVT.brevalle.test/ovt/",
                   "1.0.0");
  struct Case {
    const char* host;
    bool service;
  };
  // The whole name is compared after upper-casing, so a host that differs only by an added prefix
  // or suffix fails.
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
  // HostOf gives an empty key for an empty URL. Without the early return for an empty host, ""
  // would match an engine that has not been configured.
  EXPECT_FALSE(IsServiceHost(unconfigured, ""));
  EXPECT_FALSE(IsServiceHost(unconfigured, "api.brevalle.test"));
}

}  // namespace
}  // namespace core
