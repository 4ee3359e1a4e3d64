/*
 * Answers the teacher book-list sync message through the shared sync-and-answer path.
 */
#include "handlers/sync_book_list_teacher_handler.h"

#include "handlers/catalog_refresh.h"
#include "handlers/paged_sync.h"
#include "webapi/book_list_teacher_request.h"

namespace handlers {

void SyncBookListTeacherHandler::onSyncBookListTeacher(CefRefPtr<CefClient> client,
                                                       CefRefPtr<CefBrowser> browser,
                                                       CefProcessId sourceProcess,
                                                       CefRefPtr<CefProcessMessage> message) {
  // The work is the book-list sync-and-refresh template instantiated for the teacher request, so
  // only the request type differs from the plain book-list handler.
  SyncAndAnswer(this, &SyncBookListTeacherHandler::onSyncBookListTeacher, client, browser,
                sourceProcess, message, &SyncBookListAndRefresh<webapi::BookListTeacherRequest>);
}

}  // namespace handlers
