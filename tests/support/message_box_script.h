#pragma once
// Scripts the answers of message boxes while the object lives and records every box shown:
// owner, text, caption and type. Answers come from the list in order, then IDOK. Boxes may be
// shown on any thread.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace testsupport {

class MessageBoxScript {
 public:
  struct Box {
    platform::HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    uint32_t type = 0;
  };

  explicit MessageBoxScript(std::vector<int> answers = {})
      : answers_(answers.begin(), answers.end()) {
    previous_ =
        platform::SetMessageBoxProvider([this](platform::HWND owner, const std::u16string& text,
                                               const std::u16string& caption, uint32_t type) {
          std::lock_guard<std::mutex> lock(mutex_);
          boxes_.push_back({owner, text, caption, type});
          if (answers_.empty()) return platform::IDOK;
          int answer = answers_.front();
          answers_.pop_front();
          return answer;
        });
  }
  ~MessageBoxScript() { platform::SetMessageBoxProvider(previous_); }
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;

  std::vector<Box> boxes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;  // guarded by mutex_
  std::vector<Box> boxes_;   // guarded by mutex_
  platform::MessageBoxProvider previous_;
};

}  // namespace testsupport
