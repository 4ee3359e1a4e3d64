#pragma once
// Requests of the browser engine stand-in and its URL parser. A request is used by one thread
// at a time; the parser is a free function any thread may call.

#include <map>
#include <string>

#include "platform/cef_ref.h"

// One resource or navigation request: address, method and headers.
class CefRequest : public virtual CefBaseRefCounted {
 public:
  // Header names may repeat; names keep the case they were given in.
  using HeaderMap = std::multimap<std::u16string, std::u16string>;

  // An empty request with the method "GET".
  static CefRefPtr<CefRequest> Create();

  std::u16string GetURL() const { return url_; }
  void SetURL(const std::u16string& url) { url_ = url; }
  std::u16string GetMethod() const { return method_; }
  void SetMethod(const std::u16string& method) { method_ = method; }
  void GetHeaderMap(HeaderMap& headers) const { headers = headers_; }
  void SetHeaderMap(const HeaderMap& headers) { headers_ = headers; }

 private:
  CefRequest() = default;

  std::u16string url_;
  std::u16string method_ = u"GET";
  HeaderMap headers_;
};

// The parts of an absolute address. Nothing is percent-decoded.
struct CefURLParts {
  std::u16string url;     // the whole address as given
  std::u16string scheme;  // lower-cased, without ":"
  std::u16string host;    // without user information and port; empty when there is no "//"
  std::u16string port;    // the digits after the host's ":", empty when none
  // For an address with a host: from the first "/" after the host up to "?" or "#", "/" when
  // empty. Otherwise everything after "scheme:" up to "?" or "#".
  std::u16string path;
  std::u16string query;  // between "?" and "#", without "?"
};

// Splits url into its parts. Answers false, leaving parts empty, when url has no valid scheme
// (a letter, then letters, digits, "+", "-" or "."; then ":"), or when a "//" address has no
// host or a port that is not all digits.
bool CefParseURL(const std::u16string& url, CefURLParts& parts);
