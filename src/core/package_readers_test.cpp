/*
 * Checks the package readers against small files that each test writes below a temporary program
 * folder and then reads back through the folder helpers of core/unit_packages.h
 * (UnitPackageFolder, ActivityResFolder, UnitZipPath, UnitMediaPrefix). The value rules are
 * checked as tables of text and expected value, and each failed row prints its text. Several list
 * readers share one file, which shows that each reader takes only the elements its record names
 * and skips the rest. Broken, empty, missing and rootless files check when a reader answers
 * std::nullopt and when it answers defaults.
 */
#include "core/package_readers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/unit_packages.h"
#include "platform/code_page.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;

// --- The value rules.

TEST(PackageReadersTest, ValueRules) {
  struct Flag {
    const char* text;
    bool value;
  };
  // " 1" is false because a flag is decided by its first byte, and a blank is not skipped the way
  // PackageInteger skips it. "false" is false because 'f' is not one of the accepted first bytes.
  const Flag flags[] = {{"1", true},  {"t", true},   {"True", true},  {"Yes", true},
                        {"y", true},  {"0", false},  {"f", false},    {"", false},
                        {"n", false}, {" 1", false}, {"false", false}};
  for (const Flag& f : flags) EXPECT_EQ(PackageFlag(f.text), f.value) << f.text;

  struct Integer {
    const char* text;
    int value;
  };
  // "99999999999" lies beyond INT_MAX (2147483647), so it is held there. The 24-digit text shows
  // that the clamp also holds for a run of digits far longer than any int.
  const Integer integers[] = {{"12", 12},
                              {" -7x", -7},
                              {"+5", 5},
                              {"0x10", 0},
                              {"abc", 0},
                              {"", 0},
                              {"99999999999", INT_MAX},
                              {"-99999999999", INT_MIN},
                              {"999999999999999999999999", INT_MAX}};
  for (const Integer& i : integers) EXPECT_EQ(PackageInteger(i.text), i.value) << i.text;

  struct Number {
    const char* text;
    double value;
  };
  // "2e" reads 2.0 because an exponent without digits is left out and the number ends before it.
  // "." and "-" have no digits and read 0.0. "1e999" is too large for a double and reads 0.0, not
  // infinity.
  const Number numbers[] = {{"2.5", 2.5},   {" -1.25pts", -1.25}, {".5", 0.5},   {"3.", 3.0},
                            {"1e2", 100.0}, {"2e", 2.0},          {"+4", 4.0},   {"", 0.0},
                            {".", 0.0},     {"-", 0.0},           {"abc", 0.0},  {"nan", 0.0},
                            {"inf", 0.0},   {"0x1p3", 0.0},       {"1e999", 0.0}};
  for (const Number& n : numbers) EXPECT_EQ(PackageNumber(n.text), n.value) << n.text;

  struct Ftime {
    const char* text;
    int seconds;
  };
  // "01:02:03" is 1*3600 + 2*60 + 3 = 3723. "00:01:05 " has 9 characters and reads 0. "00x01y05"
  // still reads 65 because the separators are not looked at. "ab:cd:ef" reads 0 because its pairs
  // hold no digits.
  const Ftime ftimes[] = {{"00:01:05", 65}, {"01:02:03", 3723}, {"0:01:05", 0}, {"00:01:05 ", 0},
                          {"", 0},          {"00x01y05", 65},   {"ab:cd:ef", 0}};
  for (const Ftime& f : ftimes) EXPECT_EQ(FtimeSeconds(f.text), f.seconds) << f.text;
}

// --- Loading.

// The UTF-16LE form of a UTF-8 text, behind its byte-order mark.
std::string Utf16LeWithBom(const std::string& utf8) {
  // FF FE is the UTF-16LE byte-order mark, and the loader uses it to detect the encoding.
  std::string bytes = "\xff\xfe";
  for (char16_t unit : platform::MultiByteToWide(platform::CodePage::kUtf8, utf8)) {
    // Each 16-bit unit is written low byte first, as UTF-16LE requires.
    bytes += static_cast<char>(unit & 0xff);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The attribute lessonNo and the itemId attributes must be ignored. The entity and character
// references and the CDATA section must come out as text. The first item repeats itemId to show
// that the first element wins. The second item has tpl_cnt without tpl_dat, and the third has an
// empty tpl_cnt element.
constexpr char kReadingList[] = R"(<?xml version="1.0"?>
<xml lessonNo="attribute">
  <lessonNo>L1</lessonNo>
  <lessonName>Tom &amp; Jerry &#x4F60;</lessonName>
  <unitName><![CDATA[<b>Unit</b>]]></unitName>
  <data>ex.dat</data>
  <items>
    <item itemId="9">
      <itemId>3</itemId><itemId>4</itemId>
      <content>Hello, world!</content><playUrl>a1.wav</playUrl><isblock>Y</isblock>
      <tpl_cnt>(don't)</tpl_cnt><tpl_dat>(DO NOT)</tpl_dat>
    </item>
    <item itemId="9"><content>你好</content><tpl_cnt>(x)</tpl_cnt></item>
    <item><itemId>0x10</itemId><tpl_cnt/><tpl_dat>(y)</tpl_dat></item>
  </items>
</xml>)";

// The same checks serve the UTF-8, UTF-16 and resource-folder copies, so each copy must read to
// identical records.
void ExpectReadingList(const std::optional<ReadingList>& list) {
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->lessonNo, "L1");
  EXPECT_EQ(list->lessonName, "Tom & Jerry 你");
  EXPECT_EQ(list->unitName, "<b>Unit</b>");
  EXPECT_EQ(list->data, "ex.dat");
  ASSERT_EQ(list->items.size(), 3u);
  const ReadingItem& first = list->items[0];
  EXPECT_EQ(first.itemId, 3);  // the first element; the attribute never
  EXPECT_EQ(first.content, "Hello, world!");
  EXPECT_EQ(first.playUrl, "a1.wav");
  EXPECT_EQ(first.isblock, "Y");
  EXPECT_TRUE(first.hasPatterns);
  EXPECT_EQ(first.tplCnt, "(don't)");
  EXPECT_EQ(first.tplDat, "(DO NOT)");
  const ReadingItem& second = list->items[1];
  // This item carries itemId only as an attribute, so the field keeps its default.
  EXPECT_EQ(second.itemId, 0);
  EXPECT_EQ(second.content, "你好");
  EXPECT_EQ(second.playUrl, "");
  EXPECT_EQ(second.isblock, "");
  EXPECT_FALSE(second.hasPatterns) << "tpl_cnt without tpl_dat";
  // The file gives (x), but without tpl_dat the item has no patterns, and the expectation here is
  // that tplCnt then stays "".
  EXPECT_EQ(second.tplCnt, "");
  const ReadingItem& third = list->items[2];
  EXPECT_EQ(third.itemId, 0) << "no hexadecimal";
  EXPECT_TRUE(third.hasPatterns) << "an empty tpl_cnt still exists";
  EXPECT_EQ(third.tplCnt, "");
  EXPECT_EQ(third.tplDat, "(y)");
}

TEST(PackageReadersTest, ReadingListInUtf8AndUtf16) {
  TempDir program;
  // As the write below shows, unit type 1 and id 12 name the folder unit_zip_dl/1/12.
  const std::string folder = UnitPackageFolder(program.path(), 1, 12);
  program.write("unit_zip_dl/1/12/list.xml", kReadingList);
  ExpectReadingList(ReadReadingList(folder));

  // The same path is overwritten with a UTF-16 copy, and the read must give the same UTF-8 values
  // as before.
  program.write("unit_zip_dl/1/12/list.xml", Utf16LeWithBom(kReadingList));
  ExpectReadingList(ReadReadingList(folder));

  // ActivityResFolder places resource "A01" at unit_zip_dl/AcitivityRes/A01.
  program.write("unit_zip_dl/AcitivityRes/A01/list.xml", kReadingList);
  ExpectReadingList(ReadReadingList(ActivityResFolder(program.path(), "A01")));
}

TEST(PackageReadersTest, MissingAndBrokenFilesReadAsMissing) {
  TempDir program;
  // The end tag of items is missing, so the file is not well-formed.
  program.write("unit_zip_dl/1/1/list.xml", "<xml><items></xml>");
  // An empty file has no element at all and fails to load.
  program.write("unit_zip_dl/1/2/list.xml", "");
  // This file is well-formed but its root is "other", not "xml"; the rootless read below checks
  // it.
  program.write("unit_zip_dl/1/3/list.xml", "<other><lessonNo>x</lessonNo></other>");
  // A list.xml placed directly in the resource parent folder. A bad resource name that fell back
  // to the parent would find this file, so the two reads of "" and "." below must still answer
  // missing.
  program.write("unit_zip_dl/AcitivityRes/list.xml", kReadingList);
  EXPECT_FALSE(ReadReadingList(UnitPackageFolder(program.path(), 1, 1))) << "not well-formed";
  EXPECT_FALSE(ReadReadingList(UnitPackageFolder(program.path(), 1, 2))) << "empty";
  EXPECT_FALSE(ReadReadingList(UnitPackageFolder(program.path(), 1, 9))) << "missing";
  EXPECT_FALSE(ReadReadingList("")) << "a refused name";
  // A resource folder that is no single name reads as missing, not as the list beside it.
  EXPECT_FALSE(ReadReadingList(ActivityResFolder(program.path(), "")));
  EXPECT_FALSE(ReadReadingList(ActivityResFolder(program.path(), ".")));

  // Without the root "xml" the file loads with every field at its default.
  const std::optional<ReadingList> rootless =
      ReadReadingList(UnitPackageFolder(program.path(), 1, 3));
  ASSERT_TRUE(rootless.has_value());
  EXPECT_EQ(rootless->lessonNo, "");
  EXPECT_TRUE(rootless->items.empty());
  // The broken list.xml is missing for the paper reader as well. Folder 1/1 has no data.xml, so
  // ReadJobData sees a missing file.
  EXPECT_FALSE(ReadPaperList(UnitPackageFolder(program.path(), 1, 1)));
  EXPECT_FALSE(ReadJobData(UnitPackageFolder(program.path(), 1, 1)));
}

TEST(PackageReadersTest, WordPhonicsFilmAndPartAbcLists) {
  TempDir program;
  const std::string folder = UnitPackageFolder(program.path(), 0, 5);
  // One file carries the elements of four list kinds at once, so each reader is shown to pick its
  // own fields and skip the others.
  program.write("unit_zip_dl/0/5/list.xml", R"(<xml>
    <lessonNo>1</lessonNo><lessonName>Animals</lessonName><unitName>U</unitName>
    <data>w.dat</data><unitId>77</unitId><playUrl>v.webm</playUrl>
    <partName>Film</partName><wavUrl>bg.wav</wavUrl><tnimage>t.jpg</tnimage>
    <grade>g7</grade><config>{"a":1}</config>
    <items>
      <item><itemId>2</itemId><sid>8</sid><content>cat</content><phonogram>null</phonogram>
        <annotate>猫</annotate><playUrl>cat.wav</playUrl><image>cat.png</image>
        <choices>a b</choices><choiceWavs>a.mp3 b.mp3</choiceWavs><itemdata>d1</itemdata>
        <ftime>00:01:05</ftime><timelong>12</timelong></item>
      <item><ftime>1:01:05</ftime></item>
    </items></xml>)");

  const std::optional<WordList> words = ReadWordList(folder);
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(words->lessonName, "Animals");
  EXPECT_EQ(words->data, "w.dat");
  ASSERT_EQ(words->items.size(), 2u);
  EXPECT_EQ(words->items[0].itemId, 2);
  EXPECT_EQ(words->items[0].phonogram, "null");
  EXPECT_EQ(words->items[0].annotate, "猫");
  // The second item has no content element, so the field reads "".
  EXPECT_EQ(words->items[1].content, "");

  const std::optional<PhonicsList> phonics = ReadPhonicsList(folder);
  ASSERT_TRUE(phonics.has_value());
  EXPECT_EQ(phonics->unitId, 77);
  EXPECT_EQ(phonics->playUrl, "v.webm");
  ASSERT_EQ(phonics->items.size(), 2u);
  EXPECT_EQ(phonics->items[0].sid, 8);
  EXPECT_EQ(phonics->items[0].image, "cat.png");
  EXPECT_EQ(phonics->items[0].choices, "a b");
  EXPECT_EQ(phonics->items[0].choiceWavs, "a.mp3 b.mp3");
  // The second item has no sid element, so the field reads 0.
  EXPECT_EQ(phonics->items[1].sid, 0);

  const std::optional<FilmList> film = ReadFilmList(folder);
  ASSERT_TRUE(film.has_value());
  EXPECT_EQ(film->partName, "Film");
  EXPECT_EQ(film->wavUrl, "bg.wav");
  EXPECT_EQ(film->tnimage, "t.jpg");
  ASSERT_EQ(film->items.size(), 2u);
  EXPECT_EQ(film->items[0].itemdata, "d1");

  const std::optional<PartAbcList> part = ReadPartAbcList(folder);
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->grade, "g7");
  EXPECT_EQ(part->config, "{\"a\":1}");
  ASSERT_EQ(part->items.size(), 2u);
  EXPECT_EQ(part->items[0].ftime, 65);
  EXPECT_EQ(part->items[0].timelong, 12);
  EXPECT_EQ(part->items[1].ftime, 0) << "7 characters";

  struct Phonogram {
    const char* text;
    bool none;
  };
  // The comparison is exact: a different case, or a trailing blank, is not a phonogram that means
  // none.
  const Phonogram phonograms[] = {{"null", true}, {"无", true},     {"NULL", false},
                                  {"", false},    {"null ", false}, {"kæt", false}};
  for (const Phonogram& p : phonograms) EXPECT_EQ(IsNoPhonogram(p.text), p.none) << p.text;
}

TEST(PackageReadersTest, PaperListKeepsDocumentOrder) {
  TempDir program;
  // The second sections element must be ignored because only the first is read. preview is an
  // empty element, and reportUrl is missing.
  program.write("unit_zip_dl/4/1203/list.xml", R"(<xml>
    <unitName>Paper</unitName><videoUrl>v.mp4</videoUrl><overlayUrl>o.png</overlayUrl>
    <answerUrl>ans.html</answerUrl><preview></preview><playBeep>yes</playBeep>
    <dicUrl>d.dic</dicUrl>
    <sections>
      <section><secId>S1</secId><secName>One</secName><stime>0:00:10</stime><etime>01:30</etime>
        <items>
          <item><itemId>I1</itemId><itemName>A</itemName><itemScore>2.5</itemScore>
            <stime>00:01:05</stime></item>
          <item><itemId>I2</itemId><itemScore>x</itemScore>
            <mp3Recs>
              <mp3Rec><recId>R3</recId><stime>0:0:1</stime><etime>0:0:9</etime>
                <evalType>PA</evalType><recScore>10</recScore>
                <evalTxts><evalTxt>first</evalTxt><evalTxt>second</evalTxt></evalTxts></mp3Rec>
              <mp3Rec><recId>R4</recId></mp3Rec>
            </mp3Recs></item>
        </items></section>
      <section><secId>S2</secId></section>
    </sections>
    <sections><section><secId>ignored</secId></section></sections>
    <evaluation><requirement>Read aloud.</requirement>
      <item><level>A</level><proposals><proposal>p1</proposal><proposal>p2</proposal></proposals></item>
      <item><level>B</level></item>
    </evaluation></xml>)");
  const std::optional<PaperList> paper = ReadPaperList(UnitPackageFolder(program.path(), 4, 1203));
  ASSERT_TRUE(paper.has_value());
  EXPECT_EQ(paper->unitName, "Paper");
  EXPECT_EQ(paper->videoUrl, "v.mp4");
  EXPECT_EQ(paper->overlayUrl, "o.png");
  EXPECT_EQ(paper->answerUrl, "ans.html");
  EXPECT_EQ(paper->reportUrl, "");
  EXPECT_TRUE(paper->playBeep);
  EXPECT_EQ(paper->dicUrl, "d.dic");
  ASSERT_EQ(paper->sections.size(), 2u);

  const PaperSection& one = paper->sections[0];
  EXPECT_EQ(one.secId, "S1");
  EXPECT_EQ(one.secName, "One");
  // "0:00:10" has three parts, so it reads 10 even though its hour has a single digit;
  // FtimeSeconds would refuse that form.
  EXPECT_EQ(one.stime, 10);
  EXPECT_EQ(one.etime, -1) << "two parts";
  ASSERT_EQ(one.items.size(), 2u);
  EXPECT_EQ(one.items[0].itemName, "A");
  EXPECT_EQ(one.items[0].itemScore, 2.5);
  EXPECT_EQ(one.items[0].stime, 65);
  EXPECT_EQ(one.items[0].etime, -1) << "missing";
  EXPECT_TRUE(one.items[0].mp3Recs.empty());
  const PaperItem& second = one.items[1];
  EXPECT_EQ(second.itemScore, 0.0) << "not a number";
  ASSERT_EQ(second.mp3Recs.size(), 2u);
  const PaperRecording& slot = second.mp3Recs[0];
  // The slot key joins the section, item and recording ids with dots.
  EXPECT_EQ(PaperSlotKey(one.secId, second.itemId, slot.recId), "S1.I2.R3");
  EXPECT_EQ(PaperItemKey(one.secId, second.itemId), "S1.I2");
  // "0:0:1" and "0:0:9" show that the stime and etime parts may be single digits, unlike ftime.
  EXPECT_EQ(slot.stime, 1);
  EXPECT_EQ(slot.etime, 9);
  EXPECT_EQ(slot.evalType, "PA");
  EXPECT_EQ(slot.recScore, 10.0);
  EXPECT_EQ(slot.evalTxts, (std::vector<std::string>{"first", "second"}));
  // The second slot has only a recId, so every other field keeps its default.
  EXPECT_EQ(second.mp3Recs[1].recId, "R4");
  EXPECT_TRUE(second.mp3Recs[1].evalTxts.empty());
  EXPECT_EQ(paper->sections[1].secId, "S2");
  // A section without an items element gives an empty vector.
  EXPECT_TRUE(paper->sections[1].items.empty());

  EXPECT_EQ(paper->requirement, "Read aloud.");
  ASSERT_EQ(paper->levels.size(), 2u);
  EXPECT_EQ(paper->levels[0].level, "A");
  EXPECT_EQ(paper->levels[0].proposals, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_TRUE(paper->levels[1].proposals.empty());

  const std::string prefix = UnitMediaPrefix(4, 1203);
  // An empty preview element selects the default picture, whatever the prefix.
  EXPECT_EQ(PaperPreviewAddress(prefix, paper->preview), "images/poser1.jpg");
  // The expected value shows that UnitMediaPrefix(4, 1203) gives "../unit_zip_dl/4/1203/".
  EXPECT_EQ(PaperPreviewAddress(prefix, "cover.jpg"), "../unit_zip_dl/4/1203/cover.jpg");
}

TEST(PackageReadersTest, CustomJobDataAndQuestionSheet) {
  TempDir program;
  const std::string folder = UnitPackageFolder(program.path(), 8, 3);
  // Question 8 has no answers element and no question.xml; only an a.wav is written into its
  // folder, at the end of this setup.
  program.write("unit_zip_dl/8/3/data.xml", R"(<xml><questions>
    <question><questionId>7</questionId><score>10</score>
      <answers><answer><answerId>1</answerId><score>4</score></answer>
               <answer><answerId>2</answerId><score>6</score></answer></answers></question>
    <question><questionId>8</questionId></question>
  </questions></xml>)");
  // The items test the wavUrl rule case by case. They cover an upper-case MP3 ending, an item
  // without itemType (which reads 0 and so counts as audio), an MP3 with picture type 2, and an
  // itemUrl that leaves the question folder.
  program.write("unit_zip_dl/8/3/7/question.xml", R"(<xml>
    <resource>
      <item><itemId>t</itemId><itemUrl>q.txt</itemUrl><itemType>1</itemType></item>
      <item><itemUrl>p.png</itemUrl><itemType>2</itemType></item>
      <item><itemUrl>a.MP3</itemUrl><itemType>3</itemType></item>
      <item><itemUrl>b.mp3</itemUrl></item>
      <item><itemUrl>c.mp3</itemUrl><itemType>2</itemType></item>
      <item><itemUrl>../8/a.mp3</itemUrl><itemType>3</itemType></item>
    </resource>
    <answers>
      <answer><answerId>1</answerId><answerTitle>Q1</answerTitle><answerType>2</answerType>
        <answerKey>QQ==</answerKey><answerTip>"tip"</answerTip></answer>
      <answer><answerType>填空题</answerType></answer>
    </answers></xml>)");
  // Empty files are enough because only the existence of the WAV file is checked.
  program.write("unit_zip_dl/8/3/7/a.wav", "");
  program.write("unit_zip_dl/8/3/7/c.wav", "");
  // A wav does exist at 8/a.wav, so the empty wavUrl expected for "../8/a.mp3" comes only from the
  // path leaving the question folder.
  program.write("unit_zip_dl/8/3/8/a.wav", "");

  const std::optional<JobData> data = ReadJobData(folder);
  ASSERT_TRUE(data.has_value());
  ASSERT_EQ(data->questions.size(), 2u);
  EXPECT_EQ(data->questions[0].questionId, "7");
  EXPECT_EQ(data->questions[0].score, "10");
  ASSERT_EQ(data->questions[0].answers.size(), 2u);
  EXPECT_EQ(data->questions[0].answers[1].answerId, "2");
  EXPECT_EQ(data->questions[0].answers[1].score, "6");
  EXPECT_TRUE(data->questions[1].answers.empty());

  const std::string questionFolder = JobQuestionFolder(folder, "7");
  EXPECT_EQ(questionFolder, folder + "/7");
  // Each of these ids is no single folder name, either empty, a dot name or a path with a
  // separator, so each gives "".
  for (const char* id : {"", ".", "..", "../7", "7/x", "7\\x"}) {
    EXPECT_EQ(JobQuestionFolder(folder, id), "") << id;
  }
  // Folder 8 exists and holds a.wav but no question.xml, so the sheet reads as missing.
  EXPECT_FALSE(ReadQuestionSheet(JobQuestionFolder(folder, "8"))) << "no question.xml";

  const std::optional<QuestionSheet> sheet = ReadQuestionSheet(questionFolder);
  ASSERT_TRUE(sheet.has_value());
  ASSERT_EQ(sheet->items.size(), 6u);
  EXPECT_EQ(sheet->items[0].itemId, "t");
  EXPECT_EQ(sheet->items[0].itemType, 1);
  // The itemUrl "a.MP3" gets "a.wav", so the MP3 ending is matched without regard to case.
  EXPECT_EQ(sheet->items[2].wavUrl, "a.wav") << "converted at installation";
  EXPECT_EQ(sheet->items[3].itemType, 0);
  EXPECT_EQ(sheet->items[3].wavUrl, "") << "no b.wav";
  EXPECT_EQ(sheet->items[4].wavUrl, "") << "a picture";
  EXPECT_EQ(sheet->items[5].wavUrl, "") << "outside the question folder";
  ASSERT_EQ(sheet->answers.size(), 2u);
  EXPECT_EQ(sheet->answers[0].answerTitle, "Q1");
  EXPECT_EQ(sheet->answers[0].answerType, 2);
  EXPECT_EQ(sheet->answers[0].answerKey, "QQ==");
  // The quotes in the tip are kept as written.
  EXPECT_EQ(sheet->answers[0].answerTip, "\"tip\"");
  // The written type has no leading digits, so answerType is 0 while answerTypeText keeps the
  // text.
  EXPECT_EQ(sheet->answers[1].answerType, 0);
  EXPECT_EQ(sheet->answers[1].answerTypeText, "填空题");
}

TEST(PackageReadersTest, LibraryFiles) {
  TempDir program;
  // write answers the full path of the file it created, and the readers take that path.
  const std::string packagePath = program.write("lib.xml", R"(<xml>
    <libId>7</libId><libName>Lib</libName>
    <book><bookId>3</bookId><bookName>B3</bookName>
      <list><item><itemId>i1</itemId><itemCnt>GrammarLib/7/3/i1.xml</itemCnt>
        <itemMp3>m/i1.mp3</itemMp3><itemTags>a@b</itemTags></item><item/></list></book>
    <book><bookId>4</bookId></book>
  </xml>)");
  const std::optional<LibraryPackage> package = ReadLibraryPackage(packagePath);
  ASSERT_TRUE(package.has_value());
  EXPECT_EQ(package->libId, 7);
  EXPECT_EQ(package->libName, "Lib");
  ASSERT_EQ(package->books.size(), 2u);
  EXPECT_EQ(package->books[0].bookId, 3);
  EXPECT_TRUE(package->books[0].hasList);
  ASSERT_EQ(package->books[0].items.size(), 2u);
  EXPECT_EQ(package->books[0].items[0].itemCnt, "GrammarLib/7/3/i1.xml");
  EXPECT_EQ(package->books[0].items[0].itemMp3, "m/i1.mp3");
  EXPECT_EQ(package->books[0].items[0].itemTags, "a@b");
  // An empty item element is still listed, with every text "".
  EXPECT_EQ(package->books[0].items[1].itemId, "");
  // The book without a list is still kept in books, flagged by hasList.
  EXPECT_FALSE(package->books[1].hasList);

  const std::string itemPath = program.write("unit_zip_dl/GrammarLib/7/3/i1.xml", R"(<xml>
    <content>Pick one:\r\nwhich?</content><answer>B</answer><analysis>because</analysis>
    <options><option><text>yes</text><value>A</value></option>
             <option><text>data:image/png;base64,AA</text><value>B</value></option></options>
  </xml>)");
  // UnitZipPath joins the program folder, "unit_zip_dl" and the relative itemCnt, giving the path
  // that was written.
  EXPECT_EQ(UnitZipPath(program.path(), "GrammarLib/7/3/i1.xml"), itemPath);
  const std::optional<LibraryItemXml> item = ReadLibraryItemXml(itemPath);
  ASSERT_TRUE(item.has_value());
  // The XML holds a backslash followed by letters, not a line break. The reader keeps these
  // characters as written and converts nothing.
  EXPECT_EQ(item->content, "Pick one:\\r\\nwhich?");
  EXPECT_EQ(item->answer, "B");
  EXPECT_EQ(item->analysis, "because");
  ASSERT_EQ(item->options.size(), 2u);
  // The option text is kept whole, with no splitting at the comma or the semicolon.
  EXPECT_EQ(item->options[1].text, "data:image/png;base64,AA");
  EXPECT_EQ(item->options[1].value, "B");

  // Both need the root "xml", unlike the list files.
  const std::string rootless = program.write("rootless.xml", "<lib><libId>7</libId></lib>");
  EXPECT_FALSE(ReadLibraryPackage(rootless));
  EXPECT_FALSE(ReadLibraryItemXml(rootless));
  // file names a path in the temporary folder without creating a file there.
  EXPECT_FALSE(ReadLibraryPackage(program.file("missing.xml")));
  EXPECT_FALSE(ReadLibraryItemXml(""));
}

}  // namespace
}  // namespace core
