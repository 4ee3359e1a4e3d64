/*
 * Checks the conversion between script values and list values in both directions. V8ArrayToList
 * copies a script array's elements into a list by their type, makes whole doubles that fit an int
 * into ints and other kinds into nulls, and ends self-reference and deep nesting with nulls. It
 * leaves the list untouched for an empty array or a non-array. ListToV8Array turns list elements
 * into script values, and the kinds it does not carry into null.
 */
#include "core/v8_lists.h"

#include <gtest/gtest.h>

#include <iterator>

namespace core {
namespace {

// Builds a script array of exactly elements.size() entries, element i at index i, so tests can
// nest arrays inline.
CefRefPtr<CefV8Value> ListsTestArray(const CefV8ValueList& elements) {
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(elements.size()));
  for (size_t i = 0; i < elements.size(); ++i) array->SetValue(static_cast<int>(i), elements[i]);
  return array;
}

TEST(V8Lists, ScriptArrayElementsBecomeListElementsOfTheirType) {
  const CefV8ValueList elements = {
      CefV8Value::CreateInt(1),
      CefV8Value::CreateDouble(2.5),
      CefV8Value::CreateString(u"s"),
      CefV8Value::CreateBool(true),
      CefV8Value::CreateNull(),
      ListsTestArray({CefV8Value::CreateInt(3)}),
      CefV8Value::CreateDouble(5.0),  // a whole number, whatever its spelling
      CefV8Value::CreateDouble(4294967296.0),
      CefV8Value::CreateUndefined(),
      CefV8Value::CreateObject(),
      CefV8Value::CreateDate(0),
  };
  // Index 6 (5.0) becomes an int because its value is whole. Index 7 (4294967296.0) stays a double
  // because it is beyond the int range. Undefined, a plain object and a date all become null.
  const CefValueType expected[] = {VTYPE_INT,  VTYPE_DOUBLE, VTYPE_STRING, VTYPE_BOOL,
                                   VTYPE_NULL, VTYPE_LIST,   VTYPE_INT,    VTYPE_DOUBLE,
                                   VTYPE_NULL, VTYPE_NULL,   VTYPE_NULL};
  CefRefPtr<CefListValue> list = CefListValue::Create();
  V8ArrayToList(ListsTestArray(elements), list);
  // ASSERT rather than EXPECT, so a size mismatch stops the test before the loop reads types past
  // the list's end.
  ASSERT_EQ(list->GetSize(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(list->GetType(i), expected[i]) << i;
  EXPECT_EQ(list->GetInt(0), 1);
  EXPECT_EQ(list->GetDouble(1), 2.5);
  EXPECT_EQ(list->GetString(2), u"s");
  EXPECT_TRUE(list->GetBool(3));
  // The inner array comes back as a nested list of one int, converted by the same rules as the top
  // level.
  ASSERT_EQ(list->GetList(5)->GetSize(), 1u);
  EXPECT_EQ(list->GetList(5)->GetType(0), VTYPE_INT);
  EXPECT_EQ(list->GetList(5)->GetInt(0), 3);
  EXPECT_EQ(list->GetInt(6), 5);
}

// An array inside itself, and nesting deeper than 64 levels, become null elements.
TEST(V8Lists, SelfContainingAndDeepArraysEndInNull) {
  // Held twice, so that each level doubles the elements a walk to the depth limit would make.
  CefRefPtr<CefV8Value> self = CefV8Value::CreateArray(3);
  self->SetValue(0, self);
  self->SetValue(1, self);
  self->SetValue(2, CefV8Value::CreateInt(7));
  CefRefPtr<CefListValue> list = CefListValue::Create();
  V8ArrayToList(self, list);
  // No reference cycle outlives the test.
  self->SetValue(0, CefV8Value::CreateNull());
  self->SetValue(1, CefV8Value::CreateNull());
  ASSERT_EQ(list->GetSize(), 3u);
  // Both self references are already null at the top level, so no copy of the array appears
  // anywhere in the result.
  EXPECT_EQ(list->GetType(0), VTYPE_NULL);
  EXPECT_EQ(list->GetType(1), VTYPE_NULL);
  EXPECT_EQ(list->GetInt(2), 7);

  // 70 arrays, each the only element of the one before: the 64th holds null.
  CefRefPtr<CefV8Value> deep = CefV8Value::CreateArray(0);
  // Each pass wraps the previous array, so 69 passes leave the outermost array 70 levels above the
  // innermost empty one.
  for (int i = 1; i < 70; ++i) deep = ListsTestArray({deep});
  list = CefListValue::Create();
  V8ArrayToList(deep, list);
  // depth counts the lists walked, starting at 1 for the outermost. The walk stops at the 64th,
  // whose only element is null where the 65th array would have been.
  int depth = 1;
  while (list->GetType(0) == VTYPE_LIST) {
    list = list->GetList(0);
    ++depth;
  }
  EXPECT_EQ(depth, 64);
  EXPECT_EQ(list->GetSize(), 1u);
  EXPECT_EQ(list->GetType(0), VTYPE_NULL);
}

TEST(V8Lists, AnEmptyArrayOrAnotherValueLeavesTheListAsItIs) {
  for (CefRefPtr<CefV8Value> source :
       {CefV8Value::CreateArray(0), CefV8Value::CreateInt(7), CefV8Value::CreateUndefined()}) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // A prior element shows that the call neither clears nor appends when there is nothing to
    // copy.
    list->SetString(0, u"kept");
    V8ArrayToList(source, list);
    ASSERT_EQ(list->GetSize(), 1u);
    EXPECT_EQ(list->GetString(0), u"kept");
  }
}

TEST(V8Lists, ListElementsBecomeScriptValuesAndUncarriedOnesNull) {
  CefRefPtr<CefListValue> nested = CefListValue::Create();
  nested->SetString(0, u"x");
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetBool(0, true);
  list->SetInt(1, 7);
  list->SetDouble(2, 2.5);
  list->SetString(3, u"s");
  list->SetList(4, nested);
  list->SetNull(5);
  list->SetDictionary(6, CefDictionaryValue::Create());
  const char bytes[] = {1, 2};
  list->SetBinary(7, CefBinaryValue::Create(bytes, sizeof bytes));

  // The array is created with all 8 slots of the list before it is filled.
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(list->GetSize()));
  ListToV8Array(list, array);
  ASSERT_EQ(array->GetArrayLength(), 8);
  EXPECT_TRUE(array->GetValue(0)->IsBool() && array->GetValue(0)->GetBoolValue());
  EXPECT_TRUE(array->GetValue(1)->IsInt());
  EXPECT_EQ(array->GetValue(1)->GetIntValue(), 7);
  EXPECT_EQ(array->GetValue(2)->GetDoubleValue(), 2.5);
  EXPECT_EQ(array->GetValue(3)->GetStringValue(), u"s");
  ASSERT_TRUE(array->GetValue(4)->IsArray());
  ASSERT_EQ(array->GetValue(4)->GetArrayLength(), 1);
  EXPECT_EQ(array->GetValue(4)->GetValue(0)->GetStringValue(), u"x");
  // The null, dictionary and binary elements (indices 5 to 7) all come out as script null.
  for (int i = 5; i < 8; ++i) EXPECT_TRUE(array->GetValue(i)->IsNull()) << i;
}

}  // namespace
}  // namespace core
