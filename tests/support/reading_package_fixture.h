#pragma once
// Reading-unit packages for tests (textbook reading units and contest reading resources): a
// list.xml of clauses and a plain exercise file of the item texts, exercise item i holding
// itemTexts[i]; and the markup of a formatted clause. Header-only; the test binary links
// brevalle_speech_engine_writers. Test thread.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "speech/engine/exercise_file_writer.h"

namespace testsupport {

struct ReadingClause {
  int itemId = 0;
  std::string content;   // XML text, UTF-8 ("&apos;" and the like written by the test)
  std::string isblock;   // "Y" ends a paragraph
  std::string patterns;  // the item's <tpl_cnt> and <tpl_dat> elements as written, or ""
};

// The exercise file that WriteReadingPackage writes into the package folder.
inline constexpr char kReadingExerciseName[] = "ex.dat";

// Writes packageFolder/list.xml (packageFolder a full path, created when missing) whose data
// element is data, with one item per clause in order, and the exercise file
// packageFolder/ex.dat of itemTexts. False when a file cannot be written.
inline bool WriteReadingPackage(const std::string& packageFolder,
                                const std::vector<ReadingClause>& clauses,
                                const std::vector<std::string>& itemTexts,
                                const std::string& data = kReadingExerciseName) {
  std::string xml = "<xml><data>" + data + "</data><items>";
  for (const ReadingClause& clause : clauses) {
    xml += "<item><itemId>" + std::to_string(clause.itemId) + "</itemId><content>" +
           clause.content + "</content><isblock>" + clause.isblock + "</isblock>" +
           clause.patterns + "</item>";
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
