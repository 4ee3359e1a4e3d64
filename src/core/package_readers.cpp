/*
 * Reads the XML files of a lesson package into plain structures with pugixml. Each reader loads
 * one file, takes its root `xml` element and copies named child elements in document order, with
 * nested loops filling sections, items and recordings. A file that is missing or not well-formed
 * gives std::nullopt, a missing element gives empty text, and the number helpers turn text that is
 * not a number into 0 rather than an error. The library readers also refuse a file without an
 * `xml` root, whereas the list readers go on and return empty lists.
 */
#include "core/package_readers.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <pugixml.hpp>

#include "core/files.h"
#include "core/text.h"
#include "core/unit_packages.h"

namespace core {

namespace {

// File names inside a package folder, joined to the folder by PackageFilePath.
constexpr char kListXml[] = "list.xml";
constexpr char kDataXml[] = "data.xml";
constexpr char kQuestionXml[] = "question.xml";

// The file at path with the default options and the encoding detected; false for "" (a refused
// name) and for a file that is missing or not well-formed.
bool LoadXml(pugi::xml_document& document, const std::string& path) {
  // load_file's result converts to true only when parsing succeeded; encoding_auto picks the
  // encoding from the byte-order mark or the declaration.
  return !path.empty() &&
         document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
}

// A missing child is a null node in pugixml, whose child_value is "", so absent elements read as
// empty text and their numbers as 0; only the element's first text node is taken.
std::string Text(const pugi::xml_node& parent, const char* name) {
  return parent.child(name).child_value();
}

int Integer(const pugi::xml_node& parent, const char* name) {
  return PackageInteger(Text(parent, name));
}

double Number(const pugi::xml_node& parent, const char* name) {
  return PackageNumber(Text(parent, name));
}

int Hms(const pugi::xml_node& parent, const char* name) {
  return ParseHmsSeconds(Text(parent, name));
}

// The texts of every element named `name` below parent's first `list` element.
std::vector<std::string> Texts(const pugi::xml_node& parent, const char* list, const char* name) {
  std::vector<std::string> texts;
  // A missing list element has no children, so the result is an empty vector.
  for (const pugi::xml_node& element : parent.child(list).children(name)) {
    texts.emplace_back(element.child_value());
  }
  return texts;
}

// Returns the index of the first non-digit at or after at, or text.size(); the cast to unsigned
// char keeps bytes above 127 from reaching isdigit as negative values.
size_t SkipDigits(const std::string& text, size_t at) {
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

PaperRecording ReadRecording(const pugi::xml_node& mp3Rec) {
  PaperRecording recording;
  recording.recId = Text(mp3Rec, "recId");
  recording.stime = Hms(mp3Rec, "stime");
  recording.etime = Hms(mp3Rec, "etime");
  recording.evalType = Text(mp3Rec, "evalType");
  recording.recScore = Number(mp3Rec, "recScore");
  recording.evalTxts = Texts(mp3Rec, "evalTxts", "evalTxt");
  return recording;
}

PaperItem ReadPaperItem(const pugi::xml_node& element) {
  PaperItem item;
  item.itemId = Text(element, "itemId");
  item.itemName = Text(element, "itemName");
  item.itemScore = Number(element, "itemScore");
  item.stime = Hms(element, "stime");
  item.etime = Hms(element, "etime");
  for (const pugi::xml_node& mp3Rec : element.child("mp3Recs").children("mp3Rec")) {
    item.mp3Recs.push_back(ReadRecording(mp3Rec));
  }
  return item;
}

}  // namespace

// Leading blanks and a sign are accepted, and reading stops at the first non-digit: "12abc" gives
// 12, "" and "abc" give 0, and "99999999999" with a 64-bit long gives INT_MAX.
int PackageInteger(const std::string& text) {
  // Beyond long, strtol answers LONG_MAX or LONG_MIN, which the bounds below hold as well.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double PackageNumber(const std::string& text) {
  // The longest prefix of the form [blanks][sign]digits[.digits][e[sign]digits], read in the
  // C locale whatever the process's locale is.
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  // The sign is taken here and from_chars never sees it, since from_chars refuses a leading '+';
  // -value restores the sign at the end.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const size_t start = at;
  at = SkipDigits(text, at);
  bool digits = at > start;
  // A dot counts only next to a digit: "5." and ".5" are numbers, while "." alone gives 0.
  if (at < text.size() && text[at] == '.') {
    const size_t fraction = at + 1;
    const size_t end = SkipDigits(text, fraction);
    if (digits || end > fraction) {
      digits = true;
      at = end;
    }
  }
  if (!digits) return 0.0;
  // An exponent without digits is left out: "2e+" reads as 2.
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const size_t end = SkipDigits(text, exponent);
    if (end > exponent) at = end;
  }
  double value = 0.0;
  // Trace: "  -3.5e2x" skips the blanks, takes the sign, reads "3.5e2" from start to at as 350,
  // and answers -350.
  const std::from_chars_result read =
      std::from_chars(text.data() + start, text.data() + at, value, std::chars_format::general);
  // from_chars reports out of range for "1e999", which answers 0 like any text that is not a
  // number.
  if (read.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

// Only the first character counts: "1", "true", "Yes" and "10" are true; "0", "false" and "" are
// false.
bool PackageFlag(const std::string& text) {
  return !text.empty() &&
         (text[0] == '1' || text[0] == 't' || text[0] == 'T' || text[0] == 'y' || text[0] == 'Y');
}

// Expects exactly 8 characters shaped as hh?mm?ss, the separators not checked: "01:02:03" gives
// 3600 + 120 + 3 = 3723. Any other length gives 0, and a non-numeric field counts as 0.
int FtimeSeconds(const std::string& text) {
  if (text.size() != 8) return 0;
  return std::atoi(text.substr(0, 2).c_str()) * 3600 + std::atoi(text.substr(3, 2).c_str()) * 60 +
         std::atoi(text.substr(6, 2).c_str());
}

std::optional<ReadingList> ReadReadingList(const std::string& packageFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(packageFolder, kListXml))) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  ReadingList list;
  list.lessonNo = Text(xml, "lessonNo");
  list.lessonName = Text(xml, "lessonName");
  list.unitName = Text(xml, "unitName");
  list.data = Text(xml, "data");
  const auto elements = xml.child("items").children("item");
  // A unit may hold tens of thousands of clauses: one allocation, not a copy at each growth.
  list.items.reserve(static_cast<size_t>(std::distance(elements.begin(), elements.end())));
  for (const pugi::xml_node& element : elements) {
    ReadingItem item;
    item.itemId = Integer(element, "itemId");
    item.content = Text(element, "content");
    item.playUrl = Text(element, "playUrl");
    item.isblock = Text(element, "isblock");
    // One pattern without the other aligns nothing: both stay empty.
    item.hasPatterns = element.child("tpl_cnt") && element.child("tpl_dat");
    // Presence is what counts: tpl_cnt and tpl_dat elements that are both present but empty still
    // set hasPatterns.
    if (item.hasPatterns) {
      item.tplCnt = Text(element, "tpl_cnt");
      item.tplDat = Text(element, "tpl_dat");
    }
    list.items.push_back(std::move(item));
  }
  return list;
}

std::optional<WordList> ReadWordList(const std::string& packageFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(packageFolder, kListXml))) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  WordList list;
  list.lessonNo = Text(xml, "lessonNo");
  list.lessonName = Text(xml, "lessonName");
  list.unitName = Text(xml, "unitName");
  list.data = Text(xml, "data");
  for (const pugi::xml_node& element : xml.child("items").children("item")) {
    WordItem item;
    item.itemId = Integer(element, "itemId");
    item.content = Text(element, "content");
    item.phonogram = Text(element, "phonogram");
    item.annotate = Text(element, "annotate");
    item.playUrl = Text(element, "playUrl");
    list.items.push_back(std::move(item));
  }
  return list;
}

// Either marker means the word has no phonogram; any other text, the empty one included, counts as
// a phonogram.
bool IsNoPhonogram(const std::string& phonogram) {
  return phonogram == "null" || phonogram == "无";
}

std::optional<PhonicsList> ReadPhonicsList(const std::string& packageFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(packageFolder, kListXml))) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  PhonicsList list;
  list.unitId = Integer(xml, "unitId");
  list.unitName = Text(xml, "unitName");
  list.playUrl = Text(xml, "playUrl");
  for (const pugi::xml_node& element : xml.child("items").children("item")) {
    PhonicsItem item;
    item.sid = Integer(element, "sid");
    item.content = Text(element, "content");
    item.image = Text(element, "image");
    item.playUrl = Text(element, "playUrl");
    item.choices = Text(element, "choices");
    item.choiceWavs = Text(element, "choiceWavs");
    list.items.push_back(std::move(item));
  }
  return list;
}

std::optional<FilmList> ReadFilmList(const std::string& packageFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(packageFolder, kListXml))) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  FilmList list;
  list.partName = Text(xml, "partName");
  list.playUrl = Text(xml, "playUrl");
  list.wavUrl = Text(xml, "wavUrl");
  list.tnimage = Text(xml, "tnimage");
  for (const pugi::xml_node& element : xml.child("items").children("item")) {
    FilmItem item;
    item.itemId = Integer(element, "itemId");
    item.content = Text(element, "content");
    item.itemdata = Text(element, "itemdata");
    list.items.push_back(std::move(item));
  }
  return list;
}

std::optional<PartAbcList> ReadPartAbcList(const std::string& packageFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(packageFolder, kListXml))) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  PartAbcList list;
  list.grade = Text(xml, "grade");
  list.partName = Text(xml, "partName");
  list.playUrl = Text(xml, "playUrl");
  list.config = Text(xml, "config");
  for (const pugi::xml_node& element : xml.child("items").children("item")) {
    PartAbcItem item;
    item.sid = Integer(element, "sid");
    // ftime goes through FtimeSeconds, so only an 8-character time text gives a non-zero value.
    item.ftime = FtimeSeconds(Text(element, "ftime"));
    item.timelong = Integer(element, "timelong");
    item.itemdata = Text(element, "itemdata");
    list.items.push_back(std::move(item));
  }
  return list;
}

std::optional<PaperList> ReadPaperList(const std::string& packageFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(packageFolder, kListXml))) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  PaperList list;
  list.unitName = Text(xml, "unitName");
  list.videoUrl = Text(xml, "videoUrl");
  list.overlayUrl = Text(xml, "overlayUrl");
  list.answerUrl = Text(xml, "answerUrl");
  list.reportUrl = Text(xml, "reportUrl");
  list.preview = Text(xml, "preview");
  list.playBeep = PackageFlag(Text(xml, "playBeep"));
  list.dicUrl = Text(xml, "dicUrl");
  for (const pugi::xml_node& element : xml.child("sections").children("section")) {
    PaperSection section;
    section.secId = Text(element, "secId");
    section.secName = Text(element, "secName");
    section.stime = Hms(element, "stime");
    section.etime = Hms(element, "etime");
    for (const pugi::xml_node& item : element.child("items").children("item")) {
      section.items.push_back(ReadPaperItem(item));
    }
    list.sections.push_back(std::move(section));
  }
  // Unlike sections, evaluation levels are direct item children of evaluation, with no wrapper
  // element; a missing evaluation gives an empty requirement and no levels.
  const pugi::xml_node evaluation = xml.child("evaluation");
  list.requirement = Text(evaluation, "requirement");
  for (const pugi::xml_node& element : evaluation.children("item")) {
    PaperLevel level;
    level.level = Text(element, "level");
    level.proposals = Texts(element, "proposals", "proposal");
    list.levels.push_back(std::move(level));
  }
  return list;
}

// Joins with a dot: "2" and "5" give "2.5", and PaperSlotKey adds the recording, as in "2.5.1".
std::string PaperItemKey(const std::string& secId, const std::string& itemId) {
  return secId + "." + itemId;
}

std::string PaperSlotKey(const std::string& secId, const std::string& itemId,
                         const std::string& recId) {
  return PaperItemKey(secId, itemId) + "." + recId;
}

// Without a preview, a fixed image path is returned; otherwise the prefix and preview are joined
// as they are, with nothing inserted between them.
std::string PaperPreviewAddress(const std::string& mediaPrefix, const std::string& preview) {
  return preview.empty() ? "images/poser1.jpg" : mediaPrefix + preview;
}

std::optional<JobData> ReadJobData(const std::string& packageFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(packageFolder, kDataXml))) return std::nullopt;
  JobData data;
  for (const pugi::xml_node& element :
       document.child("xml").child("questions").children("question")) {
    JobQuestion question;
    question.questionId = Text(element, "questionId");
    // Scores stay text here, both the question's and each answer's.
    question.score = Text(element, "score");
    for (const pugi::xml_node& blank : element.child("answers").children("answer")) {
      question.answers.push_back(JobAnswer{Text(blank, "answerId"), Text(blank, "score")});
    }
    data.questions.push_back(std::move(question));
  }
  return data;
}

std::string JobQuestionFolder(const std::string& packageFolder, const std::string& questionId) {
  // The id is converted with Utf8ToAnsi before IsSingleName checks it; an empty folder or a
  // refused name gives an empty string rather than a path.
  const std::string name = Utf8ToAnsi(questionId);
  if (packageFolder.empty() || !IsSingleName(name)) return std::string();
  return packageFolder + "/" + name;
}

std::optional<QuestionSheet> ReadQuestionSheet(const std::string& questionFolder) {
  pugi::xml_document document;
  if (!LoadXml(document, PackageFilePath(questionFolder, kQuestionXml))) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  QuestionSheet sheet;
  for (const pugi::xml_node& element : xml.child("resource").children("item")) {
    SheetItem item;
    item.itemId = Text(element, "itemId");
    item.itemUrl = Text(element, "itemUrl");
    item.itemType = Integer(element, "itemType");
    // A WAV of the matching name is looked for only for item types other than 1 and 2 whose URL
    // has an MP3 ending. wavUrl is set only when that file exists in the question folder and
    // otherwise stays empty.
    if (item.itemType != 1 && item.itemType != 2 && HasMp3Ending(item.itemUrl)) {
      const std::string wav = WavNameOf(item.itemUrl);
      if (PathExists(PackageFilePath(questionFolder, Utf8ToAnsi(wav)))) item.wavUrl = wav;
    }
    sheet.items.push_back(std::move(item));
  }
  for (const pugi::xml_node& element : xml.child("answers").children("answer")) {
    SheetAnswer answer;
    answer.answerId = Text(element, "answerId");
    answer.answerTitle = Text(element, "answerTitle");
    answer.answerTypeText = Text(element, "answerType");
    // The type is kept both as text and as its integer, which is 0 when the text is not a number.
    answer.answerType = PackageInteger(answer.answerTypeText);
    answer.answerKey = Text(element, "answerKey");
    answer.answerTip = Text(element, "answerTip");
    sheet.answers.push_back(std::move(answer));
  }
  return sheet;
}

std::optional<LibraryPackage> ReadLibraryPackage(const std::string& xmlPath) {
  pugi::xml_document document;
  if (!LoadXml(document, xmlPath)) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  // A file whose root is not `xml` is refused here, whereas the list readers return empty lists.
  if (!xml) return std::nullopt;
  LibraryPackage package;
  package.libId = Integer(xml, "libId");
  package.libName = Text(xml, "libName");
  for (const pugi::xml_node& element : xml.children("book")) {
    LibraryPackageBook book;
    book.bookId = Integer(element, "bookId");
    book.bookName = Text(element, "bookName");
    const pugi::xml_node list = element.child("list");
    // hasList tells a missing list element from an empty one, though both give no items.
    book.hasList = static_cast<bool>(list);
    for (const pugi::xml_node& item : list.children("item")) {
      book.items.push_back(LibraryPackageItem{Text(item, "itemId"), Text(item, "itemCnt"),
                                              Text(item, "itemMp3"), Text(item, "itemTags")});
    }
    package.books.push_back(std::move(book));
  }
  return package;
}

std::optional<LibraryItemXml> ReadLibraryItemXml(const std::string& path) {
  pugi::xml_document document;
  if (!LoadXml(document, path)) return std::nullopt;
  const pugi::xml_node xml = document.child("xml");
  if (!xml) return std::nullopt;
  LibraryItemXml item;
  item.content = Text(xml, "content");
  item.answer = Text(xml, "answer");
  item.analysis = Text(xml, "analysis");
  // Options keep document order; text and value are both read as strings.
  for (const pugi::xml_node& option : xml.child("options").children("option")) {
    item.options.push_back(LibraryItemOption{Text(option, "text"), Text(option, "value")});
  }
  return item;
}

}  // namespace core
