#pragma once
// "JsExt.SyncBookExerciseList" (and its "#" names): the ids of the books that have exercises, in
// one request, replacing ovt_bookexercise. The work runs on the FILE thread and answers [done]
// under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncBookExerciseListHandler : public RoutedDelegate<SyncBookExerciseListHandler> {
 public:
  // On FILE: fetches the book ids (GetExamQuestionExistBookRequest on the second server base URL;
  // always one page) into an emptied ovt_bookexercise and answers [true] when they were saved,
  // storing the empty book-exercise stamp; else [false]. The message's arguments are not read;
  // without a browser nothing is answered.
  void onSyncBookExerciseList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                              CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncBookExerciseListHandler> kRoutes[] = {
      {sql::kMsgSyncBookExerciseList, &SyncBookExerciseListHandler::onSyncBookExerciseList},
  };
};

inline void RegisterSyncBookExerciseListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncBookExerciseListHandler>(set);
}

}  // namespace handlers
