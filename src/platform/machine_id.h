#pragma once
// The device identifier a login sends. Any thread.

#include <string>

namespace platform {

// The environment variable whose value, when it is set and not empty, is the device identifier.
inline constexpr char kMachineIdVariable[] = "BREVALLE_MACHINE_ID";

// The device identifier: the value of kMachineIdVariable when it is set and not empty, else 16
// upper-case hex digits derived from the computer's /etc/machine-id (the same on every call and
// in every run; the file's text itself is never sent). Empty when neither exists.
std::string MachineId();

}  // namespace platform
