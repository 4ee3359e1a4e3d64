#pragma once
// Opening an address with the system's default handler (the user's web browser). Only web
// addresses are handed over, as an argument vector ("xdg-open", address): never through a
// shell, so no address can become a command. Any thread.

#include <string>

namespace platform {

// Starts the system opener for url when it begins with "http://" or "https://" (letter case
// of the scheme aside) and does not wait for it. Answers false, starting nothing, for any
// other address or when the opener cannot be started.
bool OpenWithSystem(const std::u16string& url);
// The same for an address in the ANSI code page.
bool OpenWithSystem(const std::string& ansiUrl);

}  // namespace platform
