#pragma once
// The browser engine stand-in's global cookie manager. It keeps no cookies; it records the
// schemes the program allows cookies for. Any thread.

#include <string>
#include <vector>

#include "platform/cef_ref.h"

class CefCookieManager : public virtual CefBaseRefCounted {
 public:
  // The one manager of the process.
  static CefRefPtr<CefCookieManager> GetGlobalManager();

  // Cookies are kept for addresses of these schemes (replacing the earlier list).
  void SetSupportedSchemes(const std::vector<std::u16string>& schemes);

 private:
  CefCookieManager() = default;
};
