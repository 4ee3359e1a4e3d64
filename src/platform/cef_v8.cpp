/*
 * Implements script values as plain tagged C++ objects, the per-thread stack of entered script
 * contexts, and the process-wide extension registry. Each CefV8Value carries a Kind tag and fills
 * only the field that kind uses. Getters check the tag and otherwise answer a neutral value, so
 * reading a value as the wrong kind never fails. ExecuteFunction links values to contexts: it
 * records each call together with GetCurrentContext(), which reads the calling thread's stack that
 * Enter and Exit push and pop. CefRegisterExtension appends to the registry that extensions()
 * returns, under its mutex, and ClearExtensions empties it.
 */
#include "platform/cef_v8.h"

#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/cef_internal.h"

using platform::detail::Extensions;
using platform::detail::V8Internals;

// kind_ is const, so a value never changes kind after it is built; each factory below fills only
// the field its kind reads.
CefV8Value::CefV8Value(Kind kind) : kind_(kind) {}

CefV8Value::~CefV8Value() = default;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return V8Internals::newValue(Kind::kUndefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return V8Internals::newValue(Kind::kNull); }

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  // The constructor is private, so every factory goes through V8Internals::newValue, which the
  // class befriends.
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
  // A negative int passed to resize would convert to a huge size_t, so it is clamped to 0 first;
  // every new slot is a null hole, which GetValue reports as undefined.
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
  // Worked: 2147483648.0 is integral but above INT_MAX, so false; -2147483648.0 equals INT_MIN, so
  // true; NaN and infinity fail isfinite before the truncation comparison is reached.
  return kind_ == Kind::kNumber && std::isfinite(number_) && number_ == std::trunc(number_) &&
         number_ >= INT_MIN && number_ <= INT_MAX;
}

bool CefV8Value::IsObject() const {
  return kind_ == Kind::kObject || kind_ == Kind::kArray || kind_ == Kind::kFunction ||
         kind_ == Kind::kDate;
}

bool CefV8Value::GetBoolValue() const { return kind_ == Kind::kBool && bool_; }

// IsInt() keeps the cast in range; converting an out-of-range double to int is undefined
// behaviour.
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
    // A hole and an out-of-range index both answer a fresh undefined value, never null, so callers
    // may dereference the result.
    return CreateUndefined();
  }
  return elements_[index];
}

bool CefV8Value::SetValue(int index, CefRefPtr<CefV8Value> value) {
  if (kind_ != Kind::kArray || index < 0 || !value) return false;
  // Example: index 3 on a length-2 array resizes to 4, and slot 2 stays a null hole.
  if (static_cast<size_t>(index) >= elements_.size()) elements_.resize(index + 1);
  elements_[index] = std::move(value);
  return true;
}

CefRefPtr<CefV8Value> CefV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                  const CefV8ValueList& arguments) {
  // Only functions carry function_; any other kind answers null without touching it.
  if (kind_ != Kind::kFunction) return nullptr;
  {
    std::lock_guard<std::mutex> lock(function_->mutex);
    // The call is recorded with this thread's current context (null when none was entered) before
    // the body runs, so calls that go on to throw are recorded too.
    function_->calls.push_back({object, arguments, CefV8Context::GetCurrentContext()});
  }
  // The body runs unlocked: it may call this function again.
  std::u16string exception;
  CefRefPtr<CefV8Value> result = function_->body ? function_->body(arguments, exception) : nullptr;
  // A non-empty exception overrides any value the body returned: that value is discarded.
  if (!exception.empty()) return nullptr;
  // A body that returned null, or a missing body, gives undefined.
  return result ? result : CreateUndefined();
}

namespace {

// Each thread has its own stack, and the CefRefPtr entries keep every entered context alive until
// its Exit.
thread_local std::vector<CefRefPtr<CefV8Context>> enteredContexts;

}  // namespace

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  return enteredContexts.empty() ? nullptr : enteredContexts.back();
}

bool CefV8Context::Enter() {
  // The same context may appear several times; each Enter adds one entry, so each needs its own
  // Exit.
  enteredContexts.emplace_back(this);
  return true;
}

bool CefV8Context::Exit() {
  // Pointers are compared, so only the innermost entry can be popped; an empty stack or any other
  // context leaves the stack untouched.
  if (enteredContexts.empty() || enteredContexts.back().get() != this) return false;
  enteredContexts.pop_back();
  return true;
}

bool CefRegisterExtension(const std::u16string& extensionName, const std::u16string& javascriptCode,
                          CefRefPtr<CefV8Handler> handler) {
  if (extensionName.empty() || !handler) return false;
  Extensions& e = platform::detail::extensions();
  std::lock_guard<std::mutex> lock(e.mutex);
  for (const platform::RegisteredExtension& existing : e.list) {
    // Names match exactly. The scan and the append happen under one lock, so two threads
    // registering the same name cannot both succeed.
    if (existing.name == extensionName) return false;
  }
  e.list.push_back({extensionName, javascriptCode, std::move(handler)});
  return true;
}

namespace platform {

namespace detail {

Extensions& extensions() {
  // Built once and never deleted, so the registry is not destroyed at program exit; C++11 makes
  // the initialisation of this function-local static thread-safe.
  static Extensions* e = new Extensions;
  return *e;
}

void ClearExtensions() {
  std::vector<RegisteredExtension> dropped;
  {
    std::lock_guard<std::mutex> lock(extensions().mutex);
    // The swap empties the registry at once while the lock is held; if a handler's destructor ran
    // under the lock and reached the registry again, it would deadlock on the non-recursive mutex.
    dropped.swap(extensions().list);
  }
  // The handlers are released here, outside the lock.
}

}  // namespace detail

}  // namespace platform
