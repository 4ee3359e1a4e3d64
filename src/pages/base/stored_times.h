#pragma once
// The pages' clock on the scale of the stored 14-digit local times (YYYYMMDDhhmmss), which
// core::ParseDateTime14 reads as local time without daylight saving. Any rendering thread.

#include <cstdint>

namespace pages {

class PageRequest;

// The request's now() written as a 14-digit local time and read back as a stored time is, so
// that it compares with stored start and end times second for second in every season (in a
// daylight-saving period the plain clock would be an hour off them). now() itself when it has no
// calendar date.
int64_t NowOnStoredScale(const PageRequest& request);

}  // namespace pages
