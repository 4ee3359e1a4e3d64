/*
 * Creates requests and splits URLs: the scheme is checked and lower-cased, the fragment and then
 * the query are cut off, and what is left is either the whole path or, after "//", is split into
 * host, port and path.
 */
#include "platform/cef_request.h"

CefRefPtr<CefRequest> CefRequest::Create() { return CefRefPtr<CefRequest>(new CefRequest); }

namespace {

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

}  // namespace

bool CefParseURL(const std::u16string& url, CefURLParts& parts) {
  // Cleared first so that every false return leaves parts empty.
  parts = CefURLParts();
  size_t colon = url.find(u':');
  if (colon == std::u16string::npos || colon == 0 || !IsAsciiAlpha(url[0])) return false;
  CefURLParts p;
  for (size_t i = 0; i < colon; ++i) {
    char16_t c = url[i];
    if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.') return false;
    p.scheme += AsciiLower(c);
  }
  p.url = url;

  // The fragment belongs to no part.
  std::u16string rest = url.substr(colon + 1, url.find(u'#') - (colon + 1));
  size_t question = rest.find(u'?');
  if (question != std::u16string::npos) {
    p.query = rest.substr(question + 1);
    rest.resize(question);
  }

  if (rest.compare(0, 2, u"//") != 0) {
    p.path = rest;
    parts = p;
    return true;
  }
  size_t slash = rest.find(u'/', 2);
  // For "///p", slash is 2, so authority is empty and the host check below fails.
  std::u16string authority = rest.substr(2, slash == std::u16string::npos ? slash : slash - 2);
  p.path = slash == std::u16string::npos ? u"/" : rest.substr(slash);
  size_t at = authority.rfind(u'@');
  if (at != std::u16string::npos) authority.erase(0, at + 1);
  // A bracketed host holds colons of its own.
  size_t hostEnd = authority.empty() || authority[0] != u'[' ? authority.find(u':')
                   : authority.find(u']') == std::u16string::npos
                       ? std::u16string::npos
                       : authority.find(u':', authority.find(u']'));
  // For "[::1]:80", hostEnd is the ":" after "]" at index 5, giving host "[::1]" and port "80"; a
  // "[" with no "]" makes the whole authority the host.
  p.host = authority.substr(0, hostEnd);
  if (hostEnd != std::u16string::npos) p.port = authority.substr(hostEnd + 1);
  if (p.host.empty()) return false;
  for (char16_t c : p.port) {
    if (!IsAsciiDigit(c)) return false;
  }
  parts = p;
  return true;
}
