/*
 * Dispatches each native function call a page's script makes. Execute looks the name up in the
 * native function table, checks the calling frame's URL with IsTrustedPage and the arguments with
 * ArgumentsFit, then runs the function's body on a NativeCall built from the engine, the
 * application, the context and the arguments. A refused call, or a body that marks itself raised,
 * sets the fixed exception text. Otherwise any answer the body left becomes the script's return
 * value. A body that throws ends the call with neither a value nor an exception.
 */
#include "bridge/native_api_handler.h"

#include <exception>

#include "bridge/native_functions.h"
#include "bridge/process_app.h"
#include "core/running_engine.h"
#include "core/service_origins.h"
#include "db/exception.h"
#include "platform/cef_request.h"

namespace bridge {

namespace {

// True when the page of context is the installed web application or a page of the service's
// own origins.
bool IsTrustedPage(const core::RunningEngine& engine, const CefRefPtr<CefV8Context>& context) {
  // Without a context or a frame there is no URL to check, so the page is refused.
  CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
  if (!frame) return false;
  const std::u16string url = frame->GetURL();
  if (core::IsLocalOriginUrl(url)) return true;
  CefURLParts parts;
  if (!CefParseURL(url, parts)) return false;
  // A host with any non-ASCII character is refused before the origin comparison runs.
  for (char16_t c : parts.host) {
    if (c > 0x7f) return false;  // service hosts are plain ASCII names
  }
  return core::IsServiceOrigin(engine, url);
}

bool ArgumentsFit(const NativeFunction& function, const CefV8ValueList& arguments) {
  switch (function.check) {
    case ArgCheck::kNone:
      return true;
    // Only the first argument's kind is checked here, so a second argument of any kind passes; a
    // table entry with no parameters always fails this check.
    case ArgCheck::kOneOrTwo:
      return (arguments.size() == 1 || arguments.size() == 2) && !function.params.empty() &&
             HasKind(arguments[0], function.params[0].kind);
    case ArgCheck::kExact:
      if (arguments.size() != function.params.size()) return false;
      for (size_t i = 0; i < arguments.size(); ++i) {
        if (!HasKind(arguments[i], function.params[i].kind)) return false;
      }
      return true;
  }
  // Reached only for a check value outside the listed enumerators, which refuses the call.
  return false;
}

}  // namespace

NativeApiHandler::NativeApiHandler(CefRefPtr<ProcessApp> app) : app_(std::move(app)) {}

bool NativeApiHandler::Execute(const std::u16string& name, CefRefPtr<CefV8Value> /*object*/,
                               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                               std::u16string& exception) {
  core::RunningEngine& engine = app_->engine();
  const NativeFunction* function = FindNativeFunction(name);
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (function == nullptr || !IsTrustedPage(engine, context) ||
      !ArgumentsFit(*function, arguments)) {
    exception = kInvalidMethodArguments;
    return true;
  }
  NativeCall call(engine, *app_, context, arguments);
  try {
    function->body(call);
  } catch (const sql::Exception&) {
    // Bodies answer their own failures; nothing may cross into the page's script.
    return true;
  } catch (const std::exception&) {
    return true;
  }
  // raised() is read only after the body returns normally; a body that throws skips both the
  // exception and the answer.
  if (call.raised()) {
    exception = kInvalidMethodArguments;
  } else if (call.answer()) {
    retval = call.answer();
  }
  return true;
}

}  // namespace bridge
