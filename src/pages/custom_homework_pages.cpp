#include "pages/custom_homework_pages.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/files.h"
#include "core/package_readers.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/stored_results.h"
#include "pages/base/unit_package_paths.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// The recorded answers of a result by question id "@" answer id: each the recorded value.
using RecordedAnswers = std::map<std::string, std::string>;

// sendData holds entries separated by "$", each of four fields separated by "@": question id,
// answer id, a field the sheet does not show, and the recorded value. Entries of another
// number of fields are passed over; of two entries for one answer the later wins. Split in the
// UTF-8 form: "@" may be the second byte of a double-byte character.
RecordedAnswers ReadRecordedAnswers(const std::string& sendData) {
  RecordedAnswers answers;
  std::vector<std::string> entries;
  core::SplitAnsiString(entries, sendData, "$", true);
  std::vector<std::string> fields;
  for (const std::string& entry : entries) {
    core::SplitAnsiString(fields, entry, "@", true);
    if (fields.size() == 4) answers[fields[0] + "@" + fields[1]] = fields[3];
  }
  return answers;
}

// The reference key of a choice field as the page script compares it: Base64 of the decoded
// key with its letters upper-cased, blanks dropped and full-width commas made ASCII ("a, b"
// and "A，B" both become "A,B"). Changed in the UTF-8 form, where no second byte of a
// double-byte character reads as a letter.
std::string NormalisedChoiceKey(const PageRequest& request, const std::string& key) {
  std::vector<char> decoded(static_cast<size_t>(core::Base64DecodedLength(key.c_str())), '\0');
  core::Base64Decode(decoded.data(), key.c_str());
  std::string utf8 = core::ToUpperAscii(request.utf8(std::string(decoded.data())));
  utf8 = core::ReplaceAll(core::ReplaceAll(utf8, " ", ""), "，", ",");
  const std::string text = request.text(utf8);
  const int count = static_cast<int>(text.size());
  std::vector<char> encoded(static_cast<size_t>(core::Base64EncodedLength(count)), '\0');
  if (encoded.empty() || core::Base64Encode(encoded.data(), text.data(), count) == 0) return "";
  return std::string(encoded.data());
}

// One answer field of a question as the sheet shows it; texts in the page's encoding.
struct AnswerField {
  std::string questionId;
  std::string answerId;
  std::string title;  // HTML-escaped: typed by the homework's author
  int answerType = 0;
  std::string key;       // normalised for the choice kinds
  std::string tip;       // HTML-escaped
  std::string recorded;  // HTML-escaped: the learner's own input
  std::string score;
};

// The attributes every input element of a field carries, up to the score's closing quote.
std::string InputAttributes(const AnswerField& field) {
  return "class=\"_uInput\" data-qid=\"" + field.questionId + "\" data-ansid=\"" + field.answerId +
         "\" data-val=\"" + field.recorded + "\" data-key=\"" + field.key +
         "\" data-type=\"0\" data-score=\"" + field.score + "\"";
}

// The table row of one answer field.
std::string AnswerRow(const PageRequest& request, const AnswerField& field) {
  const std::string inputCell = "<td class=\"ans_input\" style=\"text-align:left; padding:5px;\">";
  const auto typeCell = [&](const char* name) {
    return "<td class=\"ans_type\">" + request.text(name) + "</td>";
  };
  const auto selectCell = [&](const std::string& options) {
    return inputCell + "<select " + InputAttributes(field) +
           " style=\"width:30%;margin: 3px 0;\">" + "<option value=\"-1\">" +
           request.text("--请选择--") + "</option>" + options + "</select></td>";
  };
  std::string row = "<tr><td class=\"ans_title\" style=\"text-align:left; padding:5px;\">" +
                    field.title + "</td>";
  switch (field.answerType) {
    case 0:
      row += typeCell("填空题") + inputCell + "<textarea " + InputAttributes(field) +
             " rows=\"3\" style=\"width:100%;margin: 3px 0;\"></textarea></td>";
      break;
    case 1:
    case 2:
      row += typeCell(field.answerType == 1 ? "单选题" : "多选题") + inputCell +
             "<input type=\"text\" " + InputAttributes(field) + " placeholder=\"" + field.tip +
             "\" style=\"width:100%;margin: 3px 0;\"></input></td>";
      break;
    case 3:
      row += typeCell("对错题") +
             selectCell("<option value=\"1\">T</option><option value=\"0\">F</option>");
      break;
    case 4:
      row += typeCell("是非题") +
             selectCell("<option value=\"1\">&radic;</option><option value=\"0\">&Chi;</option>");
      break;
    default:
      break;
  }
  return row + "</tr>";
}

// The cells of one question that come from its question.xml, and the count of its fields.
struct QuestionCells {
  std::string content;
  std::string attachment;
  std::string answers;
  int fieldCount = 0;
};

// The content and attachments of a question's sheet. addressPrefix addresses the question's
// folder for the page. An item whose file is not inside the folder adds nothing
// (core::PackageFilePath refuses it).
void AddSheetItems(const PageRequest& request, const std::string& questionFolder,
                   const std::string& addressPrefix, const core::QuestionSheet& sheet,
                   QuestionCells& cells) {
  for (const core::SheetItem& item : sheet.items) {
    const std::string itemUrl = request.text(item.itemUrl);
    const std::string file = core::PackageFilePath(questionFolder, itemUrl);
    if (item.itemType == 1) {
      std::string bytes;
      if (file.empty() || !core::ReadWholeFile(file, &bytes)) continue;
      const std::string text = request.text(bytes);
      if (text.empty()) continue;
      cells.content += "<div class=\"cnt_text\"><pre style=\"margin:0;\">" + text + "</pre></div>";
    } else if (item.itemType == 2) {
      if (file.empty() || !core::PathExists(file)) continue;
      cells.content +=
          "<div class=\"cnt_img\"><img src=\"" + addressPrefix + itemUrl + "\"></img></div>";
    } else if (!item.wavUrl.empty()) {
      // The installation replaced the MP3 file by its WAV sibling (the reader checked it).
      cells.attachment += "<img class=\"cnt_mp3\" data-mp3=\"" + addressPrefix +
                          request.text(item.wavUrl) + "\" src=\"images/mp3_icon.png\"></img>";
    }
  }
}

// The cells of the question questionId (page encoding) from its sheet.
QuestionCells SheetCells(const PageRequest& request, const std::string& questionFolder,
                         const std::string& addressPrefix, const core::QuestionSheet& sheet,
                         const std::string& questionId,
                         const std::map<std::string, std::string>& scores,
                         const RecordedAnswers& recorded) {
  QuestionCells cells;
  AddSheetItems(request, questionFolder, addressPrefix, sheet, cells);
  for (const core::SheetAnswer& answer : sheet.answers) {
    AnswerField field;
    field.questionId = questionId;
    field.answerId = request.text(answer.answerId);
    field.title = tmpl::HtmlEscape(request.text(answer.answerTitle));
    field.answerType = answer.answerType;
    field.key = request.text(answer.answerKey);
    if (field.answerType == 1 || field.answerType == 2) {
      field.key = NormalisedChoiceKey(request, field.key);
    }
    field.tip = tmpl::HtmlEscape(request.text(answer.answerTip));
    const auto value = recorded.find(questionId + "@" + field.answerId);
    if (value != recorded.end()) field.recorded = tmpl::HtmlEscape(value->second);
    const auto score = scores.find(field.answerId);
    if (score != scores.end()) field.score = score->second;
    ++cells.fieldCount;
    cells.answers += AnswerRow(request, field);
  }
  return cells;
}

// UNIT_ID, UNIT_TYPE, OBJ_ID, BOOK_ID and LESSON_ID: the query's texts, as both pages pass them on.
void SetUnitIdentifiers(PageRequest& request) {
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  request.param("OBJ_ID") = request.queryText("objId");
  request.param("BOOK_ID") = request.queryText("bookId");
  request.param("LESSON_ID") = request.queryText("lessonId");
}

}  // namespace

std::string PopCustomJobPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  SetUnitIdentifiers(request);
  const int objId = request.queryNumber("objId");
  bool canEval = true;
  if (objId > 0) {
    request.readUser([&](sql::Handle db) {
      sql::Table tasks(db, "ovt_tasklist", sql::kOvtTaskList);
      if (!tasks.exists()) return;
      tasks.open("taskId == " + std::to_string(objId));
      const std::optional<PageRow> task = request.firstRow(tasks);
      if (task && task->flag("isSubmit")) canEval = false;
    });
  }
  request.param("_CANEVAL_") = canEval ? 1 : 0;
  return request.output();
}

std::string PopCustomJobIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  SetUnitIdentifiers(request);
  const int objId = request.queryNumber("objId");
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");

  std::optional<StoredResult> result;
  if (objId > 0) result = FindStoredResult(request, objId, unitId, unitType, 0);
  request.param("RESULT_SCORE") = result ? result->fraction : 0.0;
  request.param("RESULT_UUID") = result ? result->resultUuid : std::string();
  RecordedAnswers recorded;
  if (result && !result->resultUuid.empty() && result->sendData) {
    recorded = ReadRecordedAnswers(*result->sendData);
  }

  const std::string packageFolder = UnitPackageFolder(unitType, unitId);
  const std::optional<core::JobData> data = core::ReadJobData(packageFolder);
  if (!data) return request.output();
  tmpl::Rows rows;
  std::string questionIds;
  int fieldCount = 0;
  for (const core::JobQuestion& question : data->questions) {
    const std::string questionId = request.text(question.questionId);
    tmpl::Row row;
    row["QUESTION_ID"] = questionId;
    row["QUESTION_SCORE"] = request.text(question.score);
    questionIds += (questionIds.empty() ? "" : ",") + questionId;
    std::map<std::string, std::string> scores;  // by answer id
    for (const core::JobAnswer& answer : question.answers) {
      scores[request.text(answer.answerId)] = request.text(answer.score);
    }
    // A question id that is not one folder name reads no sheet: its cells stay empty.
    const std::string questionFolder = core::JobQuestionFolder(packageFolder, question.questionId);
    QuestionCells cells;
    if (const std::optional<core::QuestionSheet> sheet = core::ReadQuestionSheet(questionFolder)) {
      cells = SheetCells(request, questionFolder,
                         UnitPackageAddress(unitType, unitId, questionId + "/"), *sheet, questionId,
                         scores, recorded);
    }
    fieldCount += cells.fieldCount;
    row["QUESTION_CONTENT"] = cells.content;
    row["QUESTION_ATTACHMENT"] = cells.attachment;
    row["QUESTION_ANSWERS"] = cells.answers;
    rows.push_back(std::move(row));
  }
  request.param("RESULT_FILENO") = fieldCount;
  request.param("QUESTION_IDS") = questionIds;
  request.param("QUESTION_INFO") = rows;
  return request.output();
}

}  // namespace pages
