#pragma once
// A named message between the browser side and the renderer side of the engine stand-in.
// A message is used by one thread at a time; sending hands the other side a copy, so the
// sender may keep or change its own message afterwards.

#include <string>

#include "platform/cef_ref.h"
#include "platform/cef_values.h"

enum CefProcessId {
  PID_BROWSER,
  PID_RENDERER,
};

class CefProcessMessage : public virtual CefBaseRefCounted {
 public:
  // A message with this name and an empty argument list.
  static CefRefPtr<CefProcessMessage> Create(const std::u16string& name);

  std::u16string GetName() const { return name_; }
  // The message's own argument list (not a copy): fill it before sending.
  CefRefPtr<CefListValue> GetArgumentList() const { return arguments_; }
  // The same name with a deep copy of the arguments.
  CefRefPtr<CefProcessMessage> Copy() const;

 private:
  CefProcessMessage(std::u16string name, CefRefPtr<CefListValue> arguments)
      : name_(std::move(name)), arguments_(std::move(arguments)) {}

  std::u16string name_;
  CefRefPtr<CefListValue> arguments_;
};
