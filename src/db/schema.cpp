/*
 * Defines the column list of every table and view in both databases as Field arrays, each opened
 * by a key entry and closed by an end entry. Column runs that several tables share come from
 * macros that expand inline, so tables of the same shape still own separate arrays. Positions in
 * each array match the stored column order, and columns that an upgrade appends to an older file
 * sit last. The macros are undefined at the end, so they stay local to this file. The schema tests
 * compare these arrays with the stored CREATE texts and with the columns SQLite derives for the
 * views.
 */
#include "db/schema.h"

namespace sql {
namespace {

// Short aliases that keep the arrays readable; the unnamed namespace keeps them local to this
// file.
constexpr FieldType kInt = FieldType::kInteger;
constexpr FieldType kText = FieldType::kText;
constexpr FieldType kReal = FieldType::kReal;
constexpr FieldType kBool = FieldType::kBoolean;

}  // namespace

// Column lists that several tables share. Each table still gets an array of its own, so a later
// column of one of them cannot slip into the others.
#define BREVALLE_LIB_CATALOG_COLUMNS                                                     \
  Field("libId", kInt, kNotNull), Field("libName", kText), Field("gradRange", kText),    \
      Field("schemeId", kInt, kNotNull), Field("libXml", kText), Field("libZip", kText), \
      Field("libXml_old", kText), Field("tagScheme", kText)
// Taken by the listen, lexicon and grammar item tables; the stored text must read the same as
// kLibItemColumns in the schema test, where the NOT NULL columns show as "INTEGER NOT NULL" or
// "TEXT NOT NULL".
#define BREVALLE_LIB_ITEM_COLUMNS                                                            \
  Field("libId", kInt, kNotNull), Field("bookId", kInt, kNotNull), Field("bookName", kText), \
      Field("itemId", kText, kNotNull), Field("itemCnt", kText), Field("itemMp3", kText),    \
      Field("itemCnt_old", kText), Field("itemMp3_old", kText), Field("hitCount", kInt),     \
      Field("itemTags", kText)
// Taken whole by the book, phonics and phonetic catalogs, and as the head of the extended book
// catalog, whose publishName comes after it. isDel is a kBool field, which the stored text shows
// as INTEGER.
#define BREVALLE_BOOK_CATALOG_COLUMNS                                                          \
  Field("bookId", kInt, kNotNull), Field("bookName", kText, kNotNull), Field("picurl", kText), \
      Field("gradeName", kText), Field("lessonList", kText), Field("isDel", kBool)
// Taken by the part-ABC and film-track catalogs.
#define BREVALLE_UNIT_CATALOG_COLUMNS                                                     \
  Field("unitId", kInt, kNotNull), Field("unitName", kText, kNotNull),                    \
      Field("unitType", kInt, kNotNull), Field("picurl", kText), Field("content", kText), \
      Field("gradeName", kText), Field("zipFile", kText), Field("isDel", kBool)
// The columns of ovt_evaluation. Both views start with them because their select begins with
// eval.*, so any column added here shifts every later view column. testId is last, the place an
// ALTER TABLE ADD on an older file gives it.
#define BREVALLE_EVALUATION_COLUMNS                                                            \
  Field("paperId", kInt, kNotNull), Field("unitType", kInt, kNotNull),                         \
      Field("paperName", kText, kNotNull), Field("content", kText), Field("gradeName", kText), \
      Field("zipFile", kText), Field("isDel", kBool), Field("testId", kInt)
// Taken by the current and the history activity lists; belongType and isJoined come last, the two
// columns an upgraded ovt_activitylist gains by ALTER TABLE.
#define BREVALLE_ACTIVITY_COLUMNS                                                             \
  Field("stageId", kInt, kNotNull), Field("activityId", kInt, kNotNull),                      \
      Field("cityId", kText, kNotNull), Field("name", kText, kNotNull),                       \
      Field("description", kText), Field("img", kText), Field("startTime", kText, kNotNull),  \
      Field("endTime", kText, kNotNull), Field("activityType", kInt, kNotNull),               \
      Field("status", kInt, kNotNull), Field("statusDesc", kText),                            \
      Field("isHome", kBool, kNotNull), Field("isHot", kBool, kNotNull), Field("url", kText), \
      Field("organizer", kText), Field("belongType", kInt), Field("isJoined", kBool)
// The schedule columns both views take from ovt_testTimeInfo before their own tails.
#define BREVALLE_VIEW_SCHEDULE_COLUMNS                                                      \
  Field("ftime", kText, kNotNull), Field("etime", kText, kNotNull), Field("remark", kText), \
      Field("sendDat", kText), Field("testLong", kInt), Field("testType", kInt)

// The entry every array starts with; in the stored text it stands for the _ID INTEGER PRIMARY KEY
// column.
#define BREVALLE_KEY Field(FieldUse::kKey)
// The declarations in schema.h carry no size, so this entry is what marks where each list ends.
#define BREVALLE_END Field(FieldUse::kEnd)

// ---- System database ----

const Field kOvtSystem[] = {
    BREVALLE_KEY,
    Field("lastLoginUserId", kInt),
    Field("zipLogTimeStamp", kText),
    BREVALLE_END,
};

// A single column besides the key.
const Field kOvtSystemExt[] = {
    BREVALLE_KEY,
    Field("wordExVerMd5", kText),
    BREVALLE_END,
};

// evaluationTimeStamp and testHistoryTimeStamp are last because an upgrade of an older file
// appends them with ALTER TABLE; reading by position needs them in the same place in both kinds of
// file.
const Field kOvtUser[] = {
    BREVALLE_KEY,
    Field("userId", kInt, kNotNull),
    Field("username", kText, kNotNull),
    Field("userNames", kText),
    Field("pwd", kText),
    Field("picurl", kText),
    Field("gradeName", kText),
    Field("area", kText),
    Field("className", kText),
    Field("isRememberMe", kBool),
    Field("curBookId", kInt),
    Field("bookCatalogTimeStamp", kText),
    Field("partAbcCatalogTimeStamp", kText),
    Field("testCatalogTimeStamp", kText),
    Field("taskListTimeStamp", kText),
    Field("taskRemarkTimeStamp", kText),
    Field("resultListTimeStamp", kText),
    Field("evaluationTimeStamp", kText),
    Field("testHistoryTimeStamp", kText),
    BREVALLE_END,
};

// curBookExerciseId and bookExerciseTimeStamp are last for the same reason: an upgrade appends
// them to older files.
const Field kOvtUserExt[] = {
    BREVALLE_KEY,
    Field("userId", kInt, kNotNull),
    Field("curBookExtId", kInt),
    Field("curBookPhonicsId", kInt),
    Field("filmTrackCatalogTimeStamp", kText),
    Field("filmSharedTrackTimeStamp", kText),
    Field("curBookExerciseId", kInt),
    Field("bookExerciseTimeStamp", kText),
    BREVALLE_END,
};

// The word-exercise book catalog has its own short list rather than the book catalog macro.
const Field kOvtWordExBookCatalog[] = {
    BREVALLE_KEY,
    Field("bookId", kInt, kNotNull),
    Field("bookName", kText, kNotNull),
    Field("lessonList", kText),
    BREVALLE_END,
};

// The three library catalog and item pairs share their macros, yet each table gets a distinct
// array.
const Field kOvtListenLibCatalog[] = {BREVALLE_KEY, BREVALLE_LIB_CATALOG_COLUMNS, BREVALLE_END};
const Field kOvtListenLibItem[] = {BREVALLE_KEY, BREVALLE_LIB_ITEM_COLUMNS, BREVALLE_END};
const Field kOvtLexiconLibCatalog[] = {BREVALLE_KEY, BREVALLE_LIB_CATALOG_COLUMNS, BREVALLE_END};
const Field kOvtLexiconLibItem[] = {BREVALLE_KEY, BREVALLE_LIB_ITEM_COLUMNS, BREVALLE_END};
const Field kOvtGrammarLibCatalog[] = {BREVALLE_KEY, BREVALLE_LIB_CATALOG_COLUMNS, BREVALLE_END};
const Field kOvtGrammarLibItem[] = {BREVALLE_KEY, BREVALLE_LIB_ITEM_COLUMNS, BREVALLE_END};

// ---- User database ----

const Field kOvtTaskList[] = {
    BREVALLE_KEY,
    Field("taskId", kInt, kNotNull),
    Field("ftime", kText, kNotNull),
    Field("etime", kText, kNotNull),
    Field("remark", kText),
    Field("sendDat", kText),
    Field("unitList", kText),
    Field("isSubmit", kBool, kNotNull),
    BREVALLE_END,
};

// taskId is the only column that must hold a value.
const Field kOvtTaskRemark[] = {
    BREVALLE_KEY,
    Field("taskId", kInt, kNotNull),
    Field("content", kText),
    Field("createTime", kText),
    BREVALLE_END,
};

// isUploaded and isUploadedWav come last, where the upgrade appends them; fraction is the only
// real column.
const Field kOvtResultList[] = {
    BREVALLE_KEY,
    Field("resultUuid", kText, kNotNull),
    Field("objId", kInt, kNotNull),
    Field("unitId", kInt, kNotNull),
    Field("type", kInt, kNotNull),
    Field("actionType", kInt, kNotNull),
    Field("fraction", kReal, kNotNull),
    Field("taskTime", kText, kNotNull),
    Field("isLocalOnly", kBool, kNotNull),
    Field("isReady", kBool, kNotNull),
    Field("sendData", kText),
    Field("state", kInt, kNotNull),
    Field("fileNo", kInt, kNotNull),
    Field("isUploaded", kInt),
    Field("isUploadedWav", kInt),
    BREVALLE_END,
};

// The plain book catalog: the shared book columns and nothing more.
const Field kOvtBookCatalog[] = {BREVALLE_KEY, BREVALLE_BOOK_CATALOG_COLUMNS, BREVALLE_END};

// Only a book id and the delete flag.
const Field kOvtBookExercise[] = {
    BREVALLE_KEY,
    Field("bookId", kInt, kNotNull),
    Field("isDel", kBool),
    BREVALLE_END,
};

// The book columns first, then publishName, so its stored text is the book column list plus ",
// publishName TEXT".
const Field kOvtBookExtCatalog[] = {
    BREVALLE_KEY,
    BREVALLE_BOOK_CATALOG_COLUMNS,
    Field("publishName", kText),
    BREVALLE_END,
};

// Same columns as the plain book catalog, in its own array.
const Field kOvtPhonicsCatalog[] = {BREVALLE_KEY, BREVALLE_BOOK_CATALOG_COLUMNS, BREVALLE_END};
const Field kOvtPhoneticCatalog[] = {BREVALLE_KEY, BREVALLE_BOOK_CATALOG_COLUMNS, BREVALLE_END};
// The part-ABC catalog uses the unit column list.
const Field kOvtPartAbcCatalog[] = {BREVALLE_KEY, BREVALLE_UNIT_CATALOG_COLUMNS, BREVALLE_END};

// testType and showResult come last, where the upgrade appends them; both views read ftime through
// testType and showResult from this table.
const Field kOvtTestTimeInfo[] = {
    BREVALLE_KEY,
    Field("testId", kInt, kNotNull),
    Field("ftime", kText, kNotNull),
    Field("etime", kText, kNotNull),
    Field("remark", kText),
    Field("sendDat", kText),
    Field("testLong", kInt),
    Field("isDel", kBool),
    Field("testType", kInt),
    Field("showResult", kInt),
    BREVALLE_END,
};

// Also the head of both view definitions below.
const Field kOvtEvaluation[] = {BREVALLE_KEY, BREVALLE_EVALUATION_COLUMNS, BREVALLE_END};

// testId, answer and resultContent close the list as upgrade-added columns; the history view joins
// on paperId and testId and takes evalTime and evalScore from here.
const Field kOvtEvaluationScore[] = {
    BREVALLE_KEY,
    Field("paperId", kInt, kNotNull),
    Field("paperScore", kReal, kNotNull),
    Field("evalScore", kReal, kNotNull),
    Field("evalScoreDetail", kText),
    Field("reportContent", kText),
    Field("evalTime", kText),
    Field("isUploaded", kBool),
    Field("isDel", kBool),
    Field("testId", kInt),
    Field("answer", kText),
    Field("resultContent", kText),
    BREVALLE_END,
};

// The views' _ID is the _ID of the ovt_evaluation row.
const Field kOvtQytkListView[] = {
    BREVALLE_KEY,
    BREVALLE_EVALUATION_COLUMNS,
    BREVALLE_VIEW_SCHEDULE_COLUMNS,
    Field("showResult", kInt),
    BREVALLE_END,
};

// Follows the history select exactly: the evaluation columns, the schedule columns, then
// score.evalTime and score.evalScore, and only after them info.showResult, because the select
// lists showResult after the score columns.
const Field kOvtQytkHistoryView[] = {
    BREVALLE_KEY,
    BREVALLE_EVALUATION_COLUMNS,
    BREVALLE_VIEW_SCHEDULE_COLUMNS,
    Field("evalTime", kText),
    Field("evalScore", kReal),
    Field("showResult", kInt),
    BREVALLE_END,
};

// A name and value pair per row.
const Field kOvtInitializeInfo[] = {
    BREVALLE_KEY,
    Field("initItem", kText, kNotNull),
    Field("initValue", kText),
    BREVALLE_END,
};

// The film-track catalog uses the unit column list.
const Field kOvtFilmTrackCatalog[] = {BREVALLE_KEY, BREVALLE_UNIT_CATALOG_COLUMNS, BREVALLE_END};

// fraction is real and must be present, as in ovt_resultlist.
const Field kOvtFilmSharedTrack[] = {
    BREVALLE_KEY,
    Field("unitId", kInt, kNotNull),
    Field("userId", kInt, kNotNull),
    Field("publicName", kText, kNotNull),
    Field("publicType", kInt, kNotNull),
    Field("mp3File", kText),
    Field("fraction", kReal, kNotNull),
    Field("taskTime", kText, kNotNull),
    Field("isPublished", kBool, kNotNull),
    Field("isReady", kBool, kNotNull),
    Field("sendData", kText),
    Field("isDel", kBool),
    BREVALLE_END,
};

// Test catalog entries with their own list of columns.
const Field kOvtTestCatalog[] = {
    BREVALLE_KEY,
    Field("testId", kInt, kNotNull),
    Field("testName", kText, kNotNull),
    Field("picurl", kText),
    Field("gradeName", kText),
    Field("unitList", kText),
    Field("isDel", kBool),
    BREVALLE_END,
};

// The table the Record tests build inserts for.
const Field kOvtPlayList[] = {
    BREVALLE_KEY,
    Field("playListId", kText, kNotNull),
    Field("playListName", kText, kNotNull),
    BREVALLE_END,
};

// All four columns must hold a value.
const Field kOvtPlayWavList[] = {
    BREVALLE_KEY,
    Field("playListId", kText, kNotNull),
    Field("unitId", kInt, kNotNull),
    Field("type", kInt, kNotNull),
    Field("wavUrl", kText, kNotNull),
    BREVALLE_END,
};

// Both activity lists use the full column list, even where an older file keeps a shorter history
// table; reading such rows leaves belongType and isJoined without a value.
const Field kOvtActivityList[] = {BREVALLE_KEY, BREVALLE_ACTIVITY_COLUMNS, BREVALLE_END};
const Field kOvtActivityHistoryList[] = {BREVALLE_KEY, BREVALLE_ACTIVITY_COLUMNS, BREVALLE_END};

// Stage details; every column after stageId and name is optional text.
const Field kOvtActivityStageInfo[] = {
    BREVALLE_KEY,
    Field("stageId", kInt, kNotNull),
    Field("name", kText, kNotNull),
    Field("actionOneTitle", kText),
    Field("actionOneUrl", kText),
    Field("actionTwoTitle", kText),
    Field("actionTwoUrl", kText),
    Field("resGroupList", kText),
    Field("areaTips", kText),
    Field("noneAreaTips", kText),
    BREVALLE_END,
};

// isDel is kInt here and in the record table below, where most tables use kBool; the stored type
// text is INTEGER either way.
const Field kOvtIntegrationValue[] = {
    BREVALLE_KEY,
    Field("actionType", kInt, kNotNull),
    Field("actionValue", kReal, kNotNull),
    Field("relationId", kInt, kNotNull),
    Field("isDel", kInt),
    BREVALLE_END,
};

// level must be present; fraction, isUploaded and isDel may be null.
const Field kOvtIntegrationValueRecord[] = {
    BREVALLE_KEY,
    Field("actionType", kInt, kNotNull),
    Field("relationId", kInt, kNotNull),
    Field("level", kInt, kNotNull),
    Field("fraction", kReal),
    Field("isUploaded", kInt),
    Field("isDel", kInt),
    BREVALLE_END,
};

// isRead and isDel are boolean flags.
const Field kOvtNoticeList[] = {
    BREVALLE_KEY,
    Field("msgId", kInt, kNotNull),
    Field("title", kText, kNotNull),
    Field("content", kText),
    Field("type", kInt),
    Field("sendTime", kText),
    Field("isRead", kBool),
    Field("isDel", kBool),
    BREVALLE_END,
};

// Upload progress per result and wav item; the progress columns are integers.
const Field kOvtUploadRecord[] = {
    BREVALLE_KEY,
    Field("resultUuid", kText, kNotNull),
    Field("wavItem", kText, kNotNull),
    Field("uploadTotal", kInt),
    Field("uploadNow", kInt),
    Field("uploadSpeed", kInt),
    Field("uploadStatus", kInt),
    Field("isDel", kBool),
    BREVALLE_END,
};

#undef BREVALLE_LIB_CATALOG_COLUMNS
#undef BREVALLE_LIB_ITEM_COLUMNS
#undef BREVALLE_BOOK_CATALOG_COLUMNS
#undef BREVALLE_UNIT_CATALOG_COLUMNS
#undef BREVALLE_EVALUATION_COLUMNS
#undef BREVALLE_ACTIVITY_COLUMNS
#undef BREVALLE_VIEW_SCHEDULE_COLUMNS
#undef BREVALLE_KEY
#undef BREVALLE_END

}  // namespace sql
