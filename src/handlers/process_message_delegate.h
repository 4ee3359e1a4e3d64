#pragma once
// The base of every browser-side message handler and the frame the handlers share: the name
// rule, the catch boundary around a body, the hop of a body to its engine thread and the answer
// under the request's own name. The browser client owns one object of each handler class and
// offers it every message on the UI thread; handler objects keep no state, so any thread may
// run their bodies. Header-only, so that handler classes of any layer can derive from it.

#include <cstddef>
#include <cstdio>
#include <exception>
#include <set>
#include <string>

#include "db/exception.h"
#include "db/text_constants.h"
#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_process_message.h"
#include "platform/cef_ref.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"

namespace handlers {

class ProcessMessageDelegate : public virtual CefBaseRefCounted {
 public:
  // UI. Offered every message that reaches the browser side, with the client that owns this
  // handler, the browser the message came through (may be null), its source and the message.
  // Answers true when the handler took the message (whatever its body then does); the base
  // takes nothing.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefClient> /*client*/,
                                        CefRefPtr<CefBrowser> /*browser*/,
                                        CefProcessId /*sourceProcess*/,
                                        CefRefPtr<CefProcessMessage> /*message*/) {
    return false;
  }
};

// The client's handlers, ordered by object identity; each holds one reference.
using ProcessMessageDelegateSet = std::set<CefRefPtr<ProcessMessageDelegate>>;

// Creates one Handler and inserts a reference to it into set.
template <typename Handler>
void RegisterDelegate(ProcessMessageDelegateSet& set) {
  set.insert(CefRefPtr<ProcessMessageDelegate>(new Handler));
}

// A group that takes every name beginning with its group name, followed by anything or
// nothing.
constexpr sql::MessageGroup PlainPrefix(sql::MessageGroup group) {
  return sql::MessageGroup{group.name, group.name};
}

// The message's name as UTF-8; empty for a null message.
inline std::string MessageName(const CefRefPtr<CefProcessMessage>& message) {
  if (!message) return std::string();
  return platform::WideToMultiByte(platform::CodePage::kUtf8, message->GetName());
}

// The body of one message group: (client, browser, source, message), no result.
template <typename Handler>
using MessageBody = void (Handler::*)(CefRefPtr<CefClient>, CefRefPtr<CefBrowser>, CefProcessId,
                                      CefRefPtr<CefProcessMessage>);

// One message group of a handler and the body that serves it.
template <typename Handler>
struct MessageRoute {
  sql::MessageGroup group;
  MessageBody<Handler> body;
};

// Runs a body inside the catch boundary: an exception of the database or template layer, or
// any other, is logged and goes no further (the body's answer is then not sent).
template <typename Handler>
void RunBody(Handler* handler, MessageBody<Handler> body, CefRefPtr<CefClient> client,
             CefRefPtr<CefBrowser> browser, CefProcessId source,
             CefRefPtr<CefProcessMessage> message) noexcept {
  try {
    (handler->*body)(client, browser, source, message);
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "%s: %s\n", MessageName(message).c_str(), e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", MessageName(message).c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown exception\n", MessageName(message).c_str());
  }
}

// The name check of a handler: the first route, in table order, whose group matches the
// message's name gets the message (its body runs at once) and the answer is true; false when
// none matches.
template <typename Handler, size_t N>
bool RouteMessage(Handler* handler, const MessageRoute<Handler> (&routes)[N],
                  CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser, CefProcessId source,
                  CefRefPtr<CefProcessMessage> message) {
  const std::string name = MessageName(message);
  for (const MessageRoute<Handler>& route : routes) {
    if (route.group.matches(name)) {
      RunBody(handler, route.body, client, browser, source, message);
      return true;
    }
  }
  return false;
}

// The base of a handler whose message groups are its table Handler::kRoutes: the first group
// that matches a message's name (in table order) takes it, and that group's body runs at once.
template <typename Handler>
class RoutedDelegate : public ProcessMessageDelegate {
 public:
  bool OnProcessMessageReceived(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override {
    return RouteMessage(static_cast<Handler*>(this), Handler::kRoutes, client, browser,
                        sourceProcess, message);
  }
};

// The hop of a body to its thread. On thread it answers false and the caller does its work.
// Elsewhere it posts body(client, browser, source, forward) to thread, the task holding
// references to the handler and the four values until it has run, and answers true: the
// caller returns and the body runs again there. forward is the request rebuilt from the
// arguments the body read. A task the engine refuses (it is shutting down) is dropped.
template <typename Handler>
bool PostUnlessOn(CefThreadId thread, Handler* handler, MessageBody<Handler> body,
                  CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser, CefProcessId source,
                  CefRefPtr<CefProcessMessage> forward) {
  if (CurrentlyOn(thread)) return false;
  CefRefPtr<Handler> self(handler);
  PostTask(thread, [self, body, client, browser, source, forward] {
    RunBody(self.get(), body, client, browser, source, forward);
  });
  return true;
}

// An answer to request: a new message with the request's full name ("#" suffix included) and
// an empty argument list for the body to fill.
inline CefRefPtr<CefProcessMessage> CreateAnswer(const CefRefPtr<CefProcessMessage>& request) {
  return CefProcessMessage::Create(request->GetName());
}

// Sends answer to the renderer side of browser; without a browser nothing is sent.
inline void SendAnswer(const CefRefPtr<CefBrowser>& browser,
                       const CefRefPtr<CefProcessMessage>& answer) {
  if (browser) browser->SendProcessMessage(PID_RENDERER, answer);
}

}  // namespace handlers
