#include "platform/message_box.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/code_page.h"

namespace platform {

namespace {

struct Boxes {
  std::mutex mutex;
  MessageBoxProvider provider;  // guarded by mutex; null: the headless default
};

Boxes& boxes() {
  static Boxes* b = new Boxes;
  return *b;
}

int LogToStandardError(const std::u16string& text, const std::u16string& caption, uint32_t type) {
  std::string line = "[message box] " + WideToMultiByte(CodePage::kUtf8, caption) + ": " +
                     WideToMultiByte(CodePage::kUtf8, text) + " (type " + std::to_string(type) +
                     ")\n";
  std::fputs(line.c_str(), stderr);
  return IDOK;
}

}  // namespace

int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
               uint32_t type) {
  MessageBoxProvider provider;
  {
    std::lock_guard<std::mutex> lock(boxes().mutex);
    provider = boxes().provider;
  }
  // Called outside the lock: a box blocks its caller, and other threads may show boxes too.
  return provider ? provider(owner, text, caption, type) : LogToStandardError(text, caption, type);
}

MessageBoxProvider SetMessageBoxProvider(MessageBoxProvider provider) {
  std::lock_guard<std::mutex> lock(boxes().mutex);
  return std::exchange(boxes().provider, std::move(provider));
}

}  // namespace platform
