/*
 * Serves JsExt.SyncBookList by giving SyncAndAnswer its own body for the thread hop. SyncAndAnswer
 * also gets SyncBookListAndRefresh instantiated for BookListNewRequest, whose result becomes the
 * answer.
 */
#include "handlers/sync_book_list_handler.h"

#include "handlers/catalog_refresh.h"
#include "handlers/paged_sync.h"
#include "webapi/book_list_new_request.h"

namespace handlers {

void SyncBookListHandler::onSyncBookList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  SyncAndAnswer(this, &SyncBookListHandler::onSyncBookList, client, browser, sourceProcess, message,
                &SyncBookListAndRefresh<webapi::BookListNewRequest>);
}

}  // namespace handlers
