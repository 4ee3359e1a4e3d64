#pragma once
// SqlErrorOf: runs some database work and answers the text of the sql::Exception it
// threw, or "(no exception)", so tests can compare the error text in one expectation.

#include <functional>
#include <string>

#include "db/exception.h"

namespace testsupport {

inline std::string SqlErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const sql::Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace testsupport
