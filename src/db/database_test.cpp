/*
 * Exercises Database through Tables. A failed open reports SQLite's text and creates no folder.
 * Open creates the file, and a reopen switches files. Handles taken before a close, a reopen or
 * the first open, and default handles, make statements throw sql::Exception, which a
 * std::exception catch also stops.
 */
#include "db/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/exception.h"
#include "db/field.h"
#include "db/table.h"
#include "tests/support/sql_error.h"
#include "tests/support/temp_dir.h"

namespace sql {
namespace {

// The key field, one text column and the end marker that closes the definition.
const Field kNotes[] = {
    Field(FieldUse::kKey),
    Field("note", FieldType::kText),
    Field(FieldUse::kEnd),
};

// Creates the notes table on handle and adds one record holding text. Any step on a stale handle
// throws sql::Exception.
void AddNote(Handle handle, const std::string& text) {
  Table notes(handle, "notes", kNotes);
  notes.create();
  Record record(notes.fields());
  record.setString("note", text);
  notes.addRecord(&record);
}

TEST(DatabaseTest, OpenInMissingFolderFailsThenAValidPathOpens) {
  testsupport::TempDir dir;
  Database database;
  EXPECT_EQ(testsupport::SqlErrorOf([&] { database.open(dir.file("missing/folder/x.db")); }),
            "Database::open: unable to open database file");
  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(database.lastError(), "unable to open database file");
  // A failed open must not leave behind the folders of the path it was given.
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

  EXPECT_TRUE(database.open(dir.file("x.db")));
  EXPECT_TRUE(database.isOpen());
  EXPECT_EQ(database.lastError(), "");
}

TEST(DatabaseTest, OpenCreatesTheFile) {
  testsupport::TempDir dir;
  Database database;
  EXPECT_FALSE(database.isOpen());
  ASSERT_TRUE(database.open(dir.file("new.db")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("new.db")));
}

TEST(DatabaseTest, CloseOfANeverOpenedDatabaseChangesNothing) {
  Database database;
  database.close();
  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(database.lastError(), "");
}

TEST(DatabaseTest, ReopenReplacesTheConnection) {
  testsupport::TempDir dir;
  Database database;
  database.open(dir.file("a.db"));
  AddNote(database.getHandle(), "in a");
  database.open(dir.file("b.db"));
  EXPECT_TRUE(database.isOpen());

  Table notes(database.getHandle(), "notes", kNotes);
  EXPECT_FALSE(notes.exists());  // b is a new, empty file

  database.open(dir.file("a.db"));
  // Opening the same file twice in a row closes and reopens it; the note written earlier must
  // still be the only record.
  database.open(dir.file("a.db"));
  Table again(database.getHandle(), "notes", kNotes);
  again.open();
  ASSERT_EQ(again.recordCount(), 1);
  EXPECT_EQ(again.getTopRecord()->getValue("note")->asString(), "in a");
}

// A handle kept past a close or a reopen must neither reach a closed connection nor write
// into the file opened after it (another user's database).
TEST(DatabaseTest, StatementsOnAStaleHandleFail) {
  testsupport::TempDir dir;
  Database database;
  database.open(dir.file("a.db"));
  Handle old = database.getHandle();
  AddNote(old, "kept");

  database.close();
  EXPECT_FALSE(database.isOpen());
  Table closed(old, "notes", kNotes);
  // The message names RecordSet::query, which is where opening a table reaches the stale check.
  EXPECT_EQ(testsupport::SqlErrorOf([&] { closed.open(); }),
            "RecordSet::query: database is not open");

  database.open(dir.file("b.db"));
  EXPECT_THROW(AddNote(old, "lost"), Exception);
  // The refused write through the old handle must not have created the table in the newly opened
  // file.
  EXPECT_FALSE(Table(database.getHandle(), "notes", kNotes).exists());

  // A default handle belongs to no database, so it fails even while a database is open.
  EXPECT_THROW(Table(Handle(), "notes", kNotes).exists(), Exception);
}

TEST(DatabaseTest, HandleBeforeTheFirstOpenStaysUnusable) {
  testsupport::TempDir dir;
  Database database;
  // Taken at serial 0 with no connection; the open below moves the serial to 1, leaving this
  // handle stale.
  Handle early = database.getHandle();
  database.open(dir.file("a.db"));
  EXPECT_THROW(Table(early, "notes", kNotes).exists(), Exception);
  EXPECT_FALSE(Table(database.getHandle(), "notes", kNotes).exists());
}

// Pool jobs and libcurl callbacks end in a catch of std::exception; a database error must stop
// there too rather than end the process.
TEST(DatabaseTest, ADatabaseErrorIsCaughtAsAStandardException) {
  std::string caught;
  try {
    Table(Handle(), "notes", kNotes).exists();
  } catch (const std::exception& e) {
    caught = e.what();
  }
  EXPECT_EQ(caught, "RecordSet::query: database is not open");
}

}  // namespace
}  // namespace sql
