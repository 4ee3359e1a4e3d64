// The token hand-over's request reader: the input is what a peer sends on its connection before
// it shuts its side, read as the first instance's listener reads each peer's request.

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/single_instance.h"
#include "platform/single_instance_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) fuzz::Fail("no socket pair");
  // Larger inputs than the socket takes at once are not needed: the request's bounds lie below.
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(ends[1], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(ends[1], SHUT_WR);

  platform::detail::HandOver request;
  const bool read = platform::detail::ReadHandOver(
      ends[0], std::chrono::steady_clock::now() + std::chrono::seconds(2), -1, &request);
  close(ends[0]);
  close(ends[1]);
  if (!read) return 0;

  const size_t wanted = platform::kHandOverHeadSize +
                        (request.className.size() + request.title.size()) * sizeof(char16_t) +
                        request.data.size();
  if (request.className.size() > platform::kMaxHandOverNameUnits ||
      request.title.size() > platform::kMaxHandOverNameUnits ||
      request.data.size() > platform::kMaxHandOverBytes || wanted > sent ||
      (!request.hasRecord && !request.data.empty())) {
    fuzz::Fail("accepted a request out of bounds");
  }
  return 0;
}
