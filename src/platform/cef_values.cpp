/*
 * Implements byte buffers and a list of tagged values that can nest binaries, dictionaries and
 * further lists. CefListValue stores each slot as a variant Item. Getters answer a slot only when
 * it holds exactly the requested alternative and otherwise answer a neutral fallback; setters grow
 * the list when needed. SetList refuses any list that would end up containing itself, which keeps
 * contains() and Copy() finite. Copy() rebuilds the list and asks each nested binary, dictionary
 * or list for its own Copy.
 */
#include "platform/cef_values.h"

#include <cstring>
#include <type_traits>
#include <utility>

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t size) {
  // A null pointer is accepted only with size 0, which gives an empty buffer; a null pointer with
  // bytes to read answers null.
  if (data == nullptr && size > 0) return nullptr;
  CefRefPtr<CefBinaryValue> value(new CefBinaryValue);
  // Skipping the copy for size 0 keeps a null data pointer from being used as an iterator range.
  if (size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    value->bytes_.assign(bytes, bytes + size);
  }
  return value;
}

CefRefPtr<CefBinaryValue> CefBinaryValue::Copy() const {
  // An empty buffer passes size 0, which Create accepts whatever data() returns.
  return Create(bytes_.data(), bytes_.size());
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return CefRefPtr<CefDictionaryValue>(new CefDictionaryValue);
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Copy() const { return Create(); }

CefRefPtr<CefListValue> CefListValue::Create() { return CefRefPtr<CefListValue>(new CefListValue); }

bool CefListValue::SetSize(size_t size) {
  // New slots hold a default Item, its first alternative, which GetType reports as VTYPE_NULL;
  // shrinking drops the tail.
  items_.resize(size);
  return true;
}

CefValueType CefListValue::GetType(size_t index) const {
  if (index >= items_.size()) return VTYPE_INVALID;
  // The order of the alternatives in Item.
  static constexpr CefValueType kTypes[] = {VTYPE_NULL,       VTYPE_BOOL,   VTYPE_INT,
                                            VTYPE_DOUBLE,     VTYPE_STRING, VTYPE_BINARY,
                                            VTYPE_DICTIONARY, VTYPE_LIST};
  // Example: after SetInt(0, 7), index() is 2 and kTypes[2] is VTYPE_INT.
  return kTypes[items_[index].index()];
}

namespace {

// T is deduced from fallback, so the stored alternative must match exactly: GetInt on a slot
// holding a double answers 0, not a truncated value.
template <typename T, typename Items>
T ItemOr(const Items& items, size_t index, T fallback) {
  if (index >= items.size()) return fallback;
  if (const T* value = std::get_if<T>(&items[index])) return *value;
  return fallback;
}

}  // namespace

bool CefListValue::GetBool(size_t index) const { return ItemOr(items_, index, false); }
int CefListValue::GetInt(size_t index) const { return ItemOr(items_, index, 0); }
double CefListValue::GetDouble(size_t index) const { return ItemOr(items_, index, 0.0); }
std::u16string CefListValue::GetString(size_t index) const {
  return ItemOr(items_, index, std::u16string());
}
CefRefPtr<CefBinaryValue> CefListValue::GetBinary(size_t index) const {
  return ItemOr(items_, index, CefRefPtr<CefBinaryValue>());
}
CefRefPtr<CefDictionaryValue> CefListValue::GetDictionary(size_t index) const {
  return ItemOr(items_, index, CefRefPtr<CefDictionaryValue>());
}
CefRefPtr<CefListValue> CefListValue::GetList(size_t index) const {
  return ItemOr(items_, index, CefRefPtr<CefListValue>());
}

bool CefListValue::set(size_t index, Item item) {
  // Writing past the end grows the list: SetBool(5, true) on an empty list leaves slots 0 to 4
  // null.
  if (index >= items_.size()) items_.resize(index + 1);
  items_[index] = std::move(item);
  return true;
}

bool CefListValue::SetNull(size_t index) { return set(index, std::monostate()); }
bool CefListValue::SetBool(size_t index, bool value) { return set(index, value); }
bool CefListValue::SetInt(size_t index, int value) { return set(index, value); }
bool CefListValue::SetDouble(size_t index, double value) { return set(index, value); }
bool CefListValue::SetString(size_t index, const std::u16string& value) {
  return set(index, value);
}
bool CefListValue::SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) {
  // A null binary is refused; the && short-circuits, so the list is left unchanged.
  return value && set(index, std::move(value));
}
bool CefListValue::SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value) {
  return value && set(index, std::move(value));
}
bool CefListValue::SetList(size_t index, CefRefPtr<CefListValue> value) {
  // A list inside itself would never be freed and would make Copy() recurse forever.
  if (!value || value.get() == this || value->contains(this)) return false;
  return set(index, std::move(value));
}

// Walks nested lists depth-first, and it ends only because SetList has refused every cycle.
// Example: when a holds b, b->SetList(0, a) finds b inside a and is refused.
bool CefListValue::contains(const CefListValue* list) const {
  for (const Item& item : items_) {
    if (const auto* nested = std::get_if<CefRefPtr<CefListValue>>(&item)) {
      if (nested->get() == list || (*nested)->contains(list)) return true;
    }
  }
  return false;
}

CefRefPtr<CefListValue> CefListValue::Copy() const {
  CefRefPtr<CefListValue> copy = Create();
  copy->items_.reserve(items_.size());
  for (const Item& item : items_) {
    // std::visit picks the lambda for the slot's alternative; if constexpr sends the three
    // reference-counted kinds through their own Copy and copies scalars and strings as they are.
    copy->items_.push_back(std::visit(
        [](const auto& value) -> Item {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, CefRefPtr<CefBinaryValue>> ||
                        std::is_same_v<T, CefRefPtr<CefDictionaryValue>> ||
                        std::is_same_v<T, CefRefPtr<CefListValue>>) {
            return value->Copy();
          } else {
            return value;
          }
        },
        item));
  }
  return copy;
}
