/*
 * Answers two polling questions about uploads on the FILE thread, both from the client's engine: a
 * plain flag from hasUploadJobs, and a flag plus JSON summary from getUploadJobsJson. Each body
 * reposts itself with a fresh message that carries only the request's name, so arguments the page
 * sent are dropped.
 */
#include "handlers/has_upload_jobs_handler.h"

#include <cassert>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "handlers/engine_of.h"

namespace handlers {

void HasUploadJobsHandler::onHasUploadJobs(CefRefPtr<CefClient> client,
                                           CefRefPtr<CefBrowser> browser,
                                           CefProcessId sourceProcess,
                                           CefRefPtr<CefProcessMessage> message) {
  if (PostUnlessOn(TID_FILE, this, &HasUploadJobsHandler::onHasUploadJobs, client, browser,
                   sourceProcess, CefProcessMessage::Create(message->GetName()))) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  // The reply is built from the name-only copy, so it answers under the name the page used, "#"
  // suffix included.
  answer->GetArgumentList()->SetBool(0, EngineOf(client).hasUploadJobs());
  SendAnswer(browser, answer);
}

void HasUploadJobsHandler::onHasUploadJobsJson(CefRefPtr<CefClient> client,
                                               CefRefPtr<CefBrowser> browser,
                                               CefProcessId sourceProcess,
                                               CefRefPtr<CefProcessMessage> message) {
  if (PostUnlessOn(TID_FILE, this, &HasUploadJobsHandler::onHasUploadJobsJson, client, browser,
                   sourceProcess, CefProcessMessage::Create(message->GetName()))) {
    return;
  }
  assert(CurrentlyOn(TID_FILE));
  std::string json;
  // pending is getUploadJobsJson's own return, and json keeps the text it filled even when that is
  // false, as in the test's [false, summary] answers.
  const bool pending = EngineOf(client).getUploadJobsJson(json);
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, pending);
  answer->GetArgumentList()->SetString(1, core::AnsiToWide(json));
  SendAnswer(browser, answer);
}

}  // namespace handlers
