/*
 * Serves JsExt.SyncBookExerciseList by running one paged sync of the book-exercise list against
 * the API base URL, with the book-exercise stamp getter and setter. SyncAndAnswer receives the
 * handler's own body so it can repost that body to its thread, and receives a lambda that takes
 * the engine and returns the result that becomes the answer.
 */
#include "handlers/sync_book_exercise_list_handler.h"

#include "handlers/paged_sync.h"
#include "webapi/get_exam_question_exist_book_request.h"

namespace handlers {

void SyncBookExerciseListHandler::onSyncBookExerciseList(CefRefPtr<CefClient> client,
                                                         CefRefPtr<CefBrowser> browser,
                                                         CefProcessId sourceProcess,
                                                         CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(this, &SyncBookExerciseListHandler::onSyncBookExerciseList, client, browser,
                sourceProcess, message, [](core::RunningEngine& engine) {
                  return SyncPagedList<webapi::GetExamQuestionExistBookRequest>(
                      engine, engine.getApiUrl(),
                      {&core::RunningEngine::getBookExerciseTimeStamp,
                       &core::RunningEngine::setBookExerciseTimeStamp},
                      PageCount::kFromFirstPage,
                      [](webapi::GetExamQuestionExistBookRequest& request, bool firstPage) {
                        // The first-page flag reaches saveBookExercises unchanged.
                        return request.saveBookExercises(firstPage);
                      });
                });
}

}  // namespace handlers
