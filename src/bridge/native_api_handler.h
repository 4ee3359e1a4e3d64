#pragma once
// NativeApiHandler: the handler of the extension "v8/app". Every call of a native function of
// the page object app ends here, on the renderer thread: the function is found by name, the
// calling page and the arguments are checked, and the body's answer goes back to the script.

#include <string>

#include "platform/cef_v8.h"

namespace bridge {

class ProcessApp;

// The exception text of every call that is refused.
inline constexpr char16_t kInvalidMethodArguments[] = u"Invalid method arguments";

class NativeApiHandler : public CefV8Handler {
 public:
  explicit NativeApiHandler(CefRefPtr<ProcessApp> app);

  // Always answers true. Sets exception to kInvalidMethodArguments, and runs no body, for a
  // name the table does not hold, arguments that do not fit the function's parameters, or a
  // page that is neither on the local pseudo-origin nor on one of the service's own origins
  // (core::IsServiceOrigin); the native API is the program's, not any page's.
  bool Execute(const std::u16string& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               std::u16string& exception) override;

 private:
  const CefRefPtr<ProcessApp> app_;
};

}  // namespace bridge
