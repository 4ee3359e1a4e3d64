#pragma once
// The schema of both databases: one TableDefinition per table and view, in stored column order,
// and the SQL texts of the two views. Process-wide constants, built before main; any thread.
// Rows are read by position, so a column added to a table later must go at the end of its
// definition and into the upgrade steps of schema_upgrade.cpp.

#include "db/field.h"

namespace sql {

// System database ("sys.db"), in the order its opener ensures them.
extern const Field kOvtSystem[];             // ovt_system
extern const Field kOvtSystemExt[];          // ovt_system_ext
extern const Field kOvtUser[];               // ovt_user
extern const Field kOvtUserExt[];            // ovt_user_ext
extern const Field kOvtWordExBookCatalog[];  // ovt_wordExBookCatalog
extern const Field kOvtListenLibCatalog[];   // ovt_listenLibCatalog
extern const Field kOvtListenLibItem[];      // ovt_listenLibItem
extern const Field kOvtLexiconLibCatalog[];  // ovt_lexiconLibCatalog
extern const Field kOvtLexiconLibItem[];     // ovt_lexiconLibItem
extern const Field kOvtGrammarLibCatalog[];  // ovt_grammarLibCatalog
extern const Field kOvtGrammarLibItem[];     // ovt_grammarLibItem

// User database ("<user id>.db"), in the order its opener ensures them.
extern const Field kOvtTaskList[];                // ovt_tasklist
extern const Field kOvtTaskRemark[];              // ovt_taskremark
extern const Field kOvtResultList[];              // ovt_resultlist
extern const Field kOvtBookCatalog[];             // ovt_bookcatalog
extern const Field kOvtBookExercise[];            // ovt_bookexercise
extern const Field kOvtBookExtCatalog[];          // ovt_bookextcatalog
extern const Field kOvtPhonicsCatalog[];          // ovt_phonicscatalog
extern const Field kOvtPhoneticCatalog[];         // ovt_phoneticcatalog
extern const Field kOvtPartAbcCatalog[];          // ovt_partabccatalog
extern const Field kOvtTestTimeInfo[];            // ovt_testTimeInfo
extern const Field kOvtEvaluation[];              // ovt_evaluation
extern const Field kOvtEvaluationScore[];         // ovt_evaluationScore
extern const Field kOvtQytkListView[];            // ovt_qytklist_view (view)
extern const Field kOvtQytkHistoryView[];         // ovt_qytkhistory_view (view)
extern const Field kOvtInitializeInfo[];          // ovt_initializeInfo
extern const Field kOvtFilmTrackCatalog[];        // ovt_filmtrackcatalog
extern const Field kOvtFilmSharedTrack[];         // ovt_filmsharedtrack
extern const Field kOvtTestCatalog[];             // ovt_testcatalog
extern const Field kOvtPlayList[];                // ovt_playlist
extern const Field kOvtPlayWavList[];             // ovt_playwavlist
extern const Field kOvtActivityList[];            // ovt_activitylist
extern const Field kOvtActivityHistoryList[];     // ovt_activityhistorylist
extern const Field kOvtActivityStageInfo[];       // ovt_activitystageinfo
extern const Field kOvtIntegrationValue[];        // ovt_integrationvalue
extern const Field kOvtIntegrationValueRecord[];  // ovt_integrationvaluerecord
extern const Field kOvtNoticeList[];              // ovt_noticelist
extern const Field kOvtUploadRecord[];            // ovt_uploadrecord

// The select texts of the two views, for Table::createView and Table::recreateView. Their
// result columns are eval.* (ovt_evaluation, _ID first) and then the listed ones, the order of
// kOvtQytkListView and kOvtQytkHistoryView.
inline constexpr char kOvtQytkListViewSql[] =
    "SELECT eval.*, info.ftime, info.etime, info.remark, info.sendDat, info.testLong, "
    "info.testType, info.showResult FROM ovt_evaluation AS eval INNER JOIN ovt_testtimeinfo as "
    "info ON eval.testId = info.testId WHERE  eval.isDel == 0 AND info.isDel == 0 ";
inline constexpr char kOvtQytkHistoryViewSql[] =
    "SELECT eval.*, info.ftime, info.etime, info.remark, info.sendDat, info.testLong, "
    "info.testType, score.evalTime, score.evalScore, info.showResult  FROM ovt_evaluation AS eval "
    "INNER JOIN ovt_testtimeinfo as info ON eval.testId = info.testId INNER JOIN "
    "ovt_evaluationScore as score ON  eval.testId = score.testId AND eval.paperId = "
    "score.paperId WHERE  eval.isDel == 0 AND info.isDel == 0 AND score.isDel == 0 ";

}  // namespace sql
