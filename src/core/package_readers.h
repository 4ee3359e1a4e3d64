#pragma once
// The readers of the files inside installed unit packages: list.xml of every package kind,
// data.xml and question.xml of a custom homework job, a library package's XML and a library
// item's file. Each reader answers one record of plain values; texts are UTF-8 as the file holds
// them, and every caller converts them (core::Utf8ToAnsi) where it needs the ANSI code page.
// Stateless; any thread. Folders, names and readiness: core/unit_packages.h.
//
// The rules every reader follows:
// - A file is loaded with the XML reader's default options (CDATA sections, character and
//   entity references and line ends processed) and its encoding detected (UTF-8, or UTF-16/32
//   by their byte-order mark). A reader answers std::nullopt when its folder or path is "" (a
//   name that was refused), or the file is missing or not well-formed; such a file is read as
//   missing, nothing is repaired or reported.
// - Every value is the text of the first child element of its name (its first text or CDATA
//   part), never an attribute. A missing element, or an element without text, reads as the
//   default its field names: "" for texts, 0 for integers, 0.0 for numbers, false for flags,
//   -1 for times. A list.xml without its root element "xml" loads with every field at its
//   default.
// - Integers: PackageInteger; numbers: PackageNumber; flags: PackageFlag; the times stime and
//   etime: ParseHmsSeconds; ftime: FtimeSeconds.
// - Repeated elements are read in document order into vectors, empty when there are none.

#include <optional>
#include <string>
#include <vector>

namespace core {

// --- The value rules.

// The decimal integer the text begins with: optional white space and sign, then digits up to
// the first other byte ("12ab" is 12, "0x10" is 0, no hexadecimal). 0 without digits; a number
// beyond int is held at INT_MIN or INT_MAX.
int PackageInteger(const std::string& text);
// The decimal number the text begins with: optional white space and sign, digits with an
// optional fraction and exponent ("2.5", ".5", "1e2", "3abc" is 3). 0.0 without one, and for
// anything a double cannot hold; never infinite or not-a-number ("inf", "nan" and hexadecimal
// read 0.0).
double PackageNumber(const std::string& text);
// True when the text begins with "1", "t", "T", "y" or "Y" ("True", "yes"); false otherwise,
// also for "".
bool PackageFlag(const std::string& text);
// An ftime text "hh:mm:ss" as seconds: the two characters at positions 0, 3 and 6 read as
// decimal numbers, the separators not looked at; 0 unless the text has exactly 8 characters
// ("00:01:05" is 65, "0:01:05" is 0).
int FtimeSeconds(const std::string& text);

// --- list.xml of a reading unit (unit type 1) and of a contest reading resource.

struct ReadingItem {         // xml/items/item: one clause
  int itemId = 0;            // clause number; also the index of its exercise item
  std::string content;       // display text of the clause
  std::string playUrl;       // audio file, relative to the package folder
  std::string isblock;       // "Y" when a paragraph break follows the clause
  bool hasPatterns = false;  // true when the item has both tpl_cnt and tpl_dat
  std::string tplCnt;        // regular expression over content; "" unless hasPatterns
  std::string tplDat;        // regular expression over the item text; "" unless hasPatterns
};

struct ReadingList {
  std::string lessonNo;            // the lesson's number or label
  std::string lessonName;          // the lesson's name
  std::string unitName;            // the unit's name
  std::string data;                // exercise file, relative to the package folder
  std::vector<ReadingItem> items;  // the last item stands for the whole passage
};

// packageFolder/list.xml (UnitPackageFolder, or ActivityResFolder for a contest resource).
std::optional<ReadingList> ReadReadingList(const std::string& packageFolder);

// --- list.xml of a word unit (dictation, listen-and-say, phonetic symbols).

struct WordItem {         // xml/items/item: one word or phrase
  int itemId = 0;         // word number
  std::string content;    // the word or phrase
  std::string phonogram;  // phonetic transcription as written; see IsNoPhonogram
  std::string annotate;   // its explanation
  std::string playUrl;    // audio file, relative to the package folder
};

struct WordList {
  std::string lessonNo;
  std::string lessonName;
  std::string unitName;
  std::string data;  // exercise file, relative to the package folder
  std::vector<WordItem> items;
};

std::optional<WordList> ReadWordList(const std::string& packageFolder);
// True for the phonograms that mean none: "null" and "无" (compared exactly, UTF-8).
bool IsNoPhonogram(const std::string& phonogram);

// --- list.xml of a phonics unit (card, game, sentence and video pages).

struct PhonicsItem {       // xml/items/item: one card or question
  int sid = 0;             // its number
  std::string content;     // its text
  std::string image;       // picture name; address it with PhonicsPictureAddress
  std::string playUrl;     // audio name; address it with PhonicsSoundAddress
  std::string choices;     // answer choices separated by blanks
  std::string choiceWavs;  // the choices' audio names in the same order, separated by blanks
};

struct PhonicsList {
  int unitId = 0;        // the unit id as the file gives it
  std::string unitName;  // the unit's name
  std::string playUrl;   // the unit's video, relative to the package folder
  std::vector<PhonicsItem> items;
};

std::optional<PhonicsList> ReadPhonicsList(const std::string& packageFolder);

// --- list.xml of a dubbing film (unit type 13).

struct FilmItem {        // xml/items/item: one dubbing line
  int itemId = 0;        // line number
  std::string content;   // the line's text
  std::string itemdata;  // the line's scoring data
};

struct FilmList {
  std::string partName;  // the film's title
  std::string playUrl;   // film video (".webm"), relative to the package folder
  std::string wavUrl;    // background audio, relative to the package folder
  std::string tnimage;   // thumbnail picture, relative to the package folder
  std::vector<FilmItem> items;
};

std::optional<FilmList> ReadFilmList(const std::string& packageFolder);

// --- list.xml of a Part A/B/C oral-test unit as the unit native reports it.

struct PartAbcItem {     // xml/items/item: one timed item
  int sid = 0;           // item number
  int ftime = 0;         // start in seconds (FtimeSeconds)
  int timelong = 0;      // length
  std::string itemdata;  // the item's data text
};

struct PartAbcList {
  std::string grade;     // grade label
  std::string partName;  // the part's name
  std::string playUrl;   // the unit's media, relative to the package folder
  std::string config;    // configuration text passed on to the page
  std::vector<PartAbcItem> items;
};

std::optional<PartAbcList> ReadPartAbcList(const std::string& packageFolder);

// --- list.xml of an oral-test part or test paper (unit types 4, 5, 6, practice papers,
// scheduled tests). Times are seconds, -1 when missing or not three ":"-separated parts.

struct PaperRecording {  // .../item/mp3Recs/mp3Rec: one answer recording slot
  std::string recId;     // slot id (PaperSlotKey names the slot)
  int stime = -1;        // recording window
  int etime = -1;
  std::string evalType;               // scoring kind: "PA", "PB", anything else information points
  double recScore = 0.0;              // the slot's full marks
  std::vector<std::string> evalTxts;  // mp3Rec/evalTxts/evalTxt: expected answer texts
};

struct PaperItem {         // section/items/item: one question
  std::string itemId;      // question id (a text)
  std::string itemName;    // the question's name
  double itemScore = 0.0;  // full marks
  int stime = -1;          // start and end in the paper's media
  int etime = -1;
  std::vector<PaperRecording> mp3Recs;  // of the item's first mp3Recs
};

struct PaperSection {   // xml/sections/section
  std::string secId;    // section id (a text)
  std::string secName;  // the section's name
  int stime = -1;       // start and end in the paper's media
  int etime = -1;
  std::vector<PaperItem> items;  // of the section's first items
};

struct PaperLevel {                    // xml/evaluation/item: one result band
  std::string level;                   // the band's level
  std::vector<std::string> proposals;  // item/proposals/proposal: advice texts
};

struct PaperList {
  std::string unitName;  // the paper's name
  std::string videoUrl;  // video and overlay, relative to the package folder
  std::string overlayUrl;
  std::string answerUrl;  // reference answer and report pages, relative likewise
  std::string reportUrl;
  std::string preview;                 // preview picture; see PaperPreviewAddress
  bool playBeep = false;               // a beep is played before each answer
  std::string dicUrl;                  // the scorer's pronunciation dictionary file
  std::vector<PaperSection> sections;  // of the first xml/sections
  std::string requirement;             // xml/evaluation/requirement
  std::vector<PaperLevel> levels;      // xml/evaluation/item
};

std::optional<PaperList> ReadPaperList(const std::string& packageFolder);
// secId "." itemId: the id under which pages list an item ("1" and "2" give "1.2").
std::string PaperItemKey(const std::string& secId, const std::string& itemId);
// secId "." itemId "." recId: the record key of a recording slot ("S1.I2.R3").
std::string PaperSlotKey(const std::string& secId, const std::string& itemId,
                         const std::string& recId);
// The preview picture's address: "images/poser1.jpg" for an empty preview, else mediaPrefix
// (UnitMediaPrefix) followed by the preview.
std::string PaperPreviewAddress(const std::string& mediaPrefix, const std::string& preview);

// --- data.xml of a custom homework job (in the unit's package folder).

struct JobAnswer {  // question/answers/answer: one answer blank
  std::string answerId;
  std::string score;  // the blank's marks, as written
};

struct JobQuestion {       // xml/questions/question
  std::string questionId;  // also the name of the question's folder (JobQuestionFolder)
  std::string score;       // the question's marks, as written
  std::vector<JobAnswer> answers;
};

struct JobData {
  std::vector<JobQuestion> questions;
};

std::optional<JobData> ReadJobData(const std::string& packageFolder);
// packageFolder/<questionId> (questionId as data.xml has it, UTF-8); "" unless it is a single
// folder name.
std::string JobQuestionFolder(const std::string& packageFolder, const std::string& questionId);

// --- question.xml of one question of a custom homework job (in JobQuestionFolder).

struct SheetItem {  // xml/resource/item: one part of the question sheet
  std::string itemId;
  std::string itemUrl;  // its file, relative to the question folder
  int itemType = 0;     // 1 a text file, 2 a picture, any other value audio
  // For an audio item whose itemUrl has an MP3 ending (HasMp3Ending): WavNameOf(itemUrl) when
  // that file exists in the question folder, the installation having converted it; else "".
  std::string wavUrl;
};

struct SheetAnswer {  // xml/answers/answer: one answer blank of the sheet
  std::string answerId;
  std::string answerTitle;
  int answerType = 0;          // the blank's kind as a number: 0 fill-in, 1 single choice,
                               // 2 multiple choice, 3 true/false (T/F), 4 true/false (tick)
  std::string answerTypeText;  // answerType as written
  std::string answerKey;       // the reference key
  std::string answerTip;       // the hint
};

struct QuestionSheet {
  std::vector<SheetItem> items;
  std::vector<SheetAnswer> answers;
};

std::optional<QuestionSheet> ReadQuestionSheet(const std::string& questionFolder);

// --- The XML file of an item-library package, imported into the library tables.

struct LibraryPackageItem {  // book/list/item
  std::string itemId;
  std::string itemCnt;   // content file, relative to "unit_zip_dl"
  std::string itemMp3;   // audio file's address
  std::string itemTags;  // tag path, levels separated by "@"
};

struct LibraryPackageBook {  // xml/book
  int bookId = 0;
  std::string bookName;
  bool hasList = false;  // the book has a "list" element (a book without one is skipped)
  std::vector<LibraryPackageItem> items;  // of the first list
};

struct LibraryPackage {
  int libId = 0;
  std::string libName;
  std::vector<LibraryPackageBook> books;
};

// The file at xmlPath; std::nullopt also when it has no root element "xml".
std::optional<LibraryPackage> ReadLibraryPackage(const std::string& xmlPath);

// --- A library item's file (its itemCnt below "unit_zip_dl": UnitZipPath).

struct LibraryItemOption {  // xml/options/option: one answer option
  std::string text;         // option text; a line break may be written "\r\n" or "\n"
  std::string value;        // the option's key
};

struct LibraryItemXml {
  std::string content;                     // question text, line breaks written as in option texts
  std::string answer;                      // the answer text
  std::string analysis;                    // explanation of the answer (grammar items)
  std::vector<LibraryItemOption> options;  // of the first options, in display order
};

// The file at path; std::nullopt also when it has no root element "xml".
std::optional<LibraryItemXml> ReadLibraryItemXml(const std::string& path);

}  // namespace core
