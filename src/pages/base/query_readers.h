#pragma once
// Reading values out of a page's query map. Pure functions; any thread. A page usually reads
// them through PageRequest::queryText and PageRequest::queryNumber.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// The value of name; empty when the query has none.
std::string QueryText(const QueryMap& query, const std::string& name);
// The value of name read as a decimal number: optional leading blanks and a sign, then digits
// up to the first other byte. 0 when the value is missing or does not begin with a number; a
// number beyond int is held at INT_MIN or INT_MAX.
int QueryNumber(const QueryMap& query, const std::string& name);
// The scoring state a practice page passes to its script (EVAL_STATE): the number of the
// query's "evalState" when it is not empty, else 0 while recordings are scored as they are made
// (realTimeEvalMode, RunningEngine::isRealTimeEvalMode), else 1.
int EvalState(const QueryMap& query, bool realTimeEvalMode);

}  // namespace pages
