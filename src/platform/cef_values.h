#pragma once
// Typed values of the browser engine stand-in: the list carried by process messages, and the
// binary and dictionary values a list can carry. Values are not thread-safe: one thread uses
// a value at a time (sending a process message hands the receiver a copy).

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/cef_ref.h"

enum CefValueType {
  VTYPE_INVALID,  // no such element
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
};

// A block of bytes; carried, never interpreted.
class CefBinaryValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefBinaryValue> Create(const void* data, size_t size);

  size_t GetSize() const { return bytes_.size(); }
  CefRefPtr<CefBinaryValue> Copy() const;

 private:
  CefBinaryValue() = default;
  std::vector<uint8_t> bytes_;
};

// A dictionary; carried between the two sides, never produced by the program.
class CefDictionaryValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefDictionaryValue> Create();

  CefRefPtr<CefDictionaryValue> Copy() const;

 private:
  CefDictionaryValue() = default;
};

// An indexed list of typed elements: null, bool, int (32-bit), double, string (UTF-16),
// binary, dictionary or a nested list. Setting an element past the end grows the list with
// nulls. Getters answer false, 0, 0.0, an empty text or null when the element is missing or
// of another type: a getter never converts between types.
class CefListValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefListValue> Create();

  size_t GetSize() const { return items_.size(); }
  // Shrinks the list, or grows it with null elements.
  bool SetSize(size_t size);
  // VTYPE_INVALID when index is past the end.
  CefValueType GetType(size_t index) const;

  bool GetBool(size_t index) const;
  int GetInt(size_t index) const;
  double GetDouble(size_t index) const;
  std::u16string GetString(size_t index) const;
  // The stored object itself, not a copy: changing it changes this list's element.
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) const;
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) const;
  CefRefPtr<CefListValue> GetList(size_t index) const;

  bool SetNull(size_t index);
  bool SetBool(size_t index, bool value);
  bool SetInt(size_t index, int value);
  bool SetDouble(size_t index, double value);
  bool SetString(size_t index, const std::u16string& value);
  // The setters below keep a reference to value (null is refused). A list that is this list
  // or contains it is refused too: a list may not contain itself.
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value);
  bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value);
  bool SetList(size_t index, CefRefPtr<CefListValue> value);

  // A deep copy: nested values are copied too, and every element keeps its type.
  CefRefPtr<CefListValue> Copy() const;

 private:
  using Item =
      std::variant<std::monostate, bool, int, double, std::u16string, CefRefPtr<CefBinaryValue>,
                   CefRefPtr<CefDictionaryValue>, CefRefPtr<CefListValue>>;

  CefListValue() = default;
  bool set(size_t index, Item item);
  bool contains(const CefListValue* list) const;

  std::vector<Item> items_;
};
