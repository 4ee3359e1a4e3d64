/*
 * Implements the three library-check handlers. They differ only in the library kind and in which
 * engine flag they consult. Each handler first moves itself onto the FILE thread, then passes its
 * kind and flag to CheckOnceAndAnswer. That helper calls ClearMissingLibraryFiles and sets the
 * flag only if the call returns. A thrown error is written to stderr under the message name and
 * leaves the flag clear, and the page gets [false] in every case.
 */
#include <atomic>
#include <cstdio>
#include <exception>

#include "core/running_engine.h"
#include "db/exception.h"
#include "handlers/check_grammar_lib_handler.h"
#include "handlers/check_lexicon_lib_handler.h"
#include "handlers/check_listen_lib_handler.h"
#include "handlers/engine_of.h"
#include "handlers/library_package.h"
#include "platform/cef_thread.h"

namespace handlers {

namespace {

// Runs the check of kind unless checked is set; a check that fails leaves it clear, so the
// next message tries again. Then answers [false].
void CheckOnceAndAnswer(core::RunningEngine& engine, const webapi::LibKind& kind,
                        std::atomic<bool>& checked, const CefRefPtr<CefBrowser>& browser,
                        const CefRefPtr<CefProcessMessage>& message) {
  // A set flag skips the check, so a second message in the same run only answers.
  if (!checked) {
    try {
      ClearMissingLibraryFiles(engine, kind);
      // Set only after the clear returns, so an exception leaves checked false and the next
      // message checks again.
      checked = true;
    } catch (const sql::Exception& e) {
      std::fprintf(stderr, "%s: %s\n", MessageName(message).c_str(), e.what());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", MessageName(message).c_str(), e.what());
    }
  }
  // The answer is the same [false] whether the check ran, was skipped or failed.
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  answer->GetArgumentList()->SetBool(0, false);
  SendAnswer(browser, answer);
}

}  // namespace

void CheckGrammarLibHandler::onCheckGrammarLib(CefRefPtr<CefClient> client,
                                               CefRefPtr<CefBrowser> browser,
                                               CefProcessId sourceProcess,
                                               CefRefPtr<CefProcessMessage> message) {
  // Off FILE, the same call is posted to FILE and this one returns; the posted call, already on
  // FILE, falls through to the check.
  if (PostUnlessOn(TID_FILE, this, &CheckGrammarLibHandler::onCheckGrammarLib, client, browser,
                   sourceProcess, CreateAnswer(message))) {
    return;
  }
  core::RunningEngine& engine = EngineOf(client);
  CheckOnceAndAnswer(engine, webapi::kGrammarLibKind, engine.grammarLibChecked, browser, message);
}

void CheckLexiconLibHandler::onCheckLexiconLib(CefRefPtr<CefClient> client,
                                               CefRefPtr<CefBrowser> browser,
                                               CefProcessId sourceProcess,
                                               CefRefPtr<CefProcessMessage> message) {
  if (PostUnlessOn(TID_FILE, this, &CheckLexiconLibHandler::onCheckLexiconLib, client, browser,
                   sourceProcess, CreateAnswer(message))) {
    return;
  }
  core::RunningEngine& engine = EngineOf(client);
  CheckOnceAndAnswer(engine, webapi::kLexiconLibKind, engine.lexiconLibChecked, browser, message);
}

void CheckListenLibHandler::onCheckListenLib(CefRefPtr<CefClient> client,
                                             CefRefPtr<CefBrowser> browser,
                                             CefProcessId sourceProcess,
                                             CefRefPtr<CefProcessMessage> message) {
  if (PostUnlessOn(TID_FILE, this, &CheckListenLibHandler::onCheckListenLib, client, browser,
                   sourceProcess, CreateAnswer(message))) {
    return;
  }
  core::RunningEngine& engine = EngineOf(client);
  CheckOnceAndAnswer(engine, webapi::kListenLibKind, engine.listenLibChecked, browser, message);
}

}  // namespace handlers
