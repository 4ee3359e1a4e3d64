/*
 * Maps a template path to a new page object. CreatePageModel first requires something to exist at
 * the path and takes its file name. It then walks kPageTemplates from the top, compares that name
 * exactly with each entry's one or two names, and calls the first matching entry's Creator with
 * the full path. Each Creator is a Make<Page> instance, so the table is a constexpr array of plain
 * function pointers, built at compile time and only read afterwards. Adding a page takes its
 * header include and one entry. The entry's position matters only if one of its names also appears
 * in an earlier entry.
 */
#include "pages/create_page_model.h"

#include "core/files.h"
#include "core/text.h"
#include "pages/contest/contest_pages.h"
#include "pages/contest/contest_training_pages.h"
#include "pages/contest/dubbing_pages.h"
#include "pages/contest/grammar_library_pages.h"
#include "pages/contest/lexicon_library_pages.h"
#include "pages/contest/listening_library_pages.h"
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

namespace pages {
namespace {

using Creator = std::unique_ptr<PageModel> (*)(const std::string& templatePath);

// Turns a page class into a Creator. Each instantiation is an ordinary function whose address fits
// the Creator pointer type, which lets kPageTemplates stay constexpr. Page must derive from
// PageModel and be constructible from the template path; otherwise its table entry does not
// compile.
template <typename Page>
std::unique_ptr<PageModel> Make(const std::string& templatePath) {
  // The page is constructed with the full path that was tested for existence, not with the bare
  // file name matched against the table.
  return std::make_unique<Page>(templatePath);
}

// One test of the factory: the template file names a page class serves.
struct PageTemplates {
  // A name written as a single string in the table leaves this second slot value-initialised to
  // nullptr by aggregate initialisation, and CreatePageModel skips such a slot. A third name does
  // not fit, so it must go into another entry naming the same class, as pop_selectbookExt.tpl does
  // for PopSelectBookPage.
  const char* names[2];  // the second null when the class has one name here
  // Called only for the entry that matched, and only with the path given to CreatePageModel.
  Creator create;
};

// The tests in order; the first whose names hold the file name wins. A class may appear in
// several tests.
constexpr PageTemplates kPageTemplates[] = {
    {{"main_afterlogin.tpl"}, &Make<MainAfterLoginPage>},
    {{"main_center.tpl"}, &Make<MainCenterPage>},
    {{"partA_list.tpl"}, &Make<PartAListPage>},
    {{"partB_list.tpl"}, &Make<PartBListPage>},
    {{"partC_list.tpl"}, &Make<PartCListPage>},
    {{"simulation_list.tpl"}, &Make<SimulationListPage>},
    {{"right_result.tpl"}, &Make<RightResultPage>},
    {{"main_trainingSpecial.tpl"}, &Make<MainTrainingSpecialPage>},
    {{"main_trainingUnit.tpl"}, &Make<MainTrainingUnitPage>},
    {{"main_training.tpl"}, &Make<MainTrainingPage>},
    {{"main_training_ifm.tpl"}, &Make<MainTrainingIfmPage>},
    {{"main_trainingExt_ifm.tpl"}, &Make<MainTrainingExtIfmPage>},
    {{"todohomework_list.tpl"}, &Make<TodoHomeworkListPage>},
    {{"todayhomework_list.tpl"}, &Make<TodayHomeworkListPage>},
    {{"homework_detail.tpl"}, &Make<HomeworkDetailPage>},
    {{"historyhomework_list.tpl"}, &Make<HistoryHomeworkListPage>},
    {{"overduehomework_list.tpl"}, &Make<OverdueHomeworkListPage>},
    {{"overduehomework_rework.tpl"}, &Make<OverdueHomeworkReworkPage>},
    {{"homework_detail_buz.tpl"}, &Make<HomeworkDetailBuzPage>},
    {{"pop_selectbook.tpl"}, &Make<PopSelectBookPage>},
    {{"pop_selectbook_ifm.tpl"}, &Make<PopSelectBookIfmPage>},
    {{"pop_selectbookExt.tpl"}, &Make<PopSelectBookPage>},
    {{"pop_selectbookExt_ifm.tpl"}, &Make<PopSelectBookExtIfmPage>},
    {{"listenandsay.tpl", "pop_listenandsay.tpl"}, &Make<ListenAndSayPage>},
    {{"listenandsay_ifm.tpl", "pop_listenandsay_ifm.tpl"}, &Make<ListenAndSayIfmPage>},
    {{"listenandsay_level2.tpl", "pop_listenandsay_level2.tpl"}, &Make<ListenAndSayLevel2Page>},
    {{"listenandsay_level2_ifm.tpl", "pop_listenandsay_level2_ifm.tpl"},
     &Make<ListenAndSayLevel2IfmPage>},
    {{"dictation.tpl", "pop_dictation.tpl"}, &Make<DictationPage>},
    {{"dictation_ifm.tpl", "pop_dictation_ifm.tpl"}, &Make<DictationIfmPage>},
    {{"dictation_level2.tpl", "pop_dictation_level2.tpl"}, &Make<DictationLevel2Page>},
    {{"reading.tpl", "pop_reading.tpl"}, &Make<ReadingPage>},
    {{"reading_ifm.tpl", "pop_reading_ifm.tpl"}, &Make<ReadingIfmPage>},
    {{"reading_level2.tpl", "pop_reading_level2.tpl"}, &Make<ReadingLevel2Page>},
    {{"reading_level2_ifm.tpl", "pop_reading_level2_ifm.tpl"}, &Make<ReadingLevel2IfmPage>},
    {{"recite.tpl", "pop_recite.tpl"}, &Make<DictationPage>},
    {{"recite_ifm.tpl", "pop_recite_ifm.tpl"}, &Make<ReciteIfmPage>},
    {{"pop_customjob.tpl"}, &Make<PopCustomJobPage>},
    {{"pop_customjob_ifm.tpl"}, &Make<PopCustomJobIfmPage>},
    {{"right_partA.tpl"}, &Make<RightPartAPage>},
    {{"right_partB.tpl"}, &Make<RightPartBPage>},
    {{"right_partC.tpl"}, &Make<RightPartCPage>},
    {{"right_simulation.tpl"}, &Make<RightSimulationPage>},
    {{"main_topic.tpl"}, &Make<MainTopicPage>},
    {{"main_topic_ifm.tpl"}, &Make<MainTopicIfmPage>},
    {{"main_phonetic.tpl"}, &Make<MainPhoneticPage>},
    {{"main_phonetic_ifm.tpl"}, &Make<MainPhoneticIfmPage>},
    {{"pop_phonetic.tpl"}, &Make<PopPhoneticPage>},
    {{"pop_phonetic_ifm.tpl"}, &Make<PopPhoneticIfmPage>},
    {{"pop_phonetic_level2.tpl"}, &Make<PopPhoneticLevel2Page>},
    {{"pop_phonetic_level2_ifm.tpl"}, &Make<PopPhoneticLevel2IfmPage>},
    {{"right_playlist.tpl"}, &Make<RightPlaylistPage>},
    {{"pop_playlist.tpl"}, &Make<PopPlaylistPage>},
    {{"right_selectmaterial.tpl"}, &Make<RightSelectMaterialPage>},
    {{"right_selectmaterialExt.tpl"}, &Make<RightSelectMaterialExtPage>},
    {{"right_selectmaterialExercise.tpl"}, &Make<RightSelectMaterialExercisePage>},
    {{"dub_list.tpl"}, &Make<DubListPage>},
    {{"pop_dubbing.tpl", "dub_detail.tpl"}, &Make<PopDubbingPage>},
    {{"pop_dubbing_ifm.tpl", "dub_detail_ifm.tpl"}, &Make<PopDubbingIfmPage>},
    {{"my_dubshare_list.tpl"}, &Make<MyDubShareListPage>},
    {{"dubshare_list.tpl"}, &Make<DubShareListPage>},
    {{"pop_dubbing_watch.tpl", "dubshare_play.tpl"}, &Make<PopDubbingWatchPage>},
    {{"right_selectmaterialPhonics.tpl"}, &Make<RightSelectMaterialPhonicsPage>},
    {{"pop_selectbookPhonics.tpl"}, &Make<PopSelectBookPage>},
    {{"pop_selectbookPhonics_ifm.tpl"}, &Make<PopSelectBookPhonicsIfmPage>},
    {{"main_phonics.tpl"}, &Make<MainPhonicsPage>},
    {{"main_phonics_ifm.tpl"}, &Make<MainPhonicsIfmPage>},
    {{"pop_phonics_video.tpl", "phonics_video.tpl"}, &Make<PhonicsVideoPage>},
    {{"pop_phonics_card.tpl", "phonics_card.tpl"}, &Make<PhonicsCardPage>},
    {{"pop_phonics_card_ifm.tpl", "phonics_card_ifm.tpl"}, &Make<PhonicsCardIfmPage>},
    {{"pop_phonics_game.tpl", "phonics_game.tpl"}, &Make<PhonicsGamePage>},
    {{"pop_phonics_game_ifm.tpl", "phonics_game_ifm.tpl"}, &Make<PhonicsGameIfmPage>},
    {{"pop_phonics_sentence.tpl", "phonics_sentence.tpl"}, &Make<PhonicsSentencePage>},
    {{"pop_phonics_sentence_ifm.tpl", "phonics_sentence_ifm.tpl"}, &Make<PhonicsSentenceIfmPage>},
    {{"oraltest_list.tpl"}, &Make<OralTestListPage>},
    {{"pop_oraltest.tpl"}, &Make<PopOralTestPage>},
    {{"pop_oraltest_level2.tpl"}, &Make<PopOralTestLevel2Page>},
    {{"right_spcstest.tpl"}, &Make<RightSpcsTestPage>},
    {{"right_spcstestdetail.tpl"}, &Make<RightSpcsTestDetailPage>},
    {{"pop_spcstest_answer.tpl"}, &Make<PopSpcsTestAnswerPage>},
    {{"pop_spcstest_report.tpl"}, &Make<PopSpcsTestReportPage>},
    {{"pop_spcstest_level2.tpl"}, &Make<PopSpcsTestLevel2Page>},
    {{"right_qytklist.tpl"}, &Make<RightQytkListPage>},
    {{"right_qytklistdetail.tpl"}, &Make<RightQytkListDetailPage>},
    {{"right_qytkhistory.tpl"}, &Make<RightQytkHistoryPage>},
    {{"right_qytkhistorydetail.tpl"}, &Make<RightQytkHistoryDetailPage>},
    {{"right_qytktesting.tpl"}, &Make<RightQytkTestingPage>},
    {{"pop_qytk_level2.tpl"}, &Make<PopQytkLevel2Page>},
    {{"pop_qytk_testing.tpl"}, &Make<PopQytkTestingPage>},
    {{"pop_qytk_answer.tpl"}, &Make<PopQytkAnswerPage>},
    {{"pop_qytk_report.tpl"}, &Make<PopQytkReportPage>},
    {{"listenlib_list.tpl"}, &Make<ListenLibListPage>},
    {{"listenlib_list_ifm.tpl"}, &Make<ListenLibListIfmPage>},
    {{"pop_listentest.tpl"}, &Make<PopListenTestPage>},
    {{"wordexlist.tpl"}, &Make<WordExListPage>},
    {{"lexionlib_list.tpl"}, &Make<LexionLibListPage>},
    {{"lexionlib_list_ifm.tpl"}, &Make<LexionLibListIfmPage>},
    {{"pop_lexiontest.tpl"}, &Make<PopLexionTestPage>},
    {{"grammarlib_list.tpl"}, &Make<GrammarLibListPage>},
    {{"grammarlib_list_ifm.tpl"}, &Make<GrammarLibListIfmPage>},
    {{"pop_grammartest.tpl"}, &Make<PopGrammarTestPage>},
    {{"content_contestlist.tpl"}, &Make<ContentContestListPage>},
    {{"content_contestdetail.tpl"}, &Make<ContentContestDetailPage>},
    {{"content_contestlist_history.tpl"}, &Make<ContentContestListHistoryPage>},
    {{"content_contestdetail_history.tpl"}, &Make<ContentContestDetailHistoryPage>},
    {{"main_trainingVelk.tpl"}, &Make<MainTrainingVelkPage>},
    {{"main_trainingVelk_ifm.tpl"}, &Make<MainTrainingVelkIfmPage>},
    {{"pop_velkreading.tpl", "velkreading.tpl"}, &Make<VelkReadingPage>},
    {{"pop_velkreading_ifm.tpl", "velkreading_ifm.tpl"}, &Make<VelkReadingIfmPage>},
    {{"pop_velkreading_level2.tpl", "velkreading_level2.tpl"}, &Make<VelkReadingLevel2Page>},
    {{"pop_velkreading_level2_ifm.tpl", "velkreading_level2_ifm.tpl"},
     &Make<VelkReadingLevel2IfmPage>},
    {{"main_msgcentre.tpl"}, &Make<MainMsgCentrePage>},
    {{"load_error.tpl", "load_error_sso.tpl"}, &Make<LoadErrorPage>},
    {{"upload_info.tpl"}, &Make<UploadInfoPage>},
};

}  // namespace

// A linear search on every call, with no cache. For example, a file name of pop_recite.tpl fails
// every entry above the recite one, then matches that entry's second name and yields a
// DictationPage, the same class that dictation.tpl yields.
std::unique_ptr<PageModel> CreatePageModel(const std::string& templatePath) {
  // Checked before any name is compared, so a known template name whose file is absent still
  // yields nullptr. The caller cannot tell that case apart from an unknown name.
  if (!core::PathExists(templatePath)) return nullptr;
  // Matching uses only what core::FileNameOfPath returns for templatePath, never the rest of the
  // path.
  const std::string name = core::FileNameOfPath(templatePath);
  // Entries are tried in table order and the first hit returns at once, so an earlier entry
  // shadows any later entry that lists the same name.
  for (const PageTemplates& test : kPageTemplates) {
    // Both slots of every entry are visited. The null check keeps a one-name entry's empty slot
    // out of the comparison, since comparing a std::string with a null char pointer is undefined
    // behaviour.
    for (const char* candidate : test.names) {
      // std::string == const char* compares byte for byte, so case and every character must agree:
      // Pop_Recite.tpl or pop_recite.TPL finds no entry and ends with nullptr.
      if (candidate != nullptr && name == candidate) return test.create(templatePath);
    }
  }
  // Reached for an existing file whose name is in no entry, such as a template that has no page
  // class.
  return nullptr;
}

}  // namespace pages
