#pragma once
// What the handler bodies share about a request's arguments and the answer texts: the pattern
// a body expects (count and type per index), the copy of a matching request that a body posts
// to its thread, and an answer of texts held in the ANSI code page. Header-only, so that
// handler classes of any layer can use it. No state: any thread.

#include <array>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/text.h"
#include "handlers/process_message_delegate.h"
#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_process_message.h"
#include "platform/cef_thread.h"
#include "platform/cef_values.h"

namespace handlers {

// The argument types the pages' requests carry.
enum class ArgumentType { kText, kInteger, kBool };

// The arguments a body expects: exactly count() of them, each of its type.
class ArgumentPattern {
 public:
  static constexpr size_t kMaxCount = 15;

  constexpr ArgumentPattern(std::initializer_list<ArgumentType> types) {
    assert(types.size() <= kMaxCount);
    for (ArgumentType type : types) types_[count_++] = type;
  }

  constexpr size_t count() const { return count_; }

  // True when arguments holds exactly count() elements, each of the pattern's type at its
  // index (a text as VTYPE_STRING, an integer as VTYPE_INT, a bool as VTYPE_BOOL).
  bool matches(const CefListValue& arguments) const {
    if (arguments.GetSize() != count_) return false;
    for (size_t i = 0; i < count_; ++i) {
      if (arguments.GetType(i) != ValueType(types_[i])) return false;
    }
    return true;
  }

  // A new message named like request (its "#" suffix included) holding the pattern's
  // arguments of request in order, each as its own type: the forward
  // message of PostUnlessOn. request must match the pattern.
  CefRefPtr<CefProcessMessage> copy(const CefRefPtr<CefProcessMessage>& request) const {
    CefRefPtr<CefListValue> from = request->GetArgumentList();
    assert(matches(*from));
    CefRefPtr<CefProcessMessage> forward = CefProcessMessage::Create(request->GetName());
    CefRefPtr<CefListValue> to = forward->GetArgumentList();
    for (size_t i = 0; i < count_; ++i) {
      switch (types_[i]) {
        case ArgumentType::kText:
          to->SetString(i, from->GetString(i));
          break;
        case ArgumentType::kInteger:
          to->SetInt(i, from->GetInt(i));
          break;
        case ArgumentType::kBool:
          to->SetBool(i, from->GetBool(i));
          break;
      }
    }
    return forward;
  }

 private:
  static constexpr CefValueType ValueType(ArgumentType type) {
    switch (type) {
      case ArgumentType::kText:
        return VTYPE_STRING;
      case ArgumentType::kInteger:
        return VTYPE_INT;
      case ArgumentType::kBool:
        return VTYPE_BOOL;
    }
    return VTYPE_INVALID;
  }

  std::array<ArgumentType, kMaxCount> types_{};
  size_t count_ = 0;
};

// The start of a body that reads arguments: a request whose arguments do not fit pattern is
// dropped (no work, no answer) and true is answered, here and again after the hop; a fitting
// one that arrived off thread is posted there as pattern.copy(request) and true is answered.
// False on thread with fitting arguments: the caller does its work.
template <typename Handler>
bool DropOrPostUnlessOn(CefThreadId thread, const ArgumentPattern& pattern, Handler* handler,
                        MessageBody<Handler> body, CefRefPtr<CefClient> client,
                        CefRefPtr<CefBrowser> browser, CefProcessId source,
                        CefRefPtr<CefProcessMessage> request) {
  if (!pattern.matches(*request->GetArgumentList())) return true;
  return PostUnlessOn(thread, handler, body, client, browser, source, pattern.copy(request));
}

// The start of a body that answers malformed requests itself: a request whose arguments fit
// pattern and that arrived off FILE is posted there as pattern.copy(request) and true is
// answered (the caller returns; the body runs again on FILE). False on FILE, and false for a
// malformed request anywhere: the caller goes on at once on its thread and answers its failure
// answer.
template <typename Handler>
bool HopToFile(Handler* handler, MessageBody<Handler> body, const ArgumentPattern& pattern,
               const CefRefPtr<CefClient>& client, const CefRefPtr<CefBrowser>& browser,
               CefProcessId source, const CefRefPtr<CefProcessMessage>& request) {
  if (!pattern.matches(*request->GetArgumentList())) return false;
  return PostUnlessOn(TID_FILE, handler, body, client, browser, source, pattern.copy(request));
}

// Answers request through browser with one text per element of ansiTexts, at indexes 0, 1, ...
// in order, each converted from the ANSI code page to UTF-16; the answer carries the request's
// full name. Without a browser nothing is sent.
inline void SendAnswerTexts(const CefRefPtr<CefBrowser>& browser,
                            const CefRefPtr<CefProcessMessage>& request,
                            const std::vector<std::string>& ansiTexts) {
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(request);
  CefRefPtr<CefListValue> arguments = answer->GetArgumentList();
  for (size_t i = 0; i < ansiTexts.size(); ++i)
    arguments->SetString(i, core::AnsiToWide(ansiTexts[i]));
  SendAnswer(browser, answer);
}

}  // namespace handlers
