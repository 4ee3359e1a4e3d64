/*
 * Builds the set of browser-side message handlers by calling one Register function per handler
 * class. Handlers from the handlers, speech and shell namespaces are all registered here. The set
 * this fills is the one whose members the client offers each incoming process message to.
 * Registration order matters only for iteration, not for which handler takes a message.
 */
#include "shell/process_message_delegates.h"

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
#include "shell/show_sys_btn_handler.h"
#include "shell/zoom_level_handler.h"
#include "speech/gorvane_handler.h"
#include "speech/load_result_wav_list_handler.h"
#include "speech/mixed_mp3_to_mp4_handler.h"
#include "speech/net_login_handler.h"
#include "speech/speech_eval_handler.h"
#include "speech/task_wav_save_handler.h"

namespace shell {

// In this order; the set orders its members by identity, and no name is taken by two
// handlers, so the order never decides which handler takes a message.
void CreateProcessMessageDelegates(handlers::ProcessMessageDelegateSet& set) {
  // This one handler takes seven groups, from "JsExt.SaveAudio" to "JsExt.SpeechEvalCustom".
  speech::RegisterSpeechEvalHandler(set);
  handlers::RegisterNetOnlineHandler(set);
  handlers::RegisterGetVersionHandler(set);
  handlers::RegisterCheckVersionHandler(set);
  // Besides its own name, this handler takes every name that begins with
  // "JsExt.GetSpecialTrainList".
  handlers::RegisterGetIntegrationValueHandler(set);
  handlers::RegisterNoticeListHandler(set);
  // This handler and the Ifc download handler take only their exact names; a "#" suffix is not
  // accepted.
  handlers::RegisterUzfDownloadHandler(set);
  handlers::RegisterWavUploadHandler(set);
  speech::RegisterTaskWavSaveHandler(set);
  handlers::RegisterIfcDownloadHandler(set);
  speech::RegisterNetLoginHandler(set);
  handlers::RegisterSyncBookListHandler(set);
  // The teacher login and book-list handlers are separate classes from the student ones, and each
  // takes only its own names.
  speech::RegisterNetLoginTeacherHandler(set);
  handlers::RegisterSyncBookListTeacherHandler(set);
  handlers::RegisterSyncBookExerciseListHandler(set);
  handlers::RegisterSyncPartListHandler(set);
  handlers::RegisterSyncEvaluationHandler(set);
  handlers::RegisterSyncFilmTrackListHandler(set);
  handlers::RegisterSyncTestListHandler(set);
  handlers::RegisterSyncTestHistoryListHandler(set);
  handlers::RegisterSyncTaskListHandler(set);
  handlers::RegisterSyncResultListHandler(set);
  speech::RegisterGorvaneHandler(set);
  speech::RegisterLoadResultWavListHandler(set);
  handlers::RegisterHasUploadJobsHandler(set);
  speech::RegisterMixedMp3ToMp4Handler(set);
  RegisterShowSysBtnHandler(set);
  handlers::RegisterCheckListenLibHandler(set);
  handlers::RegisterCheckLexiconLibHandler(set);
  handlers::RegisterCheckGrammarLibHandler(set);
  handlers::RegisterActivityListHandler(set);
  handlers::RegisterGetMenuHandler(set);
  // Takes every name beginning with "JsExt.GetZoomLevel" or "JsExt.SetZoomLevel".
  RegisterZoomLevelHandler(set);
}

}  // namespace shell
