/*
 * Tests the list value through one shared fixture: EveryType builds a list with each element type
 * once, and ExpectEveryType checks each slot's type and content. The same check therefore serves
 * both the original and its Copy. Further tests cover deep copying, getters that refuse to
 * convert, growth past the end, refused setters, and binary creation from missing bytes.
 */
#include "platform/cef_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// null, true, 7, 5.0, "text", [3], binary of 4 bytes, dictionary.
CefRefPtr<CefListValue> EveryType() {
  // The slot order here, 0 null up to 7 dictionary, is what ExpectEveryType and the case table of
  // GettersNeverConvertBetweenTypes index by.
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetNull(0);
  list->SetBool(1, true);
  list->SetInt(2, 7);
  // A whole number, so ExpectEveryType catches a copy that turned 5.0 into an int.
  list->SetDouble(3, 5.0);
  list->SetString(4, u"текст");
  CefRefPtr<CefListValue> nested = CefListValue::Create();
  nested->SetInt(0, 3);
  list->SetList(5, nested);
  // Zeros sit inside the block and the size comes from sizeof, so the stored size must be 4
  // whatever the contents.
  const char bytes[] = {1, 0, 2, 0};
  list->SetBinary(6, CefBinaryValue::Create(bytes, sizeof bytes));
  list->SetDictionary(7, CefDictionaryValue::Create());
  return list;
}

void ExpectEveryType(const CefRefPtr<CefListValue>& list) {
  ASSERT_EQ(list->GetSize(), 8u);
  EXPECT_EQ(list->GetType(0), VTYPE_NULL);
  EXPECT_EQ(list->GetType(1), VTYPE_BOOL);
  EXPECT_TRUE(list->GetBool(1));
  EXPECT_EQ(list->GetType(2), VTYPE_INT);
  EXPECT_EQ(list->GetInt(2), 7);
  EXPECT_EQ(list->GetType(3), VTYPE_DOUBLE) << "a whole double stays a double";
  EXPECT_EQ(list->GetDouble(3), 5.0);
  EXPECT_EQ(list->GetType(4), VTYPE_STRING);
  EXPECT_EQ(list->GetString(4), u"текст");
  ASSERT_EQ(list->GetType(5), VTYPE_LIST);
  ASSERT_EQ(list->GetList(5)->GetSize(), 1u);
  EXPECT_EQ(list->GetList(5)->GetType(0), VTYPE_INT);
  EXPECT_EQ(list->GetList(5)->GetInt(0), 3);
  ASSERT_EQ(list->GetType(6), VTYPE_BINARY);
  EXPECT_EQ(list->GetBinary(6)->GetSize(), 4u);
  EXPECT_EQ(list->GetType(7), VTYPE_DICTIONARY);
  EXPECT_TRUE(list->GetDictionary(7));
}

TEST(ListValue, HoldsEveryTypeAndACopyKeepsThemExactly) {
  CefRefPtr<CefListValue> list = EveryType();
  ExpectEveryType(list);
  CefRefPtr<CefListValue> copy = list->Copy();
  ExpectEveryType(copy);
}

TEST(ListValue, CopyIsDeep) {
  CefRefPtr<CefListValue> list = EveryType();
  CefRefPtr<CefListValue> copy = list->Copy();
  // These compare the reference pointers, so the copy must hold distinct nested objects. The
  // changes made through the copy below must then leave the original's int 7 and nested int 3
  // untouched.
  EXPECT_NE(copy->GetList(5), list->GetList(5));
  EXPECT_NE(copy->GetBinary(6), list->GetBinary(6));
  EXPECT_NE(copy->GetDictionary(7), list->GetDictionary(7));
  copy->GetList(5)->SetString(0, u"changed");
  copy->SetInt(2, 8);
  EXPECT_EQ(list->GetList(5)->GetType(0), VTYPE_INT);
  EXPECT_EQ(list->GetInt(2), 7);
}

TEST(ListValue, GettersNeverConvertBetweenTypes) {
  CefRefPtr<CefListValue> list = EveryType();
  struct Case {
    size_t index;
    bool isBool, isInt, isDouble, isString, isList;
  };
  // Each row says which getters may answer something other than false, 0, 0.0, empty or null. The
  // fixture's values are all non-default (true, 7, 5.0, non-empty text), so a non-default answer
  // means the getter matched the type. Index 8 is one past the last slot.
  const Case cases[] = {
      {0, false, false, false, false, false},  // null
      {1, true, false, false, false, false},   // bool
      {2, false, true, false, false, false},   // int
      {3, false, false, true, false, false},   // double
      {4, false, false, false, true, false},   // string
      {5, false, false, false, false, true},   // list
      {8, false, false, false, false, false},  // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(list->GetBool(c.index), c.isBool);
    EXPECT_EQ(list->GetInt(c.index) != 0, c.isInt);
    EXPECT_EQ(list->GetDouble(c.index) != 0.0, c.isDouble);
    EXPECT_EQ(!list->GetString(c.index).empty(), c.isString);
    EXPECT_EQ(static_cast<bool>(list->GetList(c.index)), c.isList);
  }
  EXPECT_EQ(list->GetType(8), VTYPE_INVALID);
}

TEST(ListValue, SettingPastTheEndGrowsWithNulls) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_EQ(list->GetSize(), 0u);
  // Setting index 2 on an empty list fills slots 0 and 1 with nulls, so the size becomes 3.
  EXPECT_TRUE(list->SetInt(2, 9));
  ASSERT_EQ(list->GetSize(), 3u);
  EXPECT_EQ(list->GetType(0), VTYPE_NULL);
  EXPECT_EQ(list->GetType(1), VTYPE_NULL);
  EXPECT_EQ(list->GetInt(2), 9);
  // Shrinking to 1 drops slots 1 and 2; growing back to 2 then brings slot 1 back as a null.
  EXPECT_TRUE(list->SetSize(1));
  EXPECT_EQ(list->GetType(1), VTYPE_INVALID);
  EXPECT_TRUE(list->SetSize(2));
  EXPECT_EQ(list->GetType(1), VTYPE_NULL);
}

TEST(ListValue, RefusesNullValuesAndListsThatWouldContainThemselves) {
  CefRefPtr<CefListValue> outer = CefListValue::Create();
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  ASSERT_TRUE(outer->SetList(0, inner));
  EXPECT_FALSE(outer->SetList(1, outer)) << "itself";
  // inner already sits inside outer, so storing outer in inner would make outer contain itself.
  EXPECT_FALSE(inner->SetList(0, outer)) << "a list that already holds it";
  EXPECT_FALSE(outer->SetList(1, nullptr));
  EXPECT_FALSE(outer->SetBinary(1, nullptr));
  EXPECT_FALSE(outer->SetDictionary(1, nullptr));
  // Index 1 is past outer's end, yet the sizes stay unchanged: a refused setter does not grow the
  // list.
  EXPECT_EQ(outer->GetSize(), 1u);
  EXPECT_EQ(inner->GetSize(), 0u);
}

TEST(BinaryValue, RefusesMissingBytes) {
  // Null data with a non-zero size gives a null value, while null data with size 0 is an empty
  // block.
  EXPECT_FALSE(CefBinaryValue::Create(nullptr, 3));
  ASSERT_TRUE(CefBinaryValue::Create(nullptr, 0));
  EXPECT_EQ(CefBinaryValue::Create(nullptr, 0)->GetSize(), 0u);
}

}  // namespace
