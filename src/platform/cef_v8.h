#pragma once
// Script values, script contexts, native handlers and extension registration of the browser
// engine stand-in. There is no JavaScript engine: values are plain C++ objects, functions are
// C++ callables made by the test controls, and pages are played by the test controls too.
// Values and contexts are used by one thread at a time (the program's: RENDERER); the stack
// of entered contexts is kept per thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/cef_browser.h"
#include "platform/cef_ref.h"

class CefV8Value;
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

namespace platform::detail {
struct V8Internals;
}

class CefV8Value : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int value);
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateString(const std::u16string& value);
  // An array of length elements, each undefined until set (a negative length counts as 0).
  static CefRefPtr<CefV8Value> CreateArray(int length);
  static CefRefPtr<CefV8Value> CreateObject();
  // A date at msSinceEpoch milliseconds after 1970-01-01 00:00 UTC.
  static CefRefPtr<CefV8Value> CreateDate(double msSinceEpoch);

  bool IsUndefined() const { return kind_ == Kind::kUndefined; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  bool IsBool() const { return kind_ == Kind::kBool; }
  // A number whose value is integral and fits a signed 32-bit integer (5.0 is, 5.5 is not).
  bool IsInt() const;
  // Any number, integral or not.
  bool IsDouble() const { return kind_ == Kind::kNumber; }
  bool IsString() const { return kind_ == Kind::kString; }
  bool IsArray() const { return kind_ == Kind::kArray; }
  bool IsFunction() const { return kind_ == Kind::kFunction; }
  // Objects, arrays, functions and dates are all objects, as in the script language.
  bool IsObject() const;
  bool IsDate() const { return kind_ == Kind::kDate; }

  // Each answers false, 0, 0.0 or an empty text for a value of another kind;
  // GetIntValue also answers 0 for a number that is not IsInt().
  bool GetBoolValue() const;
  int GetIntValue() const;
  double GetDoubleValue() const;
  std::u16string GetStringValue() const;

  // Arrays: 0, undefined and false for other kinds.
  int GetArrayLength() const;
  // Element index, or undefined when it is past the end or was never set.
  CefRefPtr<CefV8Value> GetValue(int index) const;
  // Sets element index, growing the array when needed; false for a negative index or a null
  // value.
  bool SetValue(int index, CefRefPtr<CefV8Value> value);

  // Calls a function with this object (may be null) and the arguments, inside whatever
  // context the calling thread has entered. Answers the function's return value (undefined
  // when it returned none), or null when the function raised an exception or this value is
  // not a function.
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments);

 private:
  friend struct platform::detail::V8Internals;
  enum class Kind { kUndefined, kNull, kBool, kNumber, kString, kArray, kObject, kFunction, kDate };
  struct Function;

  explicit CefV8Value(Kind kind);
  ~CefV8Value() override;

  const Kind kind_;
  bool bool_ = false;
  double number_ = 0;  // numbers and dates
  std::u16string string_;
  CefV8ValueList elements_;             // arrays; a null entry is a hole
  std::unique_ptr<Function> function_;  // functions only
};

// A page's script context: it belongs to one browser and frame. Entering makes it the
// calling thread's current context until the matching Exit.
class CefV8Context : public virtual CefBaseRefCounted {
 public:
  // The innermost context the calling thread has entered, or null.
  static CefRefPtr<CefV8Context> GetCurrentContext();

  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  CefRefPtr<CefFrame> GetFrame() const { return frame_; }

  // Pushes this context on the calling thread's stack; contexts may be entered repeatedly.
  bool Enter();
  // Pops this context. Answers false and changes nothing when it is not the innermost
  // context entered on the calling thread.
  bool Exit();
  // True when that is this very context.
  bool IsSame(CefRefPtr<CefV8Context> that) const { return that.get() == this; }

 private:
  friend struct platform::detail::V8Internals;
  CefV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
      : browser_(std::move(browser)), frame_(std::move(frame)) {}

  const CefRefPtr<CefBrowser> browser_;
  const CefRefPtr<CefFrame> frame_;
};

// The program's implementation of the native functions of an extension.
class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // Runs the native function name with the page's arguments, inside the page's context.
  // Sets retval for a return value, or exception to a non-empty text to raise a script
  // exception with that message. Answers true when it handled the call.
  virtual bool Execute(const std::u16string& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       std::u16string& exception) = 0;
};

// Registers a script extension: its source text declares wrappers that call native functions
// ("native function name();"), which handler runs. Answers false for an empty name, a null
// handler or a name already registered in this engine run.
bool CefRegisterExtension(const std::u16string& extensionName, const std::u16string& javascriptCode,
                          CefRefPtr<CefV8Handler> handler);
