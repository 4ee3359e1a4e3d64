#pragma once
// Reading-unit packages for tests (textbook reading units and contest reading resources): a
// list.xml of clauses and a plain exercise file of the item texts, exercise item i holding
// itemTexts[i], with the clauses' audio where the pages play it; and the markup of a formatted
// clause. Header-only; the test binary links brevalle_speech_engine_writers. Test thread.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "speech/engine/exercise_file_writer.h"
#include "tests/support/repeated_runs.h"
#include "tests/support/wav_fixture.h"

namespace testsupport {

struct ReadingClause {
  int itemId = 0;
  std::string content;  // XML text, UTF-8 ("&apos;" and the like written by the test)
  std::string isblock;  // "Y" ends a paragraph
  // The item's further elements as written (its <tpl_cnt> and <tpl_dat>, a <playUrl>), or "".
  std::string elements;
};

// The exercise file that WriteReadingPackage writes into the package folder.
inline constexpr char kReadingExerciseName[] = "ex.dat";

// Writes packageFolder/list.xml (packageFolder a full path, created when missing) whose data
// element is data, after head (elements such as lessonNo and unitName, as written), with one
// item per clause in order, and the exercise file packageFolder/ex.dat of itemTexts. False when
// a file cannot be written.
inline bool WriteReadingPackage(const std::string& packageFolder,
                                const std::vector<ReadingClause>& clauses,
                                const std::vector<std::string>& itemTexts,
                                const std::string& data = kReadingExerciseName,
                                const std::string& head = "") {
  std::string xml = "<xml>" + head + "<data>" + data + "</data><items>";
  for (const ReadingClause& clause : clauses) {
    xml += "<item><itemId>" + std::to_string(clause.itemId) + "</itemId><content>" +
           clause.content + "</content><isblock>" + clause.isblock + "</isblock>" +
           clause.elements + "</item>";
  }
  xml += "</items></xml>";
  std::error_code error;
  std::filesystem::create_directories(packageFolder, error);
  if (!(std::ofstream(packageFolder + "/list.xml", std::ios::binary) << xml)) return false;
  speech::ExerciseFileWriter writer;
  for (const std::string& text : itemTexts) {
    speech::ExerciseItem item;
    item.text = text;
    writer.addItem(item);
  }
  return writer.write(packageFolder + "/" + kReadingExerciseName, speech::ExerciseLayout::kPlain);
}

// Writes a reading package (WriteReadingPackage) of count clauses numbered from 0, each of
// content (XML text) and elements with the item text itemText, and then the whole passage
// ("whole", item text "WHOLE"). False when a file cannot be written.
inline bool WriteRepeatedReadingPackage(const std::string& packageFolder, int count,
                                        const std::string& content, const std::string& elements,
                                        const std::string& itemText) {
  std::vector<ReadingClause> clauses;
  for (int i = 0; i < count; ++i) clauses.push_back({i, content, "", elements});
  clauses.push_back({count, "whole", "", ""});
  std::vector<std::string> itemTexts(static_cast<size_t>(count), itemText);
  itemTexts.push_back("WHOLE");
  return WriteReadingPackage(packageFolder, clauses, itemTexts);
}

// The patterns of a clause (its <tpl_cnt> and <tpl_dat> elements) that compare the rest of a
// content of "a" at every start with a back-reference repeated a count of times, and the item
// text of the clause: what a package built to hold the page thread carries.
struct HostileClausePatterns {
  const char* name;
  std::string elements;
  std::string itemText;
};

// One kind whose data pattern has a group, and one without data groups, whose content pattern,
// searched by its steps alone, would answer "no match" and let the clause align.
inline std::vector<HostileClausePatterns> RepeatedBackReferencePatterns() {
  return {{"alternatives of repeated back-references",
           "<tpl_cnt>" + BackReferenceAlternatives() + "</tpl_cnt><tpl_dat>(X)</tpl_dat>", "X"},
          {"a repeated back-reference without data groups",
           "<tpl_cnt>(a?)\\1{65535}[bc]</tpl_cnt><tpl_dat></tpl_dat>", "A"}};
}

// A clause of a package the pages play and score: its expected text and its audio.
struct SpokenClause {
  int itemId = 0;
  std::string content;   // UTF-8 XML text
  std::string isblock;   // "Y" ends a paragraph
  std::string itemText;  // the exercise's expected text of the clause
  double seconds = 0;    // the length of its audio a<itemId>.wav; 0 writes none
};

// Writes a reading package (WriteReadingPackage, data "ex.dat") of spoken clauses: each item's
// playUrl is a<itemId>.wav, written as silence when the clause has seconds; exercise item i
// holds the text of the clause numbered i, "UNUSED" where no clause has that number.
inline bool WriteSpokenReadingPackage(const std::string& packageFolder,
                                      const std::vector<SpokenClause>& clauses,
                                      const std::string& head = "") {
  std::vector<ReadingClause> listed;
  std::vector<std::string> wavs;
  int lastId = 0;
  for (const SpokenClause& clause : clauses) {
    wavs.push_back("a" + std::to_string(clause.itemId) + ".wav");
    listed.push_back(
        {clause.itemId, clause.content, clause.isblock, "<playUrl>" + wavs.back() + "</playUrl>"});
    lastId = std::max(lastId, clause.itemId);
  }
  std::vector<std::string> texts(static_cast<size_t>(lastId) + 1, "UNUSED");
  for (const SpokenClause& clause : clauses) {
    texts[static_cast<size_t>(clause.itemId)] = clause.itemText;
  }
  if (!WriteReadingPackage(packageFolder, listed, texts, kReadingExerciseName, head)) return false;
  for (size_t i = 0; i < clauses.size(); ++i) {
    if (clauses[i].seconds > 0 &&
        !WriteSilentWav(packageFolder + "/" + wavs[i], clauses[i].seconds)) {
      return false;
    }
  }
  return true;
}

// The markup of a formatted clause (pages::FormatInnerTplHtml): a displayed word standing for
// count expected words, and the prefix before the first word.
inline std::string FormattedWord(int count, const std::string& word) {
  return "<span dcn=\"" + std::to_string(count) + "\" class=\"fmt_txt fmt_normal\">" + word +
         "</span>";
}
inline std::string FormattedPrefix(const std::string& prefix) {
  return "<span class=\"fmt_prefix\">" + prefix + "</span>";
}

}  // namespace testsupport
