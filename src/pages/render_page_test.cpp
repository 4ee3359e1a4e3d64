/*
 * Checks the page factory and the RenderPage entry. kFactoryCases pairs each of the 141 template
 * names with the exact class CreatePageModel must make for it. The tests then check four things:
 * training and contest pages render with nobody logged in, alias names share a class, only an
 * existing file under an exact table name renders, and broken or too deeply nested templates give
 * the empty text. The last test checks the probe templates that the other tests compare against.
 */
#include "pages/render_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "pages/contest/contest_pages.h"
#include "pages/contest/contest_training_pages.h"
#include "pages/contest/dubbing_pages.h"
#include "pages/contest/grammar_library_pages.h"
#include "pages/contest/lexicon_library_pages.h"
#include "pages/contest/listening_library_pages.h"
#include "pages/create_page_model.h"
#include "pages/custom_homework_pages.h"
#include "pages/exams/oral_test_list_pages.h"
#include "pages/exams/oral_test_popup_pages.h"
#include "pages/exams/practice_paper_pages.h"
#include "pages/exams/practice_paper_popup_pages.h"
#include "pages/exams/scheduled_test_list_pages.h"
#include "pages/exams/scheduled_test_paper_pages.h"
#include "pages/exams/scheduled_test_popup_pages.h"
#include "pages/exams/scheduled_test_result_pages.h"
#include "pages/exams/scheduled_test_testing_pages.h"
#include "pages/exams/simulation_pages.h"
#include "pages/home_pages.h"
#include "pages/homework_detail_pages.h"
#include "pages/homework_grid_pages.h"
#include "pages/homework_loop_pages.h"
#include "pages/load_error_pages.h"
#include "pages/message_centre_pages.h"
#include "pages/result_overview_pages.h"
#include "pages/tmpl/template.h"
#include "pages/training/book_chooser_pages.h"
#include "pages/training/dictation_pages.h"
#include "pages/training/listen_and_say_pages.h"
#include "pages/training/material_chooser_pages.h"
#include "pages/training/phonetic_pages.h"
#include "pages/training/phonics_pages.h"
#include "pages/training/playlist_pages.h"
#include "pages/training/reading_pages.h"
#include "pages/training/topic_pages.h"
#include "pages/training/training_main_pages.h"
#include "pages/training/word_exercise_pages.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

// Adds nothing to the page fixture: render, writeTemplate, writeProbe and templatePath come from
// it.
class RenderPageTest : public testsupport::PageFixture {};

// Every template file name of the web application and the page class that renders it.
struct FactoryCase {
  // The file name without a folder; writeTemplate places it and returns the full path.
  const char* name;
  // The dynamic type the page must have exactly. A subclass would not match, since the test
  // compares type_index values.
  std::type_index type;
};

// Several names map to one class. For example, recite.tpl, pop_recite.tpl, dictation.tpl and
// pop_dictation.tpl all map to DictationPage, and pop_selectbookExt.tpl and
// pop_selectbookPhonics.tpl map to PopSelectBookPage. A new name must be counted in both asserts
// of the first test.
const FactoryCase kFactoryCases[] = {
    {"main_afterlogin.tpl", typeid(MainAfterLoginPage)},
    {"main_center.tpl", typeid(MainCenterPage)},
    {"partA_list.tpl", typeid(PartAListPage)},
    {"partB_list.tpl", typeid(PartBListPage)},
    {"partC_list.tpl", typeid(PartCListPage)},
    {"simulation_list.tpl", typeid(SimulationListPage)},
    {"right_result.tpl", typeid(RightResultPage)},
    {"main_trainingSpecial.tpl", typeid(MainTrainingSpecialPage)},
    {"main_trainingUnit.tpl", typeid(MainTrainingUnitPage)},
    {"main_training.tpl", typeid(MainTrainingPage)},
    {"main_training_ifm.tpl", typeid(MainTrainingIfmPage)},
    {"main_trainingExt_ifm.tpl", typeid(MainTrainingExtIfmPage)},
    {"todohomework_list.tpl", typeid(TodoHomeworkListPage)},
    {"todayhomework_list.tpl", typeid(TodayHomeworkListPage)},
    {"homework_detail.tpl", typeid(HomeworkDetailPage)},
    {"historyhomework_list.tpl", typeid(HistoryHomeworkListPage)},
    {"overduehomework_list.tpl", typeid(OverdueHomeworkListPage)},
    {"overduehomework_rework.tpl", typeid(OverdueHomeworkReworkPage)},
    {"homework_detail_buz.tpl", typeid(HomeworkDetailBuzPage)},
    {"pop_selectbook.tpl", typeid(PopSelectBookPage)},
    {"pop_selectbook_ifm.tpl", typeid(PopSelectBookIfmPage)},
    {"pop_selectbookExt.tpl", typeid(PopSelectBookPage)},
    {"pop_selectbookExt_ifm.tpl", typeid(PopSelectBookExtIfmPage)},
    {"listenandsay.tpl", typeid(ListenAndSayPage)},
    {"pop_listenandsay.tpl", typeid(ListenAndSayPage)},
    {"listenandsay_ifm.tpl", typeid(ListenAndSayIfmPage)},
    {"pop_listenandsay_ifm.tpl", typeid(ListenAndSayIfmPage)},
    {"listenandsay_level2.tpl", typeid(ListenAndSayLevel2Page)},
    {"pop_listenandsay_level2.tpl", typeid(ListenAndSayLevel2Page)},
    {"listenandsay_level2_ifm.tpl", typeid(ListenAndSayLevel2IfmPage)},
    {"pop_listenandsay_level2_ifm.tpl", typeid(ListenAndSayLevel2IfmPage)},
    {"dictation.tpl", typeid(DictationPage)},
    {"pop_dictation.tpl", typeid(DictationPage)},
    {"dictation_ifm.tpl", typeid(DictationIfmPage)},
    {"pop_dictation_ifm.tpl", typeid(DictationIfmPage)},
    {"dictation_level2.tpl", typeid(DictationLevel2Page)},
    {"pop_dictation_level2.tpl", typeid(DictationLevel2Page)},
    {"reading.tpl", typeid(ReadingPage)},
    {"pop_reading.tpl", typeid(ReadingPage)},
    {"reading_ifm.tpl", typeid(ReadingIfmPage)},
    {"pop_reading_ifm.tpl", typeid(ReadingIfmPage)},
    {"reading_level2.tpl", typeid(ReadingLevel2Page)},
    {"pop_reading_level2.tpl", typeid(ReadingLevel2Page)},
    {"reading_level2_ifm.tpl", typeid(ReadingLevel2IfmPage)},
    {"pop_reading_level2_ifm.tpl", typeid(ReadingLevel2IfmPage)},
    {"recite.tpl", typeid(DictationPage)},
    {"pop_recite.tpl", typeid(DictationPage)},
    {"recite_ifm.tpl", typeid(ReciteIfmPage)},
    {"pop_recite_ifm.tpl", typeid(ReciteIfmPage)},
    {"pop_customjob.tpl", typeid(PopCustomJobPage)},
    {"pop_customjob_ifm.tpl", typeid(PopCustomJobIfmPage)},
    {"right_partA.tpl", typeid(RightPartAPage)},
    {"right_partB.tpl", typeid(RightPartBPage)},
    {"right_partC.tpl", typeid(RightPartCPage)},
    {"right_simulation.tpl", typeid(RightSimulationPage)},
    {"main_topic.tpl", typeid(MainTopicPage)},
    {"main_topic_ifm.tpl", typeid(MainTopicIfmPage)},
    {"main_phonetic.tpl", typeid(MainPhoneticPage)},
    {"main_phonetic_ifm.tpl", typeid(MainPhoneticIfmPage)},
    {"pop_phonetic.tpl", typeid(PopPhoneticPage)},
    {"pop_phonetic_ifm.tpl", typeid(PopPhoneticIfmPage)},
    {"pop_phonetic_level2.tpl", typeid(PopPhoneticLevel2Page)},
    {"pop_phonetic_level2_ifm.tpl", typeid(PopPhoneticLevel2IfmPage)},
    {"right_playlist.tpl", typeid(RightPlaylistPage)},
    {"pop_playlist.tpl", typeid(PopPlaylistPage)},
    {"right_selectmaterial.tpl", typeid(RightSelectMaterialPage)},
    {"right_selectmaterialExt.tpl", typeid(RightSelectMaterialExtPage)},
    {"right_selectmaterialExercise.tpl", typeid(RightSelectMaterialExercisePage)},
    {"dub_list.tpl", typeid(DubListPage)},
    {"pop_dubbing.tpl", typeid(PopDubbingPage)},
    {"dub_detail.tpl", typeid(PopDubbingPage)},
    {"pop_dubbing_ifm.tpl", typeid(PopDubbingIfmPage)},
    {"dub_detail_ifm.tpl", typeid(PopDubbingIfmPage)},
    {"my_dubshare_list.tpl", typeid(MyDubShareListPage)},
    {"dubshare_list.tpl", typeid(DubShareListPage)},
    {"pop_dubbing_watch.tpl", typeid(PopDubbingWatchPage)},
    {"dubshare_play.tpl", typeid(PopDubbingWatchPage)},
    {"right_selectmaterialPhonics.tpl", typeid(RightSelectMaterialPhonicsPage)},
    {"pop_selectbookPhonics.tpl", typeid(PopSelectBookPage)},
    {"pop_selectbookPhonics_ifm.tpl", typeid(PopSelectBookPhonicsIfmPage)},
    {"main_phonics.tpl", typeid(MainPhonicsPage)},
    {"main_phonics_ifm.tpl", typeid(MainPhonicsIfmPage)},
    {"pop_phonics_video.tpl", typeid(PhonicsVideoPage)},
    {"phonics_video.tpl", typeid(PhonicsVideoPage)},
    {"pop_phonics_card.tpl", typeid(PhonicsCardPage)},
    {"phonics_card.tpl", typeid(PhonicsCardPage)},
    {"pop_phonics_card_ifm.tpl", typeid(PhonicsCardIfmPage)},
    {"phonics_card_ifm.tpl", typeid(PhonicsCardIfmPage)},
    {"pop_phonics_game.tpl", typeid(PhonicsGamePage)},
    {"phonics_game.tpl", typeid(PhonicsGamePage)},
    {"pop_phonics_game_ifm.tpl", typeid(PhonicsGameIfmPage)},
    {"phonics_game_ifm.tpl", typeid(PhonicsGameIfmPage)},
    {"pop_phonics_sentence.tpl", typeid(PhonicsSentencePage)},
    {"phonics_sentence.tpl", typeid(PhonicsSentencePage)},
    {"pop_phonics_sentence_ifm.tpl", typeid(PhonicsSentenceIfmPage)},
    {"phonics_sentence_ifm.tpl", typeid(PhonicsSentenceIfmPage)},
    {"oraltest_list.tpl", typeid(OralTestListPage)},
    {"pop_oraltest.tpl", typeid(PopOralTestPage)},
    {"pop_oraltest_level2.tpl", typeid(PopOralTestLevel2Page)},
    {"right_spcstest.tpl", typeid(RightSpcsTestPage)},
    {"right_spcstestdetail.tpl", typeid(RightSpcsTestDetailPage)},
    {"pop_spcstest_answer.tpl", typeid(PopSpcsTestAnswerPage)},
    {"pop_spcstest_report.tpl", typeid(PopSpcsTestReportPage)},
    {"pop_spcstest_level2.tpl", typeid(PopSpcsTestLevel2Page)},
    {"right_qytklist.tpl", typeid(RightQytkListPage)},
    {"right_qytklistdetail.tpl", typeid(RightQytkListDetailPage)},
    {"right_qytkhistory.tpl", typeid(RightQytkHistoryPage)},
    {"right_qytkhistorydetail.tpl", typeid(RightQytkHistoryDetailPage)},
    {"right_qytktesting.tpl", typeid(RightQytkTestingPage)},
    {"pop_qytk_level2.tpl", typeid(PopQytkLevel2Page)},
    {"pop_qytk_testing.tpl", typeid(PopQytkTestingPage)},
    {"pop_qytk_answer.tpl", typeid(PopQytkAnswerPage)},
    {"pop_qytk_report.tpl", typeid(PopQytkReportPage)},
    {"listenlib_list.tpl", typeid(ListenLibListPage)},
    {"listenlib_list_ifm.tpl", typeid(ListenLibListIfmPage)},
    {"pop_listentest.tpl", typeid(PopListenTestPage)},
    {"wordexlist.tpl", typeid(WordExListPage)},
    {"lexionlib_list.tpl", typeid(LexionLibListPage)},
    {"lexionlib_list_ifm.tpl", typeid(LexionLibListIfmPage)},
    {"pop_lexiontest.tpl", typeid(PopLexionTestPage)},
    {"grammarlib_list.tpl", typeid(GrammarLibListPage)},
    {"grammarlib_list_ifm.tpl", typeid(GrammarLibListIfmPage)},
    {"pop_grammartest.tpl", typeid(PopGrammarTestPage)},
    {"content_contestlist.tpl", typeid(ContentContestListPage)},
    {"content_contestdetail.tpl", typeid(ContentContestDetailPage)},
    {"content_contestlist_history.tpl", typeid(ContentContestListHistoryPage)},
    {"content_contestdetail_history.tpl", typeid(ContentContestDetailHistoryPage)},
    {"main_trainingVelk.tpl", typeid(MainTrainingVelkPage)},
    {"main_trainingVelk_ifm.tpl", typeid(MainTrainingVelkIfmPage)},
    {"pop_velkreading.tpl", typeid(VelkReadingPage)},
    {"velkreading.tpl", typeid(VelkReadingPage)},
    {"pop_velkreading_ifm.tpl", typeid(VelkReadingIfmPage)},
    {"velkreading_ifm.tpl", typeid(VelkReadingIfmPage)},
    {"pop_velkreading_level2.tpl", typeid(VelkReadingLevel2Page)},
    {"velkreading_level2.tpl", typeid(VelkReadingLevel2Page)},
    {"pop_velkreading_level2_ifm.tpl", typeid(VelkReadingLevel2IfmPage)},
    {"velkreading_level2_ifm.tpl", typeid(VelkReadingLevel2IfmPage)},
    {"main_msgcentre.tpl", typeid(MainMsgCentrePage)},
    {"load_error.tpl", typeid(LoadErrorPage)},
    {"load_error_sso.tpl", typeid(LoadErrorPage)},
    {"upload_info.tpl", typeid(UploadInfoPage)},
};

TEST_F(RenderPageTest, EachTemplateNameCreatesItsPageClass) {
  // The table size is pinned, so adding or removing a name means changing this count, and for a
  // new class the one below as well.
  ASSERT_EQ(std::size(kFactoryCases), 141u);
  std::set<std::type_index> classes;
  for (const FactoryCase& c : kFactoryCases) {
    SCOPED_TRACE(c.name);
    // Every template holds just "page": this test only creates pages and never renders them.
    const std::string path = writeTemplate(c.name, "page");
    // CreatePageModel takes the full path and chooses the class by its file name.
    std::unique_ptr<PageModel> page = CreatePageModel(path);
    ASSERT_NE(page, nullptr);
    // typeid on the dereferenced pointer gives the dynamic class, since PageModel is polymorphic
    // through its virtual render.
    EXPECT_EQ(std::type_index(typeid(*page)), c.type);
    // The page must keep the full path it was created from, not only the file name.
    EXPECT_EQ(page->templatePath(), path);
    classes.insert(c.type);
  }  // each page is destroyed through PageModel*
  // 141 names map onto 110 classes, so 31 names share a class with an earlier name.
  EXPECT_EQ(classes.size(), 110u);
}

// The template names of the textbook training and contest pages, each served by the page class
// the factory table gives it, which renders it even when nobody is logged in.
TEST_F(RenderPageTest, TrainingAndContestNamesAreServedByTheirOwnPages) {
  // These 100 names must all appear in kFactoryCases. Each is written as a probe printing
  // USER_NAME and rendered with no user database open.
  const char* const names[] = {
      "main_trainingSpecial.tpl",
      "main_trainingUnit.tpl",
      "main_training.tpl",
      "main_training_ifm.tpl",
      "main_trainingExt_ifm.tpl",
      "pop_selectbook.tpl",
      "pop_selectbook_ifm.tpl",
      "pop_selectbookExt.tpl",
      "pop_selectbookExt_ifm.tpl",
      "listenandsay.tpl",
      "pop_listenandsay.tpl",
      "listenandsay_ifm.tpl",
      "pop_listenandsay_ifm.tpl",
      "listenandsay_level2.tpl",
      "pop_listenandsay_level2.tpl",
      "listenandsay_level2_ifm.tpl",
      "pop_listenandsay_level2_ifm.tpl",
      "dictation.tpl",
      "pop_dictation.tpl",
      "dictation_ifm.tpl",
      "pop_dictation_ifm.tpl",
      "dictation_level2.tpl",
      "pop_dictation_level2.tpl",
      "reading.tpl",
      "pop_reading.tpl",
      "reading_ifm.tpl",
      "pop_reading_ifm.tpl",
      "reading_level2.tpl",
      "pop_reading_level2.tpl",
      "reading_level2_ifm.tpl",
      "pop_reading_level2_ifm.tpl",
      "recite.tpl",
      "pop_recite.tpl",
      "recite_ifm.tpl",
      "pop_recite_ifm.tpl",
      "main_topic.tpl",
      "main_topic_ifm.tpl",
      "main_phonetic.tpl",
      "main_phonetic_ifm.tpl",
      "pop_phonetic.tpl",
      "pop_phonetic_ifm.tpl",
      "pop_phonetic_level2.tpl",
      "pop_phonetic_level2_ifm.tpl",
      "right_playlist.tpl",
      "pop_playlist.tpl",
      "right_selectmaterial.tpl",
      "right_selectmaterialExt.tpl",
      "right_selectmaterialExercise.tpl",
      "dub_list.tpl",
      "pop_dubbing.tpl",
      "dub_detail.tpl",
      "pop_dubbing_ifm.tpl",
      "dub_detail_ifm.tpl",
      "my_dubshare_list.tpl",
      "dubshare_list.tpl",
      "pop_dubbing_watch.tpl",
      "dubshare_play.tpl",
      "right_selectmaterialPhonics.tpl",
      "pop_selectbookPhonics.tpl",
      "pop_selectbookPhonics_ifm.tpl",
      "main_phonics.tpl",
      "main_phonics_ifm.tpl",
      "pop_phonics_video.tpl",
      "phonics_video.tpl",
      "pop_phonics_card.tpl",
      "phonics_card.tpl",
      "pop_phonics_card_ifm.tpl",
      "phonics_card_ifm.tpl",
      "pop_phonics_game.tpl",
      "phonics_game.tpl",
      "pop_phonics_game_ifm.tpl",
      "phonics_game_ifm.tpl",
      "pop_phonics_sentence.tpl",
      "phonics_sentence.tpl",
      "pop_phonics_sentence_ifm.tpl",
      "phonics_sentence_ifm.tpl",
      "listenlib_list.tpl",
      "listenlib_list_ifm.tpl",
      "pop_listentest.tpl",
      "wordexlist.tpl",
      "lexionlib_list.tpl",
      "lexionlib_list_ifm.tpl",
      "pop_lexiontest.tpl",
      "grammarlib_list.tpl",
      "grammarlib_list_ifm.tpl",
      "pop_grammartest.tpl",
      "content_contestlist.tpl",
      "content_contestdetail.tpl",
      "content_contestlist_history.tpl",
      "content_contestdetail_history.tpl",
      "main_trainingVelk.tpl",
      "main_trainingVelk_ifm.tpl",
      "pop_velkreading.tpl",
      "velkreading.tpl",
      "pop_velkreading_ifm.tpl",
      "velkreading_ifm.tpl",
      "pop_velkreading_level2.tpl",
      "velkreading_level2.tpl",
      "pop_velkreading_level2_ifm.tpl",
      "velkreading_level2_ifm.tpl",
  };
  ASSERT_EQ(std::size(names), 100u);
  std::set<std::type_index> classes;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = writeProbe(name, {"USER_NAME"});
    std::unique_ptr<PageModel> page = CreatePageModel(path);
    ASSERT_NE(page, nullptr);
    // Looks the name up by its exact text, so the class is checked against the table rather than
    // against a second list.
    const auto known =
        std::find_if(std::begin(kFactoryCases), std::end(kFactoryCases),
                     [&](const FactoryCase& c) { return std::strcmp(c.name, name) == 0; });
    ASSERT_NE(known, std::end(kFactoryCases));
    EXPECT_EQ(std::type_index(typeid(*page)), known->type);
    // No user is logged in: every page answers its failure value or its defaults.
    EXPECT_NO_THROW(page->render(""));
    classes.insert(std::type_index(typeid(*page)));
  }
  // The 100 names use 70 classes, so 30 of these names share a class with another name in this
  // list.
  EXPECT_EQ(classes.size(), 70u);
  // The reading frame's clause formatter reads this template itself; it is no page.
  EXPECT_EQ(CreatePageModel(writeTemplate("pop_reading_ifm_inner.fmt", "clause")), nullptr);
}

// dynamic_cast accepts the class or any subclass, so this checks only that the alias names are
// handled as that class.
TEST_F(RenderPageTest, PagesWithSeveralNamesAreOneClass) {
  for (const char* name : {"recite.tpl", "dictation.tpl"}) {
    std::unique_ptr<PageModel> page = CreatePageModel(writeTemplate(name, "page"));
    EXPECT_NE(dynamic_cast<DictationPage*>(page.get()), nullptr) << name;
  }
  for (const char* name : {"pop_selectbookExt.tpl", "pop_selectbookPhonics.tpl"}) {
    std::unique_ptr<PageModel> page = CreatePageModel(writeTemplate(name, "page"));
    EXPECT_NE(dynamic_cast<PopSelectBookPage*>(page.get()), nullptr) << name;
  }
}

// Matching is exact and depends on the file: a page is made only when the name is a table entry
// letter for letter and a file, not a folder, exists at the path.
TEST_F(RenderPageTest, RendersOnlyExistingTemplatesWhoseExactNameIsInTheTable) {
  writeProbe("main_center.tpl", {"USER_NAME"});
  writeProbe("main_msgcentre.tpl", {}, {}, testsupport::ProbeEncoding::kUtf8);
  writeTemplate("Main_Center.tpl", "found by a case-blind file system only");
  writeTemplate("home.tpl", "not a page");
  writeTemplate("main_center.tpl.bak", "not a page");
  // A folder under a table name must not count as its template.
  std::filesystem::create_directories(templatePath("upload_info.tpl"));

  // Neither page sets what its probe prints here: the probes print their headings alone.
  EXPECT_EQ(render("main_center.tpl", "unitId=1"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi));
  // The heading follows the probe's encoding: UTF-8 here, ANSI above.
  EXPECT_EQ(render("main_msgcentre.tpl"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kUtf8));

  const struct {
    const char* label;
    const char* name;
  } empty[] = {
      {"name in another case", "Main_Center.tpl"},
      {"name outside the table", "home.tpl"},
      {"table name with a suffix", "main_center.tpl.bak"},
      {"table name without a file", "right_result.tpl"},
      {"table name of a folder", "upload_info.tpl"},
  };
  for (const auto& c : empty) {
    SCOPED_TRACE(c.label);
    // RenderPage answers the empty text for each of these, just as for a page that fails.
    EXPECT_EQ(render(c.name), "");
  }
  // CreatePageModel itself refuses the missing file, before any rendering.
  EXPECT_EQ(CreatePageModel(templatePath("right_result.tpl")), nullptr);
  // An empty path gives the empty text without throwing.
  EXPECT_EQ(pages::RenderPage("", ""), "");
}

TEST_F(RenderPageTest, ATemplateThatFailsRendersTheEmptyText) {
  // The unclosed TMPL_IF and the include of a file that does not exist both make their templates
  // fail.
  writeTemplate("main_afterlogin.tpl", "<html><TMPL_IF x>never closed\n");
  writeTemplate("upload_info.tpl", "<html>\n<TMPL_INCLUDE missing.tpl>\n</html>\n");
  // A variable the page never sets renders as nothing, so this template gives "<html></html>" once
  // the earlier failures are past.
  writeTemplate("load_error.tpl", "<html><TMPL_VAR x></html>");
  EXPECT_EQ(render("main_afterlogin.tpl"), "");
  EXPECT_EQ(render("upload_info.tpl"), "");
  // Failures leave nothing behind: the next page renders.
  EXPECT_EQ(render("load_error.tpl"), "<html></html>");
}

// The engine refuses blocks nested past its bound: such a page fails like any broken template
// instead of running the rendering thread out of stack.
TEST_F(RenderPageTest, APageNestedTooDeeplyRendersTheEmptyText) {
  // Loops over the error code (set, so run once) and conditions on an unset name, in turn.
  const auto nested = [](int depth) {
    // Builds depth opening tags, with TMPL_LOOP on even levels and TMPL_UNLESS on odd ones, then
    // "in", then the closing tags in reverse. Depth 2 gives "<TMPL_LOOP ERROR_CODE><TMPL_UNLESS
    // x>in</TMPL_UNLESS></TMPL_LOOP>".
    std::string text;
    for (int i = 0; i < depth; ++i)
      text += i % 2 == 0 ? "<TMPL_LOOP ERROR_CODE>" : "<TMPL_UNLESS x>";
    text += "in";
    for (int i = depth - 1; i >= 0; --i) text += i % 2 == 0 ? "</TMPL_LOOP>" : "</TMPL_UNLESS>";
    return text;
  };
  // 200 levels render to "in" followed by 100 newlines; one level more, or 30000 levels, gives the
  // empty text.
  const struct {
    int depth;
    std::string expected;
  } cases[] = {{200, "in" + std::string(100, '\n')}, {201, ""}, {30000, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    // load_error.tpl is used because LoadErrorPage always assigns ERROR_CODE, even an empty text,
    // and the loops need it set in order to run.
    writeTemplate("load_error.tpl", nested(c.depth));
    EXPECT_EQ(render("load_error.tpl"), c.expected);
  }
}

// Probe templates print each set name as NAME=[value] and leave unset ones out, so the expected
// texts of the other tests can tell an empty value from a missing one.
TEST_F(RenderPageTest, ProbesTellSetButEmptyFromUnset) {
  const std::string path =
      writeProbe("probe.tpl", {"SET", "EMPTY", "UNSET"}, {{"ROWS", {"A", "B"}}, {"NONE", {"A"}}});
  // Renders through tmpl::Template directly, with no page class.
  tmpl::Template page(path);
  page.param("SET") = "x";
  page.param("EMPTY") = "";
  tmpl::Row first;
  first["A"] = 1;
  first["B"] = "";
  tmpl::Row second;
  second["B"] = "b";
  // Rows print as ROWS{...} blocks, one per row, listing only the names that row sets: the second
  // row has no A, and NONE, never set, prints nothing.
  page.param("ROWS") = tmpl::Rows{first, second};
  EXPECT_EQ(page.output(), testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                               "SET=[x]\nEMPTY=[]\nROWS{A=[1]\nB=[]\n}\nROWS{B=[b]\n}\n");
}

}  // namespace
}  // namespace pages
