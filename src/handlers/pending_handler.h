#pragma once
// A handler whose work is not built yet: it takes the names of its message groups, so that no
// other handler and no fallback sees them, and answers nothing. Each such handler class names
// its groups; the class is replaced once its work arrives. Any thread.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class PendingHandler : public ProcessMessageDelegate {
 public:
  // True when the message's name matches one of the groups; nothing is done and nothing sent.
  bool OnProcessMessageReceived(CefRefPtr<CefClient> /*client*/, CefRefPtr<CefBrowser> /*browser*/,
                                CefProcessId /*sourceProcess*/,
                                CefRefPtr<CefProcessMessage> message) override {
    const std::string name = MessageName(message);
    return std::any_of(groups_.begin(), groups_.end(),
                       [&](const sql::MessageGroup& group) { return group.matches(name); });
  }

 protected:
  explicit PendingHandler(std::initializer_list<sql::MessageGroup> groups) : groups_(groups) {}

 private:
  const std::vector<sql::MessageGroup> groups_;
};

}  // namespace handlers
