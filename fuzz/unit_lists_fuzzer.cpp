// The unit lists that synchronisation stores from the server and the files of a unit package:
// the input is a JSON text stored (as UTF-8) as a book's lessonList and as the unitList of three
// oral tests, then read by the unit content map and the oral-test natives; optionally followed by
// "\n#LIST#\n" and a package file, installed as list.xml, data.xml and question.xml and read by
// the unit native and by every package reader. Each native's answer must be empty or JSON once
// converted to UTF-8; the readers of one file must agree on whether it loads, and its numbers
// must be finite. The clause patterns of a reading list are searched in the clause's content (a
// search must end, within the matcher's limits, with groups inside the text).

#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bounded_regex.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/record_set.h"
#include "db/transaction.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kListSeparator = "\n#LIST#\n";
constexpr int kUnitType = 3;
constexpr int kUnitId = 12;

std::string SqlQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

struct Engine {
  fuzz::ScratchFolder folder;
  core::RunningEngine engine;

  Engine() {
    engine.configure(folder.path(), "", "", "");
    engine.switchUser(7);
    if (!engine.openUserDatabase().isOpen()) fuzz::Fail("no user database");
    std::filesystem::create_directories(
        folder.file("unit_zip_dl/" + std::to_string(kUnitType) + "/" + std::to_string(kUnitId)));
  }
};

void CheckJson(const std::string& answer, const char* native) {
  if (answer.empty()) return;
  rapidjson::Document document;
  document.Parse(core::AnsiToUtf8(answer).c_str());
  if (document.HasParseError()) fuzz::Fail(std::string(native) + " answered no JSON: " + answer);
}

void CheckPatternSearch(const std::string& pattern, const std::string& text) {
  const core::BoundedRegex regex(pattern);
  std::vector<core::BoundedRegex::Group> groups;
  if (regex.search(text, &groups) != core::BoundedRegex::Outcome::kMatched) {
    if (!groups.empty()) fuzz::Fail("groups without a match");
    return;
  }
  if (groups.empty() || !groups[0].matched) fuzz::Fail("a match without its whole match");
  for (const core::BoundedRegex::Group& group : groups) {
    if (group.matched && group.position + group.length > text.size()) {
      fuzz::Fail("a group outside the text");
    }
  }
}

// Every reader of the package files in folder, each installed from the same text.
void CheckReaders(const std::string& folder) {
  const std::optional<core::ReadingList> reading = core::ReadReadingList(folder);
  const bool loaded = reading.has_value();
  if (reading) {
    for (const core::ReadingItem& item : reading->items) {
      CheckPatternSearch(item.tplCnt, item.content);
      CheckPatternSearch(item.tplDat, item.content);
    }
  }
  const bool agree = core::ReadWordList(folder).has_value() == loaded &&
                     core::ReadPhonicsList(folder).has_value() == loaded &&
                     core::ReadFilmList(folder).has_value() == loaded &&
                     core::ReadPartAbcList(folder).has_value() == loaded &&
                     core::ReadJobData(folder).has_value() == loaded &&
                     core::ReadQuestionSheet(folder).has_value() == loaded;
  if (!agree) fuzz::Fail("the readers of one file disagree on whether it loads");
  const std::optional<core::PaperList> paper = core::ReadPaperList(folder);
  if (paper.has_value() != loaded) fuzz::Fail("the paper reader disagrees on whether it loads");
  if (!paper) return;
  for (const core::PaperSection& section : paper->sections) {
    for (const core::PaperItem& item : section.items) {
      if (!std::isfinite(item.itemScore)) fuzz::Fail("an item score is not finite");
      for (const core::PaperRecording& recording : item.mp3Recs) {
        if (!std::isfinite(recording.recScore)) fuzz::Fail("a slot score is not finite");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine fixture;
  const std::string input = fuzz::InputText(data, size);
  const size_t separator = input.find(kListSeparator);
  const std::string json = input.substr(0, separator);
  // A statement's text ends at a zero byte; no stored text holds one.
  if (json.find('\0') != std::string::npos) return -1;

  try {
    // One transaction: the rows change with one write of the file.
    const core::UserDatabase database = fixture.engine.openUserDatabase();
    sql::Transaction transaction;
    transaction.begin(database.getHandle());
    sql::RecordSet statement(database.getHandle());
    statement.query("DELETE FROM ovt_bookcatalog");
    statement.query("DELETE FROM ovt_testcatalog");
    statement.query(
        "INSERT INTO ovt_bookcatalog (bookId, bookName, lessonList, isDel) VALUES (1, 'b', " +
        SqlQuoted(json) + ", 0)");
    for (int testId = 1; testId <= 3; ++testId) {
      statement.query(
          "INSERT INTO ovt_testcatalog (testId, testName, gradeName, unitList, isDel) VALUES (" +
          std::to_string(testId) + ", 't', '', " + SqlQuoted(json) + ", 0)");
    }
    transaction.commit(database.getHandle());
  } catch (const sql::Exception& e) {
    fuzz::Fail(std::string("cannot store the lists: ") + e.what());
  }
  core::RunningEngine& engine = fixture.engine;
  engine.loadUnitTypeContentMap();
  CheckJson(engine.getPartAbcTestUnitInfo(0, 2, ""), "getPartAbcTestUnitInfo");
  CheckJson(engine.getPartAbcTestUnitInfo(1, 2, ""), "getPartAbcTestUnitInfo of a task");

  if (separator != std::string::npos) {
    const std::string package =
        "unit_zip_dl/" + std::to_string(kUnitType) + "/" + std::to_string(kUnitId) + "/";
    const std::string file = input.substr(separator + kListSeparator.size());
    for (const char* name : {"list.xml", "data.xml", "question.xml"}) {
      fixture.folder.write(package + name, file);
    }
    CheckJson(engine.getPartAbcUnitInfo(0, kUnitId, kUnitType, ""), "getPartAbcUnitInfo");
    CheckReaders(core::UnitPackageFolder(fixture.folder.path(), kUnitType, kUnitId));
  }
  return 0;
}
