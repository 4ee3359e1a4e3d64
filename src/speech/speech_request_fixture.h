#pragma once
// Requests as the pages send them, for the speech handlers' tests: a name and arguments of the
// kinds a page passes (integers, texts and, to show a wrong kind, doubles). Any thread.

#include <string>
#include <variant>
#include <vector>

#include "platform/cef_process_message.h"
#include "platform/cef_values.h"

namespace speech {

using PageArgument = std::variant<int, std::u16string, double>;

inline CefRefPtr<CefProcessMessage> PageRequest(const std::u16string& name,
                                                const std::vector<PageArgument>& arguments) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (const auto* n = std::get_if<int>(&arguments[i])) list->SetInt(i, *n);
    if (const auto* s = std::get_if<std::u16string>(&arguments[i])) list->SetString(i, *s);
    if (const auto* d = std::get_if<double>(&arguments[i])) list->SetDouble(i, *d);
  }
  return message;
}

}  // namespace speech
