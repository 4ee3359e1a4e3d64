#pragma once
// The one error type of the sql wrapper: a message text naming the failing operation and
// carrying SQLite's own text. Thrown by value, caught by reference; any thread. A std::exception,
// so that the catch-alls of pool jobs and callbacks stop a database error too instead of letting it
// end the process.

#include <exception>
#include <string>
#include <utility>

namespace sql {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  // The message, e.g. "RecordSet::query: no such table: t".
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace sql
