#pragma once
// Process-wide names that several subsystems must spell alike: the "JsExt." message groups, the
// web API paths, and the folders and files under the program folder. Immutable; any thread.

#include <cmath>
#include <string_view>

namespace sql {

// A message group of the pages' "JsExt." messages: its name ("JsExt." and a word) and the
// prefix of the unique names handed to the pages (the name and "#"). A group whose prefix is
// empty has only its exact name.
struct MessageGroup {
  std::string_view name;
  std::string_view prefix;

  // True when message is the group name itself or begins with the group's prefix.
  constexpr bool matches(std::string_view message) const {
    return message == name || (!prefix.empty() && message.substr(0, prefix.size()) == prefix);
  }
};

#define BREVALLE_JSEXT_GROUP(word) \
  MessageGroup { "JsExt." #word, "JsExt." #word "#" }
#define BREVALLE_JSEXT_EXACT(word) \
  MessageGroup { "JsExt." #word, "" }

// Synchronisation.
inline constexpr MessageGroup kMsgSyncBookExerciseList = BREVALLE_JSEXT_GROUP(SyncBookExerciseList);
inline constexpr MessageGroup kMsgSyncBookListTeacher = BREVALLE_JSEXT_GROUP(SyncBookListTeacher);
inline constexpr MessageGroup kMsgSyncBookList = BREVALLE_JSEXT_GROUP(SyncBookList);
inline constexpr MessageGroup kMsgSyncEvaluation = BREVALLE_JSEXT_GROUP(SyncEvaluation);
inline constexpr MessageGroup kMsgSyncTestHistoryList = BREVALLE_JSEXT_GROUP(SyncTestHistoryList);
inline constexpr MessageGroup kMsgSyncTestList = BREVALLE_JSEXT_GROUP(SyncTestList);
inline constexpr MessageGroup kMsgSyncTaskList = BREVALLE_JSEXT_GROUP(SyncTaskList);
inline constexpr MessageGroup kMsgSyncResultList = BREVALLE_JSEXT_GROUP(SyncResultList);
inline constexpr MessageGroup kMsgSyncPartList = BREVALLE_JSEXT_GROUP(SyncPartList);
inline constexpr MessageGroup kMsgSyncFilmTrackList = BREVALLE_JSEXT_GROUP(SyncFilmTrackList);
// Login, version, menu, notices, points and contests.
inline constexpr MessageGroup kMsgCheckVersion = BREVALLE_JSEXT_GROUP(CheckVersion);
inline constexpr MessageGroup kMsgGetVersion = BREVALLE_JSEXT_GROUP(GetVersion);
inline constexpr MessageGroup kMsgGetMenu = BREVALLE_JSEXT_GROUP(GetMenu);
inline constexpr MessageGroup kMsgNetLogin = BREVALLE_JSEXT_GROUP(NetLogin);
inline constexpr MessageGroup kMsgNetLoginTeacher = BREVALLE_JSEXT_GROUP(NetLoginTeacher);
inline constexpr MessageGroup kMsgNetOnline = BREVALLE_JSEXT_GROUP(NetOnline);
inline constexpr MessageGroup kMsgNoticeList = BREVALLE_JSEXT_GROUP(NoticeList);
inline constexpr MessageGroup kMsgReadNotice = BREVALLE_JSEXT_GROUP(ReadNotice);
inline constexpr MessageGroup kMsgGetIntegrationValue = BREVALLE_JSEXT_GROUP(GetIntegrationValue);
inline constexpr MessageGroup kMsgGetSpecialTrainList = BREVALLE_JSEXT_EXACT(GetSpecialTrainList);
inline constexpr MessageGroup kMsgActivityList = BREVALLE_JSEXT_GROUP(ActivityList);
// Item libraries.
inline constexpr MessageGroup kMsgCheckListenLib = BREVALLE_JSEXT_GROUP(CheckListenLib);
inline constexpr MessageGroup kMsgCheckLexiconLib = BREVALLE_JSEXT_GROUP(CheckLexiconLib);
inline constexpr MessageGroup kMsgCheckGrammarLib = BREVALLE_JSEXT_GROUP(CheckGrammarLib);
// Uploads and downloads.
inline constexpr MessageGroup kMsgWavUpload = BREVALLE_JSEXT_GROUP(WavUpload);
inline constexpr MessageGroup kMsgHasUploadJobs = BREVALLE_JSEXT_GROUP(HasUploadJobs);
inline constexpr MessageGroup kMsgHasUploadJobsJson = BREVALLE_JSEXT_GROUP(HasUploadJobsJson);
inline constexpr MessageGroup kMsgUzfDownload = BREVALLE_JSEXT_EXACT(UzfDownload);
inline constexpr MessageGroup kMsgIfcDownload = BREVALLE_JSEXT_EXACT(IfcDownload);
// Recording, scoring, the outside evaluator and dubbing.
inline constexpr MessageGroup kMsgSaveAudio = BREVALLE_JSEXT_GROUP(SaveAudio);
inline constexpr MessageGroup kMsgSpeechEval = BREVALLE_JSEXT_GROUP(SpeechEval);
inline constexpr MessageGroup kMsgSpeechEvalPlus = BREVALLE_JSEXT_GROUP(SpeechEvalPlus);
inline constexpr MessageGroup kMsgSpeechEvalPlusActivity =
    BREVALLE_JSEXT_GROUP(SpeechEvalPlusActivity);
inline constexpr MessageGroup kMsgSpeechEvalPartAbc = BREVALLE_JSEXT_GROUP(SpeechEvalPartAbc);
inline constexpr MessageGroup kMsgSpeechEvalListenTest = BREVALLE_JSEXT_GROUP(SpeechEvalListenTest);
inline constexpr MessageGroup kMsgSpeechEvalCustom = BREVALLE_JSEXT_GROUP(SpeechEvalCustom);
inline constexpr MessageGroup kMsgTaskWavSave = BREVALLE_JSEXT_GROUP(TaskWavSave);
inline constexpr MessageGroup kMsgLoadResultWavList = BREVALLE_JSEXT_GROUP(LoadResultWavList);
inline constexpr MessageGroup kMsgMixedMp3ToMp4 = BREVALLE_JSEXT_GROUP(MixedMp3ToMp4);
inline constexpr MessageGroup kMsgGorvane = BREVALLE_JSEXT_GROUP(Gorvane);
// Zoom and the title-bar buttons.
inline constexpr MessageGroup kMsgGetZoomLevel = BREVALLE_JSEXT_GROUP(GetZoomLevel);
inline constexpr MessageGroup kMsgSetZoomLevel = BREVALLE_JSEXT_GROUP(SetZoomLevel);
inline constexpr MessageGroup kMsgShowSysBtn = BREVALLE_JSEXT_GROUP(ShowSysBtn);

#undef BREVALLE_JSEXT_GROUP
#undef BREVALLE_JSEXT_EXACT

// Web API paths of the "index.do?action=" family, appended to a server base URL.
inline constexpr char kActionBookListNew[] = "index.do?action=booklist_new";
inline constexpr char kActionBookListTeacher[] = "index.do?action=booklist_teacher";
inline constexpr char kActionPaperList[] = "index.do?action=paperlist";
inline constexpr char kActionFilmTrackListNew[] = "index.do?action=filmtracklist_new";
inline constexpr char kActionGetKeyWord[] = "index.do?action=getKeyWord";
inline constexpr char kActionGetNoticeList[] = "index.do?action=getNoticeList";
inline constexpr char kActionGetVersionTeacher[] = "index.do?action=getVersion&client=teacher";
inline constexpr char kActionCheckUserLogin[] = "index.do?action=checkUserLogin";
inline constexpr char kActionCheckTeacherLogin[] = "index.do?action=checkTeacherLogin";
inline constexpr char kActionModifyUnitList[] = "index.do?action=modifyUnitList";
inline constexpr char kActionPartList[] = "index.do?action=partlist";
inline constexpr char kActionPing[] = "index.do?action=ping";
inline constexpr char kActionReadNotice[] = "index.do?action=readNotice";
inline constexpr char kActionResultList[] = "index.do?action=resultlist";
inline constexpr char kActionSendActivityResult[] = "index.do?action=sendActivityResult";
inline constexpr char kActionSendBatchResult[] = "index.do?action=sendBatchResult";
inline constexpr char kActionSendPaperResult[] = "index.do?action=sendPaperResult";
inline constexpr char kActionSendResult[] = "index.do?action=sendResult";
inline constexpr char kActionSendSharedTrack[] = "index.do?action=sendSharedTrack";
inline constexpr char kActionSharedTrackList[] = "index.do?action=sharedTrackList";
inline constexpr char kActionTaskList[] = "index.do?action=tasklist";
inline constexpr char kActionTaskRemark[] = "index.do?action=taskremark";
inline constexpr char kActionGetPaperResultList[] = "index.do?action=getPaperResultList";
inline constexpr char kActionTestList[] = "index.do?action=testlist";
// The form upload of recordings.
inline constexpr char kActionSendData[] = "index.do?action=sendData";

// Web API paths of the "ovtInterface/" family, appended to the second server base URL.
inline constexpr char kOvtGetActivityListStage[] = "ovtInterface/action/getActivityListStage.do";
inline constexpr char kOvtGetActivityHistory[] = "ovtInterface/action/getActivityHistory.do";
inline constexpr char kOvtGetActivityHome[] = "ovtInterface/action/getActivityHome.do";
inline constexpr char kOvtAddIntegrationValue[] = "ovtInterface/data/addIntegrationValue.do";
inline constexpr char kOvtGetExamQuestionExistBook[] =
    "ovtInterface/action/getExamQuestionExistBook.do";
inline constexpr char kOvtTeacherGetVersion[] = "ovtInterface/teacherAction/getVersion.do";
inline constexpr char kOvtGetIntegrationValue[] = "ovtInterface/data/getIntegrationValue.do";
inline constexpr char kOvtGetPcMenu[] = "ovtInterface/teacherAction/getPCMenu.do";
inline constexpr char kOvtGetSpecialTrainingList[] = "ovtInterface/data/getSpecialTrainingList.do";

// Library catalogue paths, joined to the resource base URL of the login reply.
inline constexpr char kLibGrammar[] = "/GrammarLib/";
inline constexpr char kLibLexicon[] = "/LexiconLib/";
inline constexpr char kLibListen[] = "/ListenLib/";
inline constexpr char kLibWordEx[] = "/WordExLib/";
inline constexpr char kLibWordExVersion[] = "/WordExLib/version.xml";

// Folders and files, joined to the program folder with "/" unless a user says otherwise.
inline constexpr char kSysDbFile[] = "sys.db";
inline constexpr char kTempDir[] = "temp";
inline constexpr char kUnitZipDir[] = "unit_zip_dl";
// The activity resources' folder inside kUnitZipDir.
inline constexpr char kActivityResDir[] = "AcitivityRes";
// Empty marker file written into a unit package folder once the package is complete.
inline constexpr char kUnitReadyMarker[] = "__ovt__";
inline constexpr char kFilmWavDir[] = "film_wav_dl";
inline constexpr char kActivityImgDir[] = "activity_img_dl";
inline constexpr char kActivityImgTopicDir[] = "activity_img_dl/topic";
inline constexpr char kActivityImgDubbingDir[] = "activity_img_dl/dubbing";
inline constexpr char kActivityImgBookDir[] = "activity_img_dl/book";
inline constexpr char kActivityImgBookExtDir[] = "activity_img_dl/bookext";
inline constexpr char kActivityImgPhonicsDir[] = "activity_img_dl/phonics";
inline constexpr char kWordExTemplateDir[] = "wordex_template";
inline constexpr char kIfCacheDir[] = "if_cache_dl";
inline constexpr char kTaskWavUpDir[] = "task_wav_up";
// The silent MP3 that stands in for a recording that is not there.
inline constexpr char kBlankMp3[] = "blank.mp3";
// The outside evaluator's folder, its program, a file of its folder and the silent recording
// used for a missing answer.
inline constexpr char kGorvaneDir[] = "gorvane";
inline constexpr char kGorvaneExe[] = "Gorvane.exe";
inline constexpr char kQuendleDll[] = "Quendle.dll";
inline constexpr char kBlankWav[] = "blank.wav";
// The video tool's folder and program.
inline constexpr char kFfmpegDir[] = "ffmpeg";
inline constexpr char kFfmpegExe[] = "ffmpeg.exe";
inline constexpr char kQytkTestingDir[] = "qytk_testing";
// Inner-template file of the reading pop-up, in the web application's folder.
inline constexpr char kPopReadingInnerTpl[] = "pop_reading_ifm_inner.fmt";
// Name part of the single-sign-on pop-up page.
inline constexpr char kPopupBoxSso[] = "popup_boxsso_ifm";
// Path of an operator's single-sign-on page.
inline constexpr char kOrluSsoPath[] = "/orlu/index.jsp";
// Default text argument of the file and process helpers.
inline constexpr char kEmptyText[] = "";

// Host of the object-storage endpoint handed to the storage client on every upload.
inline constexpr char kStorageEndpoint[] = "127.0.0.1:8080";

// Where adding two log-likelihoods stops mattering: when the smaller lies more than this far
// below the larger, the sum is the larger alone. Equals -ln(1e10) = -23.025850929940457.
inline const double kMinLogDiff = -std::log(1.0e10);

}  // namespace sql
