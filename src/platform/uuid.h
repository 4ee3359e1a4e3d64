#pragma once
// UUID creation (the system's UUID service). Safe on any thread.

#include <string>

namespace platform {

// A new random version-4 UUID as 36 lower-case characters ("xxxxxxxx-xxxx-4xxx-yxxx-...").
std::string NewUuidText();

// True when text has the form NewUuidText gives: 36 characters, groups of 8, 4, 4, 4 and 12
// lower-case hexadecimal digits joined by "-" (any version). core::IsUuidText builds on it for
// texts of either letter case.
bool IsUuidText(const std::string& text);

}  // namespace platform
