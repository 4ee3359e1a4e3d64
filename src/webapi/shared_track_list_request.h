#pragma once
// SharedTrackListRequest: one page of the user's published dubbing tracks ("resultList") into
// ovt_filmsharedtrack. Created by the result synchronisation for one page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class SharedTrackListRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=sharedTrackList".
  explicit SharedTrackListRequest(std::string baseUrl,
                                  core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "resultList", each element matched by its "userId" and "unitId"
  // (integers, as "publicType"), with "fraction" (number), "publicName", "mp3File" and
  // "taskTime" (texts) required and "isDel" an optional boolean (anything else: false). A new
  // track is inserted; a stored one is replaced only when both its taskTime and the reply's
  // are 14-character times and the stored one is strictly earlier. Stored tracks are published
  // and ready with no sendData. False, writing nothing, when the reply is not isResultOk() or
  // has no array "resultList"; otherwise as SaveListPage.
  bool saveSharedTrackList();
};

}  // namespace webapi
