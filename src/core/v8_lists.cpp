#include "core/v8_lists.h"

#include <algorithm>
#include <vector>

namespace core {

namespace {

// A page's arrays may hold themselves, or each other, or nest without end.
constexpr size_t kMaxListDepth = 64;

// source into list; outer holds source and the arrays that enclose it, source last, so list
// lies at depth outer.size() and an array inside itself is not walked again.
void ArrayToList(std::vector<const CefV8Value*>& outer, const CefRefPtr<CefV8Value>& source,
                 const CefRefPtr<CefListValue>& list) {
  const int length = source->GetArrayLength();
  if (length > 0) list->SetSize(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    CefRefPtr<CefV8Value> value = source->GetValue(i);
    const size_t index = static_cast<size_t>(i);
    // The order of the tests matters: a whole number is also a double.
    if (value->IsArray()) {
      if (outer.size() >= kMaxListDepth ||
          std::find(outer.begin(), outer.end(), value.get()) != outer.end()) {
        continue;  // left null
      }
      CefRefPtr<CefListValue> nested = CefListValue::Create();
      outer.push_back(value.get());
      ArrayToList(outer, value, nested);
      outer.pop_back();
      list->SetList(index, nested);
    } else if (value->IsString()) {
      list->SetString(index, value->GetStringValue());
    } else if (value->IsBool()) {
      list->SetBool(index, value->GetBoolValue());
    } else if (value->IsInt()) {
      list->SetInt(index, value->GetIntValue());
    } else if (value->IsDouble()) {
      list->SetDouble(index, value->GetDoubleValue());
    }
  }
}

}  // namespace

void V8ArrayToList(CefRefPtr<CefV8Value> source, CefRefPtr<CefListValue> list) {
  if (!source || !source->IsArray() || !list) return;
  std::vector<const CefV8Value*> outer = {source.get()};
  ArrayToList(outer, source, list);
}

void ListToV8Array(CefRefPtr<CefListValue> list, CefRefPtr<CefV8Value> target) {
  if (!list || !target) return;
  for (size_t i = 0; i < list->GetSize(); ++i) {
    CefRefPtr<CefV8Value> value;
    switch (list->GetType(i)) {
      case VTYPE_BOOL:
        value = CefV8Value::CreateBool(list->GetBool(i));
        break;
      case VTYPE_INT:
        value = CefV8Value::CreateInt(list->GetInt(i));
        break;
      case VTYPE_DOUBLE:
        value = CefV8Value::CreateDouble(list->GetDouble(i));
        break;
      case VTYPE_STRING:
        value = CefV8Value::CreateString(list->GetString(i));
        break;
      case VTYPE_LIST: {
        CefRefPtr<CefListValue> nested = list->GetList(i);
        value = CefV8Value::CreateArray(static_cast<int>(nested->GetSize()));
        ListToV8Array(nested, value);
        break;
      }
      default:
        value = CefV8Value::CreateNull();
        break;
    }
    target->SetValue(static_cast<int>(i), value);
  }
}

}  // namespace core
