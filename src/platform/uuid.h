#pragma once
// UUID creation (the system's UUID service). Safe on any thread.

#include <string>

namespace platform {

// A new random version-4 UUID as 36 lower-case characters ("xxxxxxxx-xxxx-4xxx-yxxx-...").
std::string NewUuidText();

}  // namespace platform
