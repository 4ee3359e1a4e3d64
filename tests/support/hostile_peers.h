#pragma once
// What a hostile or broken server offers in tests of the program's bounds: replies nested
// beyond any real one, and a port that listens for other protocols than http. Header-only;
// the test thread.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace testsupport {

// JSON arrays nested depth levels deep: depth "[" and as many "]".
inline std::string NestedArrays(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// A port of 127.0.0.1 that listens and never accepts: a client's connection completes in the
// kernel and then waits, so a test can tell whether anything tried that port. A port that
// cannot listen fails the current test.
class ListeningPort {
 public:
  ListeningPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_, 8) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no listening port";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~ListeningPort() {
    if (socket_ >= 0) ::close(socket_);
  }
  ListeningPort(const ListeningPort&) = delete;
  ListeningPort& operator=(const ListeningPort&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // True when a connection waits to be accepted.
  bool connected() const {
    pollfd waiting{socket_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }

 private:
  int socket_;
  int port_ = 0;
};

}  // namespace testsupport
