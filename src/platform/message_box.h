#pragma once
// Message boxes of the Win32 stand-in. A provider shows the box and answers the button that
// closed it; the headless default writes the box to standard error and answers IDOK. Tests
// install a provider that scripts the answer. Any thread; the provider runs on the caller's
// thread and blocks it until it answers.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

namespace platform {

// Buttons and icons (the type of a box).
inline constexpr uint32_t MB_OK = 0x00000000;
inline constexpr uint32_t MB_OKCANCEL = 0x00000001;
inline constexpr uint32_t MB_ICONWARNING = 0x00000030;
inline constexpr uint32_t MB_ICONINFORMATION = 0x00000040;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

using MessageBoxProvider = std::function<int(HWND owner, const std::u16string& text,
                                             const std::u16string& caption, uint32_t type)>;

// Shows a box with text, caption and type, owned by owner (may be null), and answers the
// provider's answer.
int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
               uint32_t type);

// Makes provider show every later box and answers the provider it replaces (null for the
// headless default). A null provider goes back to the default.
MessageBoxProvider SetMessageBoxProvider(MessageBoxProvider provider);

}  // namespace platform
