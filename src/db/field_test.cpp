/*
 * Tests how a Field turns its type and flags into SQL column text, and how a FieldSet is built
 * from a definition array and then answers lookups. The tests check the key and end markers,
 * building a set up to the end marker, lookups that fall outside the set, an empty set, and a copy
 * whose original has been destroyed. A last test builds sets on many threads from one shared array
 * and checks that the array's own fields are left unchanged.
 */
#include "db/field.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "db/field_set.h"

namespace sql {
namespace {

// A key marker, three columns and an end marker: a set built from it counts four fields, because
// the end marker only stops the reading.
const Field kUserExt[] = {
    Field(FieldUse::kKey),
    Field("userId", FieldType::kInteger, kNotNull),
    Field("curBookExtId", FieldType::kInteger),
    Field("filmTrackCatalogTimeStamp", FieldType::kText),
    Field(FieldUse::kEnd),
};

// One field with the type text and column definition it is expected to give.
struct DefinitionCase {
  Field field;
  const char* type_text;
  const char* definition;
};

TEST(FieldTest, DefinitionTexts) {
  // Boolean and time fields give INTEGER. With both flags the definition puts PRIMARY KEY before
  // NOT NULL.
  const DefinitionCase cases[] = {
      {Field(FieldUse::kKey), "INTEGER", "_ID INTEGER PRIMARY KEY"},
      {Field("isSubmit", FieldType::kBoolean, kNotNull), "INTEGER", "isSubmit INTEGER NOT NULL"},
      {Field("taskId", FieldType::kInteger), "INTEGER", "taskId INTEGER"},
      {Field("remark", FieldType::kText), "TEXT", "remark TEXT"},
      {Field("fraction", FieldType::kReal, kNotNull), "REAL", "fraction REAL NOT NULL"},
      {Field("when", FieldType::kTime), "INTEGER", "when INTEGER"},
      {Field("both", FieldType::kInteger, kNotNull | kPrimaryKey), "INTEGER",
       "both INTEGER PRIMARY KEY NOT NULL"},
      // An unknown type has no type text; the blank before it is trimmed away.
      {Field("odd", static_cast<FieldType>(7)), "", "odd"},
      {Field("none", FieldType::kUndefined), "", "none"},
  };
  for (const DefinitionCase& c : cases) {
    // Each failure is labelled with the expected definition, which tells the cases apart.
    SCOPED_TRACE(c.definition);
    EXPECT_EQ(c.field.getTypeText(), c.type_text);
    EXPECT_EQ(c.field.getDefinition(), c.definition);
  }
}

// Outside a set a field has index -1; the key marker already carries its name, type and
// primary-key flag.
TEST(FieldTest, KeyAndEndMarkers) {
  Field key(FieldUse::kKey);
  EXPECT_TRUE(key.isKey());
  EXPECT_EQ(key.name(), "_ID");
  EXPECT_EQ(key.type(), FieldType::kInteger);
  EXPECT_EQ(key.flags(), kPrimaryKey);
  EXPECT_EQ(key.index(), -1);

  Field end(FieldUse::kEnd);
  EXPECT_TRUE(end.isEnd());
  EXPECT_EQ(end.name(), "");
  EXPECT_EQ(end.type(), FieldType::kUndefined);
}

TEST(FieldSetTest, BuiltFromDefinitionUpToEndMarker) {
  FieldSet set(kUserExt);
  ASSERT_EQ(set.count(), 4);
  // Indexes follow definition order from 0, so curBookExtId, the third entry, has index 2.
  for (int i = 0; i < set.count(); ++i) EXPECT_EQ(set.getByIndex(i)->index(), i);
  EXPECT_EQ(set.getByIndex(0)->name(), "_ID");
  EXPECT_EQ(set.getByName("curBookExtId")->index(), 2);
  EXPECT_EQ(set.nameList(), "_ID, userId, curBookExtId, filmTrackCatalogTimeStamp");
  EXPECT_EQ(set.definitionList(),
            "_ID INTEGER PRIMARY KEY, userId INTEGER NOT NULL, curBookExtId INTEGER, "
            "filmTrackCatalogTimeStamp TEXT");
}

TEST(FieldSetTest, LookupsOutsideTheSetGiveNone) {
  FieldSet set(kUserExt);
  EXPECT_EQ(set.getByIndex(-1), nullptr);
  EXPECT_EQ(set.getByIndex(set.count()), nullptr);
  // Lookups compare names exactly: "userid" differs from "userId" only in case, and an empty name
  // finds nothing.
  EXPECT_EQ(set.getByName("userid"), nullptr);  // names are exact
  EXPECT_EQ(set.getByName(""), nullptr);
}

TEST(FieldSetTest, EmptyWithoutDefinition) {
  FieldSet set;
  EXPECT_EQ(set.count(), 0);
  EXPECT_EQ(set.getByIndex(0), nullptr);
  EXPECT_EQ(set.getByName("_ID"), nullptr);
  EXPECT_EQ(set.nameList(), "");
  EXPECT_EQ(set.definitionList(), "");
}

// The original is destroyed before the copy is read, so the copy's lookups must point at its own
// fields. Name and index lookups then return the same pointer.
TEST(FieldSetTest, CopyAnswersFromItsOwnFields) {
  FieldSet copy;
  {
    FieldSet original(kUserExt);
    copy = original;
  }
  ASSERT_NE(copy.getByName("userId"), nullptr);
  EXPECT_EQ(copy.getByName("userId"), copy.getByIndex(1));
  EXPECT_EQ(copy.getByName("userId")->flags(), kNotNull);
}

// Many threads build their sets from one static definition at once (every Table does);
// under ThreadSanitizer this shows that building never writes to the shared array.
TEST(FieldSetConcurrent, SetsFromOneDefinitionOnManyThreads) {
  std::vector<std::thread> threads;
  // One slot per thread, starting at -1. Each thread writes only its own slot, so the vector
  // itself is never written concurrently.
  std::vector<int> positions(8, -1);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &positions] {
      for (int i = 0; i < 200; ++i) {
        FieldSet set(kUserExt);
        positions[t] = set.getByName("filmTrackCatalogTimeStamp")->index();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int position : positions) EXPECT_EQ(position, 3);
  // The shared array's field keeps index -1, so each set numbers its own fields rather than the
  // array's.
  EXPECT_EQ(kUserExt[3].index(), -1);
}

}  // namespace
}  // namespace sql
