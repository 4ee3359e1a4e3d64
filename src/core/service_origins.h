#pragma once
// The addresses the program trusts: its local pseudo-origin, which serves the installed web
// application from the program folder, and the service's own hosts and origins (those of the
// two server base URLs plus the hosts of a setting). Any thread.

#include <string>
#include <vector>

namespace core {

class RunningEngine;

// The root address of the local pseudo-origin: scheme, host label and the slash after it.
inline constexpr char16_t kLocalOriginRoot[] = u"http://brevalle.local/";

// True when url begins with kLocalOriginRoot (exact and case-sensitive, at position 0).
bool IsLocalOriginUrl(const std::u16string& url);

// True when url's host is the pseudo-origin's host (letter case and a final "." aside), whatever
// its scheme and port. The name may resolve on the local network: such addresses are answered
// by the program, never fetched.
bool IsLocalOriginHost(const std::u16string& url);

// The setting of further hosts counted as the service's own (for example a partner's
// single-sign-on host); none unless the program sets it. Replaces the earlier list.
void SetExtraServiceHosts(const std::vector<std::string>& hosts);
std::vector<std::string> ExtraServiceHosts();

// True when host names one of the service's own hosts: the host of engine's API server base
// URL, of its second server base URL, or of the setting (letter case aside). False for an
// empty host.
bool IsServiceHost(const RunningEngine& engine, const std::string& host);

// True when url is an http or https address on one of the service's own origins: the scheme,
// host (letter case aside) and port (the scheme's default when none is written) of engine's
// API server base URL or of its second server base URL, or a host of the setting on https at
// its default port.
bool IsServiceOrigin(const RunningEngine& engine, const std::u16string& url);

}  // namespace core
