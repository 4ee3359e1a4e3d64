#pragma once
// SyncFilmTrackListHandler: takes "JsExt.SyncFilmTrackList" but answers nothing yet; its work
// arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncFilmTrackListHandler : public PendingHandler {
 public:
  SyncFilmTrackListHandler() : PendingHandler({sql::kMsgSyncFilmTrackList}) {}
};

inline void RegisterSyncFilmTrackListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncFilmTrackListHandler>(set);
}

}  // namespace handlers
