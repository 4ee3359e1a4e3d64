#pragma once
// Atomic exchange of two paths of one file system: after it, each name holds what the other
// held, and no moment exists at which either name is missing. Stateless but for the test
// controls' stand-in exchange; any thread.

#include <string>

namespace platform {

// Exchanges the files or folders at first and second (renameat2 with RENAME_EXCHANGE). Answers
// 0, or the system error number with nothing changed: ENOENT when either is missing, EXDEV
// across file systems, EINVAL where the file system cannot exchange (ENOSYS or EOPNOTSUPP
// where the system or the file system has no exchange at all).
int ExchangePaths(const std::string& first, const std::string& second);

// True for the answers of ExchangePaths that say the file system or the system cannot exchange
// at all, rather than that these two paths cannot be exchanged.
bool IsExchangeUnsupported(int error);

}  // namespace platform
