// The scans of arguments and address queries: the input as the one argument of a start
// (LoginToken), also as one of two (which has no token), as the query of the single-sign-on
// address (TokenOfQuery) and as the query of a page's address (PageModel::parseQuery, whose
// numbers the pages read with QueryNumber).
// Both scans find pairs as the pattern "([\w+%]+)=([^&]*)" does, one for "token", the other for
// "Token": on ASCII input without zero bytes (which no argument holds), which the argument's
// conversion leaves as it is, swapping "t" and "T" turns one's answer into the other's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pages/base/page_model.h"
#include "pages/base/query_readers.h"
#include "shell/browser_client.h"
#include "shell/program_entry.h"

namespace {

std::string SwapT(std::string text) {
  for (char& c : text) {
    if (c == 't') {
      c = 'T';
    } else if (c == 'T') {
      c = 't';
    }
  }
  return text;
}

bool IsAsciiWithoutZero(const std::string& text) {
  for (char c : text) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string argument = fuzz::InputText(data, size);
  const std::string token = shell::LoginToken({"Brevalle", argument});
  // A value ends at the next "&".
  if (token.find('&') != std::string::npos) fuzz::Fail("token holds '&'");
  if (!shell::LoginToken({"Brevalle", argument, argument}).empty()) {
    fuzz::Fail("token taken from two arguments");
  }

  const std::optional<std::string> ssoToken = shell::TokenOfQuery(argument);
  if (ssoToken && ssoToken->find('&') != std::string::npos) fuzz::Fail("SSO token holds '&'");
  if (IsAsciiWithoutZero(argument) &&
      SwapT(ssoToken.value_or("")) != shell::LoginToken({"Brevalle", SwapT(argument)})) {
    fuzz::Fail("the two token scans disagree");
  }

  // Each pair is a whole piece between "&": a non-empty name and value without "&" or "=".
  const pages::QueryMap query = pages::PageModel::parseQuery(argument);
  for (const auto& [name, value] : query) {
    if (name.empty() || value.empty() || name.find_first_of("&=") != std::string::npos ||
        value.find_first_of("&=") != std::string::npos) {
      fuzz::Fail("query pair holds a separator: " + name + "=" + value);
    }
    pages::QueryNumber(query, name);
  }
  return 0;
}
