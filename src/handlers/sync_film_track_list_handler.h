#pragma once
// "JsExt.SyncFilmTrackList" (and its "#" names): the catalogue of dubbing film tracks, page by
// page, replacing ovt_filmtrackcatalog. The work runs on the FILE thread and answers [done] under
// the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncFilmTrackListHandler : public RoutedDelegate<SyncFilmTrackListHandler> {
 public:
  // On FILE: synchronises the film-track catalogue (FilmTrackListNewRequest, the film-track
  // catalogue stamp; emptied with the first page) and answers [true] when the last page was saved
  // and the stamp stored; else [false]. The message's arguments are not read; without a browser
  // nothing is answered.
  void onSyncFilmTrackList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                           CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncFilmTrackListHandler> kRoutes[] = {
      {sql::kMsgSyncFilmTrackList, &SyncFilmTrackListHandler::onSyncFilmTrackList},
  };
};

inline void RegisterSyncFilmTrackListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncFilmTrackListHandler>(set);
}

}  // namespace handlers
