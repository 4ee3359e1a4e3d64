#include "platform/machine_id.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

std::string MachineId() {
  const char* set = std::getenv(kMachineIdVariable);
  if (set != nullptr && *set != '\0') return set;
  std::ifstream file("/etc/machine-id");
  std::string id;
  if (!std::getline(file, id) || id.empty()) return std::string();
  // FNV-1a (64 bits) over the program's own prefix and the id: stable, and it does not hand
  // the computer's identifier to the server as it is.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : "brevalle:" + id) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace platform
