/*
 * Checks that CreateProcessMessageDelegates fills the set with 33 handlers of 33 distinct classes,
 * and that each message name reaches the one handler its group names. kGroups lists each group
 * with its handler's type and its match mode. The fixture offers a bare message to every member of
 * the set and collects the dynamic types of the members that take it. A name is taken when
 * OnProcessMessageReceived returns true.
 */
#include "shell/process_message_delegates.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "handlers/activity_list_handler.h"
#include "handlers/check_grammar_lib_handler.h"
#include "handlers/check_lexicon_lib_handler.h"
#include "handlers/check_listen_lib_handler.h"
#include "handlers/check_version_handler.h"
#include "handlers/get_integration_value_handler.h"
#include "handlers/get_menu_handler.h"
#include "handlers/get_version_handler.h"
#include "handlers/has_upload_jobs_handler.h"
#include "handlers/ifc_download_handler.h"
#include "handlers/net_online_handler.h"
#include "handlers/notice_list_handler.h"
#include "handlers/sync_book_exercise_list_handler.h"
#include "handlers/sync_book_list_handler.h"
#include "handlers/sync_book_list_teacher_handler.h"
#include "handlers/sync_evaluation_handler.h"
#include "handlers/sync_film_track_list_handler.h"
#include "handlers/sync_part_list_handler.h"
#include "handlers/sync_result_list_handler.h"
#include "handlers/sync_task_list_handler.h"
#include "handlers/sync_test_history_list_handler.h"
#include "handlers/sync_test_list_handler.h"
#include "handlers/uzf_download_handler.h"
#include "handlers/wav_upload_handler.h"
#include "platform/code_page.h"
#include "shell/show_sys_btn_handler.h"
#include "shell/zoom_level_handler.h"
#include "speech/gorvane_handler.h"
#include "speech/load_result_wav_list_handler.h"
#include "speech/mixed_mp3_to_mp4_handler.h"
#include "speech/net_login_handler.h"
#include "speech/speech_eval_handler.h"
#include "speech/task_wav_save_handler.h"

namespace shell {
namespace {

// How a group recognises the names of its requests.
enum class Match {
  kExactOrHash,  // the name, or the name followed by "#" and anything
  kExact,        // the name only
  kPlainPrefix,  // every name that begins with it
};

// One row per message group: its base name, the type of the handler expected to take it, and how
// names around it are matched.
struct GroupCase {
  const char* group;
  std::type_index handler;
  Match match;
};

template <typename Handler>
std::type_index Type() {
  return std::type_index(typeid(Handler));
}

// Every message group of the program and the one handler that takes it.
const GroupCase kGroups[] = {
    {"JsExt.SaveAudio", Type<speech::SpeechEvalHandler>(), Match::kExactOrHash},
    {"JsExt.SpeechEval", Type<speech::SpeechEvalHandler>(), Match::kExactOrHash},
    {"JsExt.SpeechEvalPlus", Type<speech::SpeechEvalHandler>(), Match::kExactOrHash},
    {"JsExt.SpeechEvalPlusActivity", Type<speech::SpeechEvalHandler>(), Match::kExactOrHash},
    {"JsExt.SpeechEvalPartAbc", Type<speech::SpeechEvalHandler>(), Match::kExactOrHash},
    {"JsExt.SpeechEvalListenTest", Type<speech::SpeechEvalHandler>(), Match::kExactOrHash},
    {"JsExt.SpeechEvalCustom", Type<speech::SpeechEvalHandler>(), Match::kExactOrHash},
    {"JsExt.NetOnline", Type<handlers::NetOnlineHandler>(), Match::kExactOrHash},
    {"JsExt.GetVersion", Type<handlers::GetVersionHandler>(), Match::kExactOrHash},
    {"JsExt.CheckVersion", Type<handlers::CheckVersionHandler>(), Match::kExactOrHash},
    {"JsExt.GetIntegrationValue", Type<handlers::GetIntegrationValueHandler>(),
     Match::kExactOrHash},
    {"JsExt.GetSpecialTrainList", Type<handlers::GetIntegrationValueHandler>(),
     Match::kPlainPrefix},
    {"JsExt.NoticeList", Type<handlers::NoticeListHandler>(), Match::kExactOrHash},
    {"JsExt.ReadNotice", Type<handlers::NoticeListHandler>(), Match::kExactOrHash},
    {"JsExt.UzfDownload", Type<handlers::UzfDownloadHandler>(), Match::kExact},
    {"JsExt.WavUpload", Type<handlers::WavUploadHandler>(), Match::kExactOrHash},
    {"JsExt.TaskWavSave", Type<speech::TaskWavSaveHandler>(), Match::kExactOrHash},
    {"JsExt.IfcDownload", Type<handlers::IfcDownloadHandler>(), Match::kExact},
    {"JsExt.NetLogin", Type<speech::NetLoginHandler>(), Match::kExactOrHash},
    {"JsExt.SyncBookList", Type<handlers::SyncBookListHandler>(), Match::kExactOrHash},
    {"JsExt.NetLoginTeacher", Type<speech::NetLoginTeacherHandler>(), Match::kExactOrHash},
    {"JsExt.SyncBookListTeacher", Type<handlers::SyncBookListTeacherHandler>(),
     Match::kExactOrHash},
    {"JsExt.SyncBookExerciseList", Type<handlers::SyncBookExerciseListHandler>(),
     Match::kExactOrHash},
    {"JsExt.SyncPartList", Type<handlers::SyncPartListHandler>(), Match::kExactOrHash},
    {"JsExt.SyncEvaluation", Type<handlers::SyncEvaluationHandler>(), Match::kExactOrHash},
    {"JsExt.SyncFilmTrackList", Type<handlers::SyncFilmTrackListHandler>(), Match::kExactOrHash},
    {"JsExt.SyncTestList", Type<handlers::SyncTestListHandler>(), Match::kExactOrHash},
    {"JsExt.SyncTestHistoryList", Type<handlers::SyncTestHistoryListHandler>(),
     Match::kExactOrHash},
    {"JsExt.SyncTaskList", Type<handlers::SyncTaskListHandler>(), Match::kExactOrHash},
    {"JsExt.SyncResultList", Type<handlers::SyncResultListHandler>(), Match::kExactOrHash},
    {"JsExt.Gorvane", Type<speech::GorvaneHandler>(), Match::kExactOrHash},
    {"JsExt.LoadResultWavList", Type<speech::LoadResultWavListHandler>(), Match::kExactOrHash},
    {"JsExt.HasUploadJobs", Type<handlers::HasUploadJobsHandler>(), Match::kExactOrHash},
    {"JsExt.HasUploadJobsJson", Type<handlers::HasUploadJobsHandler>(), Match::kExactOrHash},
    {"JsExt.MixedMp3ToMp4", Type<speech::MixedMp3ToMp4Handler>(), Match::kExactOrHash},
    {"JsExt.ShowSysBtn", Type<ShowSysBtnHandler>(), Match::kExactOrHash},
    {"JsExt.CheckListenLib", Type<handlers::CheckListenLibHandler>(), Match::kExactOrHash},
    {"JsExt.CheckLexiconLib", Type<handlers::CheckLexiconLibHandler>(), Match::kExactOrHash},
    {"JsExt.CheckGrammarLib", Type<handlers::CheckGrammarLibHandler>(), Match::kExactOrHash},
    {"JsExt.ActivityList", Type<handlers::ActivityListHandler>(), Match::kExactOrHash},
    {"JsExt.GetMenu", Type<handlers::GetMenuHandler>(), Match::kExactOrHash},
    {"JsExt.GetZoomLevel", Type<ZoomLevelHandler>(), Match::kPlainPrefix},
    {"JsExt.SetZoomLevel", Type<ZoomLevelHandler>(), Match::kPlainPrefix},
};

class DelegatesTest : public testing::Test {
 protected:
  DelegatesTest() { CreateProcessMessageDelegates(delegates_); }

  // The types of the handlers that take a message named name, offered as the client offers it
  // (no browser: nothing is answered).
  std::vector<std::type_index> takers(const std::string& name) {
    // Names are converted from UTF-8 to the wide form the process message carries.
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, name));
    std::vector<std::type_index> found;
    for (const CefRefPtr<handlers::ProcessMessageDelegate>& delegate : delegates_) {
      // A null browser and frame are passed, so no handler can answer; only the true or false
      // result is recorded.
      if (delegate->OnProcessMessageReceived(nullptr, nullptr, PID_RENDERER, message)) {
        // typeid of the dereferenced pointer gives the handler's dynamic class, not the delegate
        // base class.
        found.push_back(std::type_index(typeid(*delegate)));
      }
    }
    return found;
  }

  handlers::ProcessMessageDelegateSet delegates_;
};

TEST_F(DelegatesTest, ThirtyThreeHandlersOfThirtyThreeClasses) {
  std::set<std::type_index> classes;
  for (const CefRefPtr<handlers::ProcessMessageDelegate>& delegate : delegates_) {
    classes.insert(std::type_index(typeid(*delegate)));
  }
  // 33 members and 33 distinct classes together mean no class was registered twice.
  EXPECT_EQ(delegates_.size(), 33u);
  EXPECT_EQ(classes.size(), 33u);
}

// Each group's name, its "#" names and the names that run on after it go to exactly the
// handlers its match mode says, and to no other.
TEST_F(DelegatesTest, EveryNameIsTakenByItsOwnHandlerOnly) {
  for (const GroupCase& c : kGroups) {
    const std::string group = c.group;
    const std::vector<std::type_index> own{c.handler};
    const std::vector<std::type_index> none;
    SCOPED_TRACE(group);
    // Every group's bare name must be taken by exactly its own handler, with no second taker.
    EXPECT_EQ(takers(group), own);
    // Any text after "#" is accepted by kExactOrHash and kPlainPrefix groups. For a kExact group
    // such as "JsExt.UzfDownload", the name reaches no handler.
    EXPECT_EQ(takers(group + "#4f1c2a90-8d3e-4b6a-9c1f-2e7d5a3b6c80"),
              c.match == Match::kExact ? none : own);
    // A "#" with nothing after it is treated the same as one followed by text.
    EXPECT_EQ(takers(group + "#"), c.match == Match::kExact ? none : own);
    // Only prefix groups take a name that runs on: "JsExt.GetZoomLevelExtra" goes to the zoom
    // handler, while "JsExt.NetOnlineExtra" goes to none.
    EXPECT_EQ(takers(group + "Extra"), c.match == Match::kPlainPrefix ? own : none);
  }
}

TEST_F(DelegatesTest, NamesOfNoGroupAreTakenByNone) {
  // These cover a wrong case, a trailing space, a missing "JsExt." prefix, an empty name, and
  // "JsExt.ShowSysBtn2", which runs on after a non-prefix group. "JsExt.GetZoom" is shorter than
  // its prefix group and also goes to none.
  for (const char* name :
       {"ClientRenderer.FocusedNodeChanged", "JsExt.Unknown", "JsExt.", "", "jsext.SyncTaskList",
        "JsExt.SyncTaskList ", "SyncTaskList", "JsExt.ShowSysBtn2", "JsExt.GetZoom"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(takers(name).empty());
  }
}

}  // namespace
}  // namespace shell
