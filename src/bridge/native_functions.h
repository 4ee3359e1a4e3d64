#pragma once
// The table of the page object's native functions: each one's name, declared parameters with
// the kind of value each must be, and its body. The table is the one place the functions are
// declared: the extension's source text and the dispatcher are both made from it. Immutable;
// used on the renderer thread.

#include <string>
#include <vector>

#include "platform/cef_v8.h"

namespace core {
class RunningEngine;
}  // namespace core

namespace bridge {

class ProcessApp;

// The kinds of argument, as the dispatcher tests and reads them.
enum class ArgKind {
  kInt,        // a whole number that fits 32 bits (5 and 5.0, not 5.5); read as int
  kNum,        // any finite number; read as double
  kTextU,      // a text; read as UTF-8
  kTextA,      // a text; read in the ANSI code page
  kFn,         // a function
  kFnOrNull,   // null or a function
  kUnchecked,  // anything; read as it is (sendMessage's arguments)
};

struct NativeParam {
  const char* name;
  ArgKind kind;
};

// How the dispatcher checks a call before its body runs.
enum class ArgCheck {
  kExact,     // exactly the declared parameters, each of its kind
  kOneOrTwo,  // one or two arguments, the first of its kind
  kNone,      // nothing is looked at
};

// One call as its body sees it: the checked arguments read as their kinds say, the page it
// came from, and the answer it sets.
class NativeCall {
 public:
  NativeCall(core::RunningEngine& runningEngine, ProcessApp& processApp,
             CefRefPtr<CefV8Context> callerContext, const CefV8ValueList& arguments)
      : engine(runningEngine),
        app(processApp),
        context(std::move(callerContext)),
        arguments_(arguments) {}

  int intArg(size_t index) const;
  double numArg(size_t index) const;
  std::string textUArg(size_t index) const;  // UTF-8
  std::string textAArg(size_t index) const;  // ANSI code page
  // The argument itself, or undefined past the end.
  CefRefPtr<CefV8Value> valueArg(size_t index) const;
  size_t argCount() const { return arguments_.size(); }
  // The identifier of the calling page's browser; 0 without one.
  int browserId() const;

  void answerBool(bool value);
  void answerInt(int value);
  void answerTextU(const std::string& utf8);
  void answerTextA(const std::string& ansi);
  void answerValue(CefRefPtr<CefV8Value> value);
  // Raises "Invalid method arguments" instead of answering.
  void raise() { raised_ = true; }

  bool raised() const { return raised_; }
  CefRefPtr<CefV8Value> answer() const { return answer_; }

  core::RunningEngine& engine;
  ProcessApp& app;
  const CefRefPtr<CefV8Context> context;

 private:
  const CefV8ValueList& arguments_;
  CefRefPtr<CefV8Value> answer_;
  bool raised_ = false;
};

// What a function hands back to the script.
enum class AnswerKind {
  kBool,
  kInt,    // also the functions that answer a boolean as 1 or 0
  kTextU,  // the body's UTF-8 text
  kTextA,  // the body's ANSI text
  kArray,
  kNone,  // no return value: the script sees undefined
};

using NativeBody = void (*)(NativeCall& call);

struct NativeFunction {
  const char* name;
  std::vector<NativeParam> params;
  ArgCheck check;
  AnswerKind answer;
  NativeBody body;
};

// The 104 functions, in the order the extension declares them.
const std::vector<NativeFunction>& NativeFunctions();

// The function named name, or null.
const NativeFunction* FindNativeFunction(const std::u16string& name);

// True when value passes the test of kind.
bool HasKind(const CefRefPtr<CefV8Value>& value, ArgKind kind);

// The source text of the extension "v8/app": one line declaring the global object app and one
// wrapper per function of the table, in table order, each passing its declared parameters on
// to its native function.
std::u16string ExtensionSource();

}  // namespace bridge
