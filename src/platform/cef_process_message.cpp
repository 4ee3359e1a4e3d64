/*
 * Creates each message with a new, empty argument list of its own. Copy keeps the name and gives
 * the copy its list's Copy(), not the same list.
 */
#include "platform/cef_process_message.h"

#include <utility>

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const std::u16string& name) {
  return CefRefPtr<CefProcessMessage>(new CefProcessMessage(name, CefListValue::Create()));
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const {
  return CefRefPtr<CefProcessMessage>(new CefProcessMessage(name_, arguments_->Copy()));
}
