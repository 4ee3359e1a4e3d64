/*
 * Looks up query values by exact, case-sensitive name, reads numbers with base-10 strtol held to
 * the int range, and chooses the scoring state.
 */
#include "pages/base/query_readers.h"

#include <climits>
#include <cstdlib>

namespace pages {

std::string QueryText(const QueryMap& query, const std::string& name) {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

int QueryNumber(const QueryMap& query, const std::string& name) {
  auto it = query.find(name);
  if (it == query.end()) return 0;
  // Without digits strtol gives 0; "1e3" stops at the e and gives 1.
  const long value = std::strtol(it->second.c_str(), nullptr, 10);
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

int EvalState(const QueryMap& query, bool realTimeEvalMode) {
  if (!QueryText(query, "evalState").empty()) return QueryNumber(query, "evalState");
  return realTimeEvalMode ? 0 : 1;
}

}  // namespace pages
