/*
 * Converts the request's now() to a 14-digit local text and parses it back into the same variable.
 */
#include "pages/base/stored_times.h"

#include "core/text.h"
#include "pages/base/page_request.h"

namespace pages {

int64_t NowOnStoredScale(const PageRequest& request) {
  int64_t now = request.now();
  core::ParseDateTime14(core::LocalDateTime14(now), now);
  return now;
}

}  // namespace pages
