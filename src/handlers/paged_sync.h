#pragma once
// The paging loop every list synchronisation runs, and the body of the handlers that answer
// one boolean for it. A list is fetched page by page from index 0 with its stored time stamp;
// each page is saved in its own transaction by the request's saver; the reply's new stamp is
// stored only after the last page, so a run that stops anywhere is retried from the old stamp.
// Runs on the FILE thread (the handler frame carries the body there).

#include <cassert>
#include <cstdio>
#include <exception>
#include <string>

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "handlers/process_message_delegate.h"
#include "platform/cef_thread.h"

namespace handlers {

// The stored time stamp of one list: its getter and setter of the engine.
struct StampPair {
  std::string (core::RunningEngine::*get)();
  void (core::RunningEngine::*set)(const std::string&);
};

// Which reply's "totalPage" counts: the first page's, or the latest page's.
enum class PageCount { kFromFirstPage, kFromEveryPage };

// Synchronises one list. Request is a PagedListRequest class constructed from (baseUrl,
// engine); save(request, firstPage) calls its saver and answers the saver's answer. From page
// index 0, each page is a new request carrying the session key, the stored stamp and the index;
// a failed get, a reply that is not isResultOk(), or a failed save stops the list. When the
// index reaches the page count, the last reply's replyTimestamp() is stored and the answer is
// true. Any other stop answers false and leaves the stamp; the pages saved before stay saved.
// A page count of 0 or less (or none: -1) saves the first page and answers false.
template <typename Request, typename Save>
bool SyncPagedList(core::RunningEngine& engine, const std::string& baseUrl, StampPair stamp,
                   PageCount counting, Save save) {
  try {
    const std::string sessionKey = std::to_string(engine.getSessionKey());
    const std::string storedStamp = (engine.*stamp.get)();
    int pageCount = 0;
    for (int pageIndex = 0;;) {
      const bool firstPage = pageIndex == 0;
      Request request(baseUrl, engine);
      request.setPaging(sessionKey, storedStamp, std::to_string(pageIndex));
      if (!request.get() || !request.isResultOk()) return false;
      if (firstPage || counting == PageCount::kFromEveryPage) pageCount = request.totalPage();
      if (!save(request, firstPage)) return false;
      ++pageIndex;
      if (pageIndex == pageCount) {
        (engine.*stamp.set)(request.replyTimestamp());
        return true;
      }
      if (pageIndex > pageCount) return false;
    }
  } catch (const std::exception& e) {
    // A failure outside the savers' own (they catch database errors) stops the list too.
    std::fprintf(stderr, "list synchronisation: %s\n", e.what());
    return false;
  }
}

// The body of a handler that synchronises and answers one boolean: off the FILE thread it
// carries itself there (the request's arguments are not read); on FILE it runs
// sync(engine of client) and, when a browser was given, answers [outcome] under the request's
// full name.
template <typename Handler, typename Sync>
void SyncAndAnswer(Handler* handler, MessageBody<Handler> body, CefRefPtr<CefClient> client,
                   CefRefPtr<CefBrowser> browser, CefProcessId source,
                   CefRefPtr<CefProcessMessage> message, Sync sync) {
  if (PostUnlessOn(TID_FILE, handler, body, client, browser, source,
                   CefProcessMessage::Create(message->GetName()))) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  const bool outcome = sync(EngineOf(client));
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, outcome);
  SendAnswer(browser, answer);
}

}  // namespace handlers
