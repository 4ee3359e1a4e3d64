#include "platform/cef_v8.h"

#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/cef_internal.h"
#include "platform/engine_test_controls.h"

struct CefV8Value::Function {
  platform::ScriptFunctionBody body;
  std::mutex mutex;
  std::vector<platform::ScriptFunctionCall> calls;  // guarded by mutex
};

namespace platform::detail {

// The parts of values and contexts that only the test controls create or read.
struct V8Internals {
  static CefRefPtr<CefV8Value> newValue(CefV8Value::Kind kind) {
    return CefRefPtr<CefV8Value>(new CefV8Value(kind));
  }
  static CefRefPtr<CefV8Value> newFunction(ScriptFunctionBody body) {
    CefRefPtr<CefV8Value> fn = newValue(CefV8Value::Kind::kFunction);
    fn->function_ = std::make_unique<CefV8Value::Function>();
    fn->function_->body = std::move(body);
    return fn;
  }
  static std::vector<ScriptFunctionCall> calls(const CefV8Value& fn) {
    if (fn.function_ == nullptr) return {};
    std::lock_guard<std::mutex> lock(fn.function_->mutex);
    return fn.function_->calls;
  }
  static CefRefPtr<CefV8Context> newContext(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame) {
    return CefRefPtr<CefV8Context>(new CefV8Context(std::move(browser), std::move(frame)));
  }
};

}  // namespace platform::detail

using platform::detail::V8Internals;

CefV8Value::CefV8Value(Kind kind) : kind_(kind) {}

CefV8Value::~CefV8Value() = default;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return V8Internals::newValue(Kind::kUndefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return V8Internals::newValue(Kind::kNull); }

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  CefRefPtr<CefV8Value> v = V8Internals::newValue(Kind::kBool);
  v->bool_ = value;
  return v;
}

// Script numbers are doubles; an int is a number like any other.
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int value) { return CreateDouble(value); }

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  CefRefPtr<CefV8Value> v = V8Internals::newValue(Kind::kNumber);
  v->number_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const std::u16string& value) {
  CefRefPtr<CefV8Value> v = V8Internals::newValue(Kind::kString);
  v->string_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  CefRefPtr<CefV8Value> v = V8Internals::newValue(Kind::kArray);
  v->elements_.resize(length > 0 ? length : 0);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject() { return V8Internals::newValue(Kind::kObject); }

CefRefPtr<CefV8Value> CefV8Value::CreateDate(double msSinceEpoch) {
  CefRefPtr<CefV8Value> v = V8Internals::newValue(Kind::kDate);
  v->number_ = msSinceEpoch;
  return v;
}

bool CefV8Value::IsInt() const {
  return kind_ == Kind::kNumber && std::isfinite(number_) && number_ == std::trunc(number_) &&
         number_ >= INT_MIN && number_ <= INT_MAX;
}

bool CefV8Value::IsObject() const {
  return kind_ == Kind::kObject || kind_ == Kind::kArray || kind_ == Kind::kFunction ||
         kind_ == Kind::kDate;
}

bool CefV8Value::GetBoolValue() const { return kind_ == Kind::kBool && bool_; }

int CefV8Value::GetIntValue() const { return IsInt() ? static_cast<int>(number_) : 0; }

double CefV8Value::GetDoubleValue() const { return kind_ == Kind::kNumber ? number_ : 0.0; }

std::u16string CefV8Value::GetStringValue() const {
  return kind_ == Kind::kString ? string_ : std::u16string();
}

int CefV8Value::GetArrayLength() const {
  return kind_ == Kind::kArray ? static_cast<int>(elements_.size()) : 0;
}

CefRefPtr<CefV8Value> CefV8Value::GetValue(int index) const {
  if (kind_ != Kind::kArray || index < 0 || static_cast<size_t>(index) >= elements_.size() ||
      !elements_[index]) {
    return CreateUndefined();
  }
  return elements_[index];
}

bool CefV8Value::SetValue(int index, CefRefPtr<CefV8Value> value) {
  if (kind_ != Kind::kArray || index < 0 || !value) return false;
  if (static_cast<size_t>(index) >= elements_.size()) elements_.resize(index + 1);
  elements_[index] = std::move(value);
  return true;
}

CefRefPtr<CefV8Value> CefV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                  const CefV8ValueList& arguments) {
  if (kind_ != Kind::kFunction) return nullptr;
  {
    std::lock_guard<std::mutex> lock(function_->mutex);
    function_->calls.push_back({object, arguments, CefV8Context::GetCurrentContext()});
  }
  // The body runs unlocked: it may call this function again.
  std::u16string exception;
  CefRefPtr<CefV8Value> result = function_->body ? function_->body(arguments, exception) : nullptr;
  if (!exception.empty()) return nullptr;
  return result ? result : CreateUndefined();
}

namespace {

thread_local std::vector<CefRefPtr<CefV8Context>> enteredContexts;

}  // namespace

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  return enteredContexts.empty() ? nullptr : enteredContexts.back();
}

bool CefV8Context::Enter() {
  enteredContexts.emplace_back(this);
  return true;
}

bool CefV8Context::Exit() {
  if (enteredContexts.empty() || enteredContexts.back().get() != this) return false;
  enteredContexts.pop_back();
  return true;
}

namespace {

struct Extensions {
  std::mutex mutex;
  std::vector<platform::RegisteredExtension> list;  // guarded by mutex
};

Extensions& extensions() {
  static Extensions* e = new Extensions;
  return *e;
}

size_t SkipBlanks(std::u16string_view text, size_t at) {
  while (at < text.size() &&
         (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n' || text[at] == u'\r')) {
    ++at;
  }
  return at;
}

// Consumes word at `at` (after blanks); false when the text does not continue with it.
bool Consume(std::u16string_view text, size_t& at, std::u16string_view word) {
  size_t start = SkipBlanks(text, at);
  if (text.substr(start, word.size()) != word) return false;
  at = start + word.size();
  return true;
}

// True when code declares "native function <name>(".
bool DeclaresNative(std::u16string_view code, const std::u16string& name) {
  const std::u16string decl = u"native function " + name;
  for (size_t at = code.find(decl); at != std::u16string_view::npos; at = code.find(decl, at + 1)) {
    size_t after = at + decl.size();
    if (Consume(code, after, u"(")) return true;
  }
  return false;
}

// The number of parameters of the wrapper "<object>.<name> = function(<parameters>)".
std::optional<size_t> WrapperParameterCount(std::u16string_view code, const std::u16string& name) {
  const std::u16string property = u"." + name;
  for (size_t at = code.find(property); at != std::u16string_view::npos;
       at = code.find(property, at + 1)) {
    // "=" right after the name also rules out longer names that begin with it.
    size_t i = at + property.size();
    if (!Consume(code, i, u"=") || !Consume(code, i, u"function") || !Consume(code, i, u"(")) {
      continue;
    }
    size_t close = code.find(u')', i);
    if (close == std::u16string_view::npos) return std::nullopt;
    std::u16string_view list = code.substr(i, close - i);
    if (SkipBlanks(list, 0) == list.size()) return 0;
    size_t count = 1;
    for (char16_t c : list) count += c == u',' ? 1 : 0;
    return count;
  }
  return std::nullopt;
}

}  // namespace

bool CefRegisterExtension(const std::u16string& extensionName, const std::u16string& javascriptCode,
                          CefRefPtr<CefV8Handler> handler) {
  if (extensionName.empty() || !handler) return false;
  Extensions& e = extensions();
  std::lock_guard<std::mutex> lock(e.mutex);
  for (const platform::RegisteredExtension& existing : e.list) {
    if (existing.name == extensionName) return false;
  }
  e.list.push_back({extensionName, javascriptCode, std::move(handler)});
  return true;
}

namespace platform {

namespace detail {

void ClearExtensions() {
  std::vector<RegisteredExtension> dropped;
  {
    std::lock_guard<std::mutex> lock(extensions().mutex);
    dropped.swap(extensions().list);
  }
  // The handlers are released here, outside the lock.
}

}  // namespace detail

CefRefPtr<CefV8Context> CreateScriptContext(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame) {
  return V8Internals::newContext(std::move(browser), std::move(frame));
}

CefRefPtr<CefV8Value> CreateScriptFunction(ScriptFunctionBody body) {
  return V8Internals::newFunction(std::move(body));
}

std::vector<ScriptFunctionCall> ScriptFunctionCalls(const CefRefPtr<CefV8Value>& fn) {
  return fn ? V8Internals::calls(*fn) : std::vector<ScriptFunctionCall>();
}

std::vector<RegisteredExtension> RegisteredExtensions() {
  std::lock_guard<std::mutex> lock(extensions().mutex);
  return extensions().list;
}

ScriptCallResult CallNativeFunction(CefRefPtr<CefV8Context> context,
                                    const std::u16string& functionName, CefV8ValueList arguments) {
  ScriptCallResult result;
  CefRefPtr<CefV8Handler> handler;
  std::optional<size_t> parameters;
  // A copy, so that the handler may itself call natives or register while it runs.
  for (const RegisteredExtension& extension : RegisteredExtensions()) {
    if (!DeclaresNative(extension.code, functionName)) continue;
    parameters = WrapperParameterCount(extension.code, functionName);
    if (parameters) {
      handler = extension.handler;
      break;
    }
  }
  if (!handler) return result;
  result.declared = true;

  arguments.resize(*parameters);
  for (CefRefPtr<CefV8Value>& argument : arguments) {
    if (!argument) argument = CefV8Value::CreateUndefined();
  }
  if (context) context->Enter();
  CefRefPtr<CefV8Value> retval;
  std::u16string exception;
  result.handled =
      handler->Execute(functionName, CefV8Value::CreateObject(), arguments, retval, exception);
  if (context) context->Exit();

  if (!exception.empty()) {
    result.threw = true;
    result.exception = exception;
  } else {
    result.value = retval ? retval : CefV8Value::CreateUndefined();
  }
  return result;
}

}  // namespace platform
