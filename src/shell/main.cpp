// Program entry of Brevalle.

#include <string>
#include <vector>

#include "platform/single_instance.h"
#include "shell/program_entry.h"

int main(int argc, char** argv) {
  // Taken before anything else of the program runs and held until the process ends.
  platform::SingleInstanceLock lock(shell::kSingleInstanceName);
  return shell::RunProgram(lock, std::vector<std::string>(argv, argv + argc));
}
