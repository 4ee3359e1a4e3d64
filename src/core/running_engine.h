#pragma once
// RunningEngine: the one process-wide application object. It owns the configuration, the
// logged-in user's session state, both database connections, the worker pools with their job
// tables and curl-handle pools, the unit, module and keyword maps, the payload and page-cache
// registries, the server clock and the update information. Every thread uses it: each group
// of state has its own lock, held for one access only and never while another group's is held.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/job_function.h"

// Declared as curl/curl.h declares it, so that this header needs no curl.
typedef void CURL;

template <typename T>
class CefRefPtr;
class CefBrowser;
class CefProcessMessage;
class CefV8Context;
class CefV8Value;

namespace sql {
class Database;
}  // namespace sql

namespace core {

class EngineServices;

// The engine's parts, each with its header core/engine_<part>.h, and the types its operations
// name. A caller includes the header of the types it uses: engine_session.h (OssInfo,
// UpdateInfo), engine_user_maps.h (KeyWordEntry), engine_units.h (UnitContentMap and the unit
// package operations), jobs.h (the job records), user_database.h, db/database.h and
// platform/cef_browser.h.
struct EngineSessionState;
struct EngineDatabases;
struct EnginePools;
struct EngineUserMaps;
struct EngineUnits;
struct EngineRegistries;
struct EngineFiles;
struct OssInfo;
struct UpdateInfo;
struct KeyWordEntry;
class UnitContentMap;
class UserDatabase;
struct InnerTemplateRenderers;
struct UploadJob;
struct DownloadJob;
struct EvalJob;
struct CacheJob;

class RunningEngine {
 public:
  // The process-wide engine, constructed by the first call (made by the program entry on the
  // main thread before any other thread uses it) and destroyed at process exit.
  static RunningEngine& instance();

  // Every field at its initial value; no pool, handle, database or file is touched. The
  // program uses instance(); tests build their own engines.
  RunningEngine();
  // Stops the pools that are still running (their running jobs are waited for).
  ~RunningEngine();
  RunningEngine(const RunningEngine&) = delete;
  RunningEngine& operator=(const RunningEngine&) = delete;

  // --- Configuration: set once by the program entry before any other thread uses the
  // engine; only read afterwards. Texts in the ANSI code page.

  void configure(const std::string& programFolder, const std::string& serverUrl,
                 const std::string& apiUrl, const std::string& clientVersion);
  // The program folder, without a trailing separator.
  std::string getProgramFolder() const { return programFolder_; }
  // The API server base URL; every "index.do?action=" request starts with it.
  std::string getServerUrl() const { return serverUrl_; }
  // The second server base URL; every "ovtInterface/" request starts with it.
  std::string getApiUrl() const { return apiUrl_; }
  std::string getClientVersion() const { return clientVersion_; }
  // The storage account's resource base URL when it is set, else the API server base URL.
  std::string getResourceBaseUrl() const;
  // The maker's web-site address that external requests send as Referer.
  std::string getRefererUrl() const;

  // --- Start-up and shutdown, each run once on the main thread by the program entry.

  // Prepares the engine after configure() and before any other thread uses it, in this order:
  // token becomes the login token; libcurl is initialised; the program folder's "temp" is
  // emptied; the general curl pool is made; the server clock is asked for up to 3 times, the
  // first accepted answer setting the online flag (else the program starts offline); the
  // evaluator's and the video tool's folders are cleaned; when "unit_zip_dl" exists, the
  // staging folders of interrupted package installs are deleted, the packages of units the
  // server reports changed since the stored zip-log stamp are deleted
  // and the complete packages are entered as ready (else the folder is created); the four
  // worker groups are made; the file-type detector is opened. A failing step never stops the
  // start. services must stay alive until shutDown() has returned. With an empty program
  // folder the folder steps are skipped.
  void startUp(const std::string& token, EngineServices& services);
  // Undoes start-up, after the browser engine has shut down: stops and frees the worker groups
  // (running jobs are waited for, queued ones dropped) and the general curl pool, cleans
  // libcurl up when start-up initialised it, empties the parked payloads and the upload queue,
  // closes the file-type detector, the system and the user database, and releases the speech
  // engine when a login started it. Safe before start-up, after a partial one and when called
  // again.
  void shutDown();

  // --- Session state. Getters answer copies; setters replace the value.

  bool isNetOnLine() const;
  void setNetOnLine(bool online);
  // -1 until a login stores one.
  int64_t getSessionKey() const;
  void setSessionKey(int64_t key);

  // The logged-in user's id; -1 until a login.
  int getCurUserId() const;
  // Makes userId current: closes the user database (waiting for a statement or transaction in
  // progress on it), then stores the id, then empties the upload queue (which then belongs to
  // userId), both keyword maps and the module map, also when the id is the current one. While it
  // waits, getCurUserId and openUserDatabase still answer the old user; handles taken for the old
  // user fail from the close on.
  void switchUser(int userId);

  // The user texts of the login reply; empty, and the order type -1, until a login.
  int getCurUserOrderType() const;
  void setCurUserOrderType(int orderType);
  std::string getCurUserGradeName() const;
  void setCurUserGradeName(const std::string& text);
  std::string getCurUserName() const;
  void setCurUserName(const std::string& text);
  std::string getCurUserArea() const;
  void setCurUserArea(const std::string& text);
  std::string getCurUserCityId() const;
  void setCurUserCityId(const std::string& text);
  std::string getCurUserMsg() const;
  void setCurUserMsg(const std::string& text);

  // The login token (command line or a second instance) and the single-sign-on token. Setting
  // one empties the other, so a login never sees both.
  std::string getArgToken() const;
  void setArgToken(const std::string& token);
  void clearArgToken();
  std::string getZorqToken() const;
  void setZorqToken(const std::string& token);
  void clearZorqToken();

  void setOssInfo(const std::string& accessKeyId, const std::string& accessKeySecret,
                  const std::string& bucket, const std::string& resourceBaseUrl);
  OssInfo getOssInfo() const;

  void setUpdateInfo(bool optional, const std::string& versionNo, const std::string& remark);
  // True when the version check at start found an update that is not forced.
  bool hasNewVersion() const;
  UpdateInfo getUpdateInfo() const;

  // Flags read and written directly. debugMode is switched on the main thread; the others are
  // set by the login, synchronisation and library-check handlers.
  std::atomic<bool> debugMode{false};
  std::atomic<bool> evalEngineStarted{false};  // the speech engine was started by a login
  std::atomic<bool> loggedIn{false};
  std::atomic<bool> bookListSynced{false};
  std::atomic<bool> listenLibChecked{false};
  std::atomic<bool> lexiconLibChecked{false};
  std::atomic<bool> grammarLibChecked{false};
  // The main window, null until the shell has created it.
  std::atomic<void*> mainWindow{nullptr};

  // --- The page's operations on the main window (natives setWndMin, setWndDestroy,
  // showLoginWnd, showFullScreen). Any thread: the window calls are carried over to UI, and a
  // caller off UI waits for UI, possibly holding a user database transaction; hence UI never
  // waits for a database lock (the lock rule under Databases).
  // Minimises the main window. Answers 1 when it was visible before the call, else 0 (also
  // without a main window).
  int setWndMin();
  // Posts WM_CLOSE to the main window, which then runs its close prompt. Answers 1 when the
  // message was posted, 0 without a main window.
  int setWndDestroy();
  // Shows the main window in its normal state at its login size, 700 by 450, centred in the
  // work area. Answers 1.
  int showLoginWnd();
  // Hides the main window, gives it the screen's size at (0, 0) and shows it maximised.
  // Answers 1.
  int showFullScreen();
  // Centres window (a platform::HWND), keeping its size: a child over its parent's client
  // area; a top-level window over its owner while the owner is visible and not minimised, else
  // over the work area. Pulled back inside that area where it would stick out, its top-left
  // corner first. Answers false when window is not a window.
  static bool centerWindow(void* window);

  // --- Databases.
  //
  // Lock rule: the UI thread never waits for a database lock, because a job may hold a user
  // database transaction while it waits for UI (a window operation, a message box). UI reads
  // what it needs from a flag, or asks the FILE thread and gets the answer posted back.

  // The system database "sys.db", opened only through openSystemDatabase.
  sql::Database& systemDatabase();
  // The user database's state, for reading isOpen() and lastError() only: statements go
  // through the handle openUserDatabase answers.
  const sql::Database& userDatabase() const;

  // The system database, opened on the first call: the file "sys.db" in the program folder
  // (created when missing) with its tables brought up to date. Later calls answer it at once.
  // Never none: callers test isOpen(). A failed open leaves it closed and the next call tries
  // again; a failure part-way through the update leaves it open with the tables done so far.
  // A caller that comes while another thread opens it waits and answers that open's result.
  sql::Database& openSystemDatabase();
  // The current user's database, "<user id>.db" in the program folder, opened and brought up
  // to date on the first call after a switch; later calls answer it without a statement. The
  // handle and the user id come together, so a handle taken for one user never reaches the
  // next user's file: after switchUser its statements throw sql::Exception. Not open with no
  // user (id -1 or 0), or when the open failed (the next call tries again). Only the first
  // call after a switch waits (for the open, or for the switch's close); a caller inside a
  // transaction of the user database is answered at once. UI: see the lock rule above.
  UserDatabase openUserDatabase();

  // Write one value into the one row of ovt_system of the system database, adding the row
  // when there is none. Database failures are dropped: the value is then not written.
  void setLastLoginUserId(int userId);
  // stamp in the ANSI code page.
  void setZipLogTimeStamp(const std::string& stamp);
  // The zipLogTimeStamp of ovt_system's first row, in the ANSI code page; empty when there is
  // no row or value, or the database cannot be read.
  std::string getZipLogTimeStamp();

  // --- Pools. Before createCurlPool / createWorkerPools and after destroyPools, acquiring
  // answers null and adding a job answers false.

  // The general pool of 4 curl handles, started. Answers false when it exists already.
  bool createCurlPool();
  // The four worker groups, in this order: upload (2 threads, queue 20, 2 curl handles),
  // package download (20, 100, 20), evaluation (2, 20, none), cache download (kCacheWorkers,
  // 100, kCacheWorkers);
  // each handle pool started. Answers false when they exist already. A pool that cannot be
  // created stays absent and its group refuses every job.
  bool createWorkerPools();
  static constexpr int kCacheWorkers = 20;
  // Stops each worker group in the order upload, package download, evaluation, cache
  // download: no new job is taken, running jobs are waited for, queued jobs are dropped;
  // then its handle pool is freed and its job table emptied. Then frees the general handle
  // pool. Call on the main thread, never from a job.
  void destroyPools();

  // A curl handle of the group's pool, or null when none is free at its capacity (or there is
  // no pool). Release answers true when the handle belonged to the pool; it is reset.
  CURL* acquireCurlHandle();
  bool releaseCurlHandle(CURL* handle);
  CURL* acquireUploadCurlHandle();
  bool releaseUploadCurlHandle(CURL* handle);
  CURL* acquireDownloadCurlHandle();
  bool releaseDownloadCurlHandle(CURL* handle);
  CURL* acquireCacheCurlHandle();
  bool releaseCacheCurlHandle(CURL* handle);

  // Job tables. An add takes a fresh job id (one counter for the four groups, first id 1),
  // enters the record and queues (job, job id) on the group's pool. Answers true when queued;
  // false, with the record removed again, when the pool refused it (no pool, queue full,
  // shutting down). A get answers the record or null; the record stays valid until it is
  // removed. A remove destroys the record (releasing its browser reference); an unknown id
  // changes nothing. A job removes its own record as its last step.
  bool addUploadJob(const std::string& messageName, CefRefPtr<CefBrowser> browser, JobFunction job,
                    int number, const std::string& uuid, const std::string& localFile,
                    int messageId);
  UploadJob* getUploadJob(int jobId);
  void removeUploadJob(int jobId);
  bool addDownloadJob(const std::string& messageName, CefRefPtr<CefBrowser> browser,
                      JobFunction job, int firstNumber, int secondNumber,
                      const std::string& firstText, const std::string& secondText);
  DownloadJob* getDownloadJob(int jobId);
  void removeDownloadJob(int jobId);
  bool addEvalJob(const std::string& messageName, CefRefPtr<CefBrowser> browser, JobFunction job,
                  int firstNumber, int secondNumber, const std::string& firstText,
                  const std::string& secondText);
  EvalJob* getEvalJob(int jobId);
  void removeEvalJob(int jobId);
  bool addCacheJob(JobFunction job, int number, const std::string& text);
  CacheJob* getCacheJob(int jobId);
  void removeCacheJob(int jobId);

  // --- Registries.

  // Parks payload under a new random UUID (36 characters, lower-case hexadecimal groups of 8,
  // 4, 4, 4 and 12 joined by "-") and answers the UUID.
  std::string parkMessagePayload(const std::u16string& payload);
  // The payload parked under uuid, removed; empty when there is none. A payload is taken once.
  std::u16string takeMessagePayload(const std::string& uuid);
  // Marks the remote page key as cached in this run.
  void markPageCached(const std::string& key);
  bool isPageCached(const std::string& key) const;

  // --- Keyword maps: by lower-case word, by keyword id.

  // Trims white space from the end, then the start of word (the caller's text is left
  // trimmed) and stores entry under its ASCII lower-case form, replacing an earlier entry.
  // A word of white space only stores nothing.
  void addWordKeyWord(std::string& word, const KeyWordEntry& entry);
  // Stores entry under kid, replacing an earlier one; kid 0 or below stores nothing.
  void addIdKeyWord(int kid, const KeyWordEntry& entry);
  // Trims word in place as addWordKeyWord does and answers the entry of its lower-case form;
  // the default entry when the word is empty or unknown.
  KeyWordEntry getWordKeyWord(std::string& word) const;
  // The entry of id; the default entry for id 0 or below, or an unknown id.
  KeyWordEntry getIdKeyWord(int id) const;
  void clearKeyWords();

  // --- Menu cache in the user database.

  // Stores menu as the ovt_initializeInfo row "menuString" of the current user's database,
  // replacing the text of an existing row. Does nothing without a user database
  // (openUserDatabase); a database error leaves the stored menu as it was.
  void setMenuString(const std::string& menu);
  // Copies the stored menu text into menu and answers true; false, leaving menu untouched, when
  // none is stored, without a user database or on a database error.
  bool getMenuString(std::string& menu);

  // --- Module values of the login.

  // Replaces the module map by the entries of list that split at "@" (empty pieces dropped)
  // into exactly two pieces: the first piece maps to the second read with atoi (0 when it is
  // not a number); the first entry of a key wins; other entries are skipped. Answers true.
  bool setUserModuleList(const std::vector<std::string>& list);
  // The value of key (exact, case-sensitive); 0 when absent.
  int getUserModuleMaskByMId(const std::string& key) const;
  void clearUserModules();

  // --- Unit maps.

  // Replaces the unit content map, keyed by (unit id, unit type), in one step: readers see the
  // old map or the new one, never a part.
  void setUnitContents(UnitContentMap contents);
  // Copies the name and content of unit (unitId, unitType) into the outs and answers true;
  // false, leaving them untouched, when the unit is not in the map.
  bool getUnitInfo(int unitId, int unitType, std::string& unitName, std::string& content) const;

  // True when the unit package map holds (unitType, unitId) and marks it ready.
  bool isUnitZipFileReady(int unitType, int unitId) const;
  // Runs fn(map) holding the unit package map's lock: exclusively for changes, shared for
  // reads. fn must not call back into the engine's unit package operations. Defined in
  // core/engine_units.h.
  template <typename Fn>
  decltype(auto) changeUnitPackages(Fn&& fn);
  template <typename Fn>
  decltype(auto) readUnitPackages(Fn&& fn) const;

  // --- Counters and clock.

  // Increments the request counter and answers the new value (1 for the first call).
  int nextRequestSerial();
  // Learns the server clock: a value above 0 is stored with the local time of the call when
  // none is stored yet; any later value, any value of 0 or below and any value after the last
  // second of the year 9999 (beyond every 14-digit time stamp) change nothing.
  void setServerTime(int64_t seconds);
  // The server clock in seconds since 1970: the local clock moved by the learned offset, or
  // the local clock while none was learned.
  int64_t getServerTime() const;
  // The local clock in whole seconds since 1970, the "now" of the natives' 14-digit time stamps
  // and time comparisons (never the server clock): the computer's clock unless a test fixed it.
  int64_t localNow() const;
  // Fixes localNow() at seconds; 0 or below gives it back to the computer's clock. For tests.
  void setLocalNow(int64_t seconds);

  // --- Files.

  // Opens the file-type detector for MIME types: the database "magic.mgc" in the program
  // folder when it loads, else the system's database. Answers false, leaving no detector,
  // when neither loads. A detector open before is closed first.
  bool openMimeDetector();
  void closeMimeDetector();
  // The MIME type of the file at path; empty without a detector or when it gives no answer.
  std::string getMimeType(const std::string& path);

  // Decodes an MP3 file into a WAV file, one decoding at a time, and answers the decoder's
  // result code unchanged (0 success, -1 failure).
  int decodeMp3ToWav(const std::string& mp3Path, const std::string& wavPath);

  // --- Synchronisation time stamps: one pair per server list, the stamp of its last
  // synchronisation in the current user's row of ovt_user or ovt_user_ext (noted per pair) in
  // the system database. Not natives: the synchronisation handlers call them on FILE. A getter
  // answers the stamp in the ANSI code page; "" when none is stored, the user has no row (as
  // before login) or the database cannot be read. A setter stores stamp (ANSI) in the user's
  // existing row, writing that column only; without a row, or on a database error, nothing is
  // stored. Neither creates a row.
  std::string getBookCatalogTimeStamp();  // ovt_user
  void setBookCatalogTimeStamp(const std::string& stamp);
  std::string getBookExerciseTimeStamp();  // ovt_user_ext
  void setBookExerciseTimeStamp(const std::string& stamp);
  std::string getPartAbcCatalogTimeStamp();  // ovt_user
  void setPartAbcCatalogTimeStamp(const std::string& stamp);
  std::string getEvaluationTimeStamp();  // ovt_user
  void setEvaluationTimeStamp(const std::string& stamp);
  std::string getTestCatalogTimeStamp();  // ovt_user
  void setTestCatalogTimeStamp(const std::string& stamp);
  std::string getTestHistoryTimeStamp();  // ovt_user
  void setTestHistoryTimeStamp(const std::string& stamp);
  std::string getFilmTrackCatalogTimeStamp();  // ovt_user_ext
  void setFilmTrackCatalogTimeStamp(const std::string& stamp);
  std::string getFilmSharedTrackTimeStamp();  // ovt_user_ext
  void setFilmSharedTrackTimeStamp(const std::string& stamp);
  std::string getTaskListTimeStamp();  // ovt_user
  void setTaskListTimeStamp(const std::string& stamp);
  std::string getTaskRemarkTimeStamp();  // ovt_user
  void setTaskRemarkTimeStamp(const std::string& stamp);
  std::string getResultListTimeStamp();  // ovt_user
  void setResultListTimeStamp(const std::string& stamp);

  // --- Natives of the page object "app". Called on the renderer thread (tests call them
  // directly); each catches its own database exceptions and answers its failure value. Texts
  // are in the ANSI code page unless the name of the parameter or the comment says UTF-8.

  // State natives.
  // Always true: recordings are scored as they are made.
  bool isRealTimeEvalMode() const;
  // Asks the update tool to check without its own window when the start-up check stored an
  // update that is not forced; does nothing otherwise.
  void checkUpdateWithoutUi();
  // Clears loggedIn and both tokens; the user id, session key, user texts and the open user
  // database stay until the next login. Answers true.
  bool userLogout();
  // {"versionNo":"…","versionRemark":"…"} of the stored update information (empty texts
  // until the version check stores one), compact, ANSI.
  std::string getNewVersionInfo() const;

  // Login and current-user information from ovt_system and ovt_user of the system database;
  // compact JSON, "" when the database cannot be read. getLoginInfo lists every user row with
  // the password only of users who chose to be remembered, and names the last user;
  // getCurUserInfo describes the current user, "{}" when there is no row (as before login).
  std::string getLoginInfo();
  std::string getCurUserInfo();
  // Current book selections in the current user's rows of ovt_user and ovt_user_ext (also read
  // by the training pages while they render, on IO). A setter answers true when the user's row
  // was found and written; false without a row (as before login) or on a database error. A
  // getter answers 0 for none, no row or an error. A word-exercise book chosen as textbook is
  // also stored as extension book; an extension book becomes the textbook while none is set.
  // getUserCurBookExt answers the stored extension book only while the user's book catalogue
  // holds it undeleted, else the textbook when that is a word-exercise book, else 0.
  bool setUserCurBook(int bookId);
  int getUserCurBook();
  bool setUserCurBookExt(int bookExtId);
  int getUserCurBookExt();
  bool setUserCurBookPhonics(int bookPhonicsId);
  int getUserCurBookPhonics();
  bool setUserCurBookExercise(int bookExerciseId);
  int getUserCurBookExercise();

  // Task counts, notices, contest participation, points, exam-paper scores, upload status.
  // A task is open while it is unsubmitted and its etime (14 digits, local time) is not before
  // localNow(); overdue once it is; a task whose etime does not parse counts as neither.
  // The open and the overdue tasks; -1 without a user, 0 when the tasks cannot be read.
  int getTaskListNum();
  int getTaskHistoryListNum();
  // Both counts at once, for the page models (IO thread). False, both 0, without a user or
  // when ovt_tasklist cannot be read.
  bool getTaskCounts(int& open, int& overdue);
  // The number and average fraction of the scored free-practice results (objId 0, fraction
  // above 0) whose taskTime begins with date (YYYYMMDD); date is matched literally, never as a
  // pattern. False, both 0, when ovt_resultlist cannot be read. IO thread.
  bool getDayScore(int& count, double& average, const std::string& date);
  // The content of the task's first remark row; "" when there is none, it is NULL or the table
  // cannot be read. IO thread.
  std::string getTaskRemark(int taskId);
  // Notices neither read nor deleted; 0 also when they cannot be read.
  int unreadNotice();
  // Mark the first row of the notice id (the contest stage |stageId|) as read (joined). False
  // when there is no such row or the database cannot be written.
  bool setReadNotice(int noticeId);
  bool setUserJoined(int stageId);
  // Records a local award of points as waiting for upload. False when it was not stored.
  bool saveIntegrationValue(int actionType, int relationId, int level, double fraction);
  // The waiting points of (actionType, relationId): 0.5 per award of level 1, 1.0 per award of
  // level 2; 0 when they cannot be read. FILE thread.
  double getPendingIntegrationLevel(int actionType, int relationId);
  // The server's points of (actionType, relationId) plus the waiting points; 0 when they cannot
  // be read. IO thread.
  double getIntegrationValue(int actionType, int relationId);
  // Store a finished paper as a new ovt_evaluationScore row stamped with localNow(); texts
  // stored as given. A negative paperId carries a test id in its low 31 bits: the row gets
  // that test's paper (when ovt_evaluation has it), the test id and isUploaded 1. False when
  // the row was not stored.
  bool sendEvaluationScore(int paperId, double paperScore, double evalScore,
                           const std::string& evalScoreDetailUtf8,
                           const std::string& reportContentUtf8);
  bool sendEvaluationScoreEx(int testId, int paperId, double paperScore, double evalScore,
                             const std::string& evalScoreDetailUtf8,
                             const std::string& reportContentUtf8,
                             const std::string& resultContentUtf8, const std::string& answerUtf8);
  // [{"id":…,"isUploaded":…,"isUploadedWav":…},…] over the task's result rows in stored order
  // (isUploaded 1 and isUploadedWav 0 where NULL); "[]" when there is nothing or on failure.
  std::string getTaskUploadStatus(int taskId);

  // Result rows and task submission. The result natives answer the row's resultUuid (UTF-8),
  // empty when no database is open, ovt_resultlist is missing or a statement failed. Each row
  // is stamped with localNow() and written with isUploaded 0.
  //
  // saveEvalScore writes the row of resultUuidUtf8, a fresh UUID when it is empty, inserting
  // or updating it (a saved result saved again is local and not uploaded again): isLocalOnly 1,
  // isUploadedWav 0, a negative state stored as 0, and isReady 1 for objId 0, 0 for objId
  // above 0 (submitTask readies it), and for objId below 0 (a contest stage) 1 exactly when the
  // given state is not negative. sendData is not written.
  std::string saveEvalScore(const std::string& resultUuidUtf8, int objId, int unitId, int unitType,
                            int actionType, double score, int state, int fileNo);
  // As saveEvalScore, but state is stored as given, isReady is 1 for every objId of 0 or below,
  // and sendData is written.
  std::string saveEvalScoreEx(const std::string& resultUuidUtf8, int objId, int unitId,
                              int unitType, int actionType, double score, int state, int fileNo,
                              const std::string& sendDataUtf8);
  // The answer of a scheduled test: always a new row under a fresh UUID (resultUuidUtf8 is not
  // used) with isLocalOnly 0 and isReady 1, so the upload queue takes it at once, and
  // isUploadedWav 1 when sendData is not empty. Its recordings are prepared first
  // (prepareUploadRecordings, named for the user of the database the row goes to), so the
  // files exist even when the row cannot be written.
  std::string saveQytkScore(const std::string& resultUuidUtf8, int objId, int unitId, int unitType,
                            int actionType, double score, int state, int fileNo,
                            const std::string& sendDataUtf8);
  // Readies every result of the task (isReady 1) and marks the task submitted. False before
  // login, when the task is unknown (no result is touched) or a statement failed.
  bool submitTask(int taskId);
  // Readies the results of one contest stage: objId -stageId and type resGroupId. True also
  // when none matched; false before login or when a statement failed.
  bool submitActivityTask(int stageId, int resGroupId);
  // Writes the recordings of sendData (ANSI: items separated by ";", each of five fields joined
  // by "@", the second naming the recording temp/<field>.wav) into the result's upload folder
  // (PrepareUploadFolder, core/files.h), emptied of files first: one MP3 per item named
  // "<resultUuid>@<userId>@<item>.mp3", encoded from the recording or, when it is missing,
  // copied from blank.mp3 (no file when that is missing too). Items of another field count
  // (split at "@" in the UTF-8 form) or holding "/" or "\" are skipped. False when resultUuid
  // is not a UUID (nothing is created or deleted) or the folder could not be made (no file
  // written); failures of single files are not reported. Renderer and FILE thread.
  bool prepareUploadRecordings(const std::string& resultUuid, int userId,
                               const std::string& sendData);
  // The work of "JsExt.TaskWavSave" (FILE thread): prepares the recordings of sendData (ANSI)
  // for the saved result resultUuidUtf8 (named as in saveQytkScore), then stores sendData (as
  // UTF-8) on its row with isUploadedWav 1, or 0 for an empty sendData; no other column changes.
  // True when the row was found and written. False, doing nothing, when check is 0 or
  // resultUuidUtf8 is not a UUID; false, with the files made, when there is no such row, no open
  // database, or a statement failed.
  bool saveTaskWav(const std::string& resultUuidUtf8, int check, const std::string& sendData);

  // The upload queue: the recordings of ready, sent results (ovt_resultlist, isReady 1 and
  // isLocalOnly 0, by sendData) and of published dubbing tracks (ovt_filmsharedtrack) that wait
  // in task_wav_up/<key>, one ovt_uploadrecord row each. The map belongs to one user, the one
  // switchUser made current, and is emptied by the next switch. A queue item is "<key>@<that
  // user's id>@<entry>", its recording task_wav_up/<key>/<item>.mp3. The map, its items and the
  // upload rows hold ANSI texts, split at "@" in their UTF-8 form; keys that are not UUIDs and
  // entries holding "/" or "" are never queued. Any thread; no caller may hold the queue lock.
  //
  // Rebuilds the map from the user database and adds a live upload row (status 0, the file's
  // size) for each recording that has none. A database error keeps what was queued before it;
  // a rebuild overtaken by a switch of user leaves the map to the new user. Always true; an
  // empty map without a user database.
  bool loadResultWavList();
  // The walk of the pages: reports preFinishedResultWavUtf8 (an item handed out before, UTF-8;
  // "" for none) and answers the next item in UTF-8, "" when none waits. A reported item
  // finishes (its file deleted, its entry removed from sendData with isUploadedWav 2 while
  // others remain and 3 when none does, a dubbing track's sendData cleared, its row at 3) only
  // when its upload row (uploadId's when that row is the item's, else the item's live row,
  // else its first) is at status 3 or its file is gone; otherwise everything stays and only
  // this walk passes it by. A call without a report that finds nothing rebuilds the map for
  // the next call.
  std::string getNextUploadResultWav(const std::string& preFinishedResultWavUtf8);
  // The same, answering {"uploadid":<_ID of the next item's row, 0 without one>,
  // "nextresultwav":"<next item, JSON-escaped>" } (the space before "}" included).
  std::string getNextUploadResultWavJson(int uploadId, const std::string& preFinishedResultWavUtf8);
  // True when the map holds entries, or the user database holds results not yet sent (ready
  // homework, or ready results of types 91 to 93) or unpublished ready dubbing tracks. False
  // otherwise and on a database error. FILE thread (it may wait for a database lock).
  bool hasUploadJobs();
  // Writes {"totalupload":…,"uploaded":…,"totaluploadSize":…,"uploadedSize":…,"speed":…}
  // over the live upload rows into json (zeros without a user database) and archives the rows
  // (isDel 1) once all of them are at status 3. True when the map held entries and no
  // database error occurred.
  bool getUploadJobsJson(std::string& json);

  // Unit content map, oral-test part and test information, inner templates, dubbing files.

  // Rebuilds the unit content map from the current user's catalogues (textbooks, oral-test
  // units, tests, phonetics, extension books, phonics, film tracks, papers; rows with isDel 1
  // or NULL left out); the first catalogue that names a unit gives its entry. The map is
  // emptied first. False when there is no user database (the map stays empty) or a catalogue
  // cannot be read (the map keeps what the catalogues before it gave). A unit entry that lacks
  // a member or holds one of another type is skipped.
  bool loadUnitTypeContentMap();
  // The JSON of an oral-test unit: its neighbours in the catalogue of its type and grade when
  // objId is 0, the result stored for the task objId when objId is above 0, and the content of
  // its package's "list.xml". grade is "g10", "g11" or "g12" (any other code filters no
  // grade). "" when the package or "list.xml" is missing or not well-formed, or the catalogue
  // cannot be read.
  std::string getPartAbcUnitInfo(int objId, int unitId, int unitType, const std::string& grade);
  // The JSON of a whole test: its name and Part A, B and C unit ids, its neighbours in the
  // grade's catalogue when objId is 0, the result stored for the task objId when objId is above
  // 0. Without a user database it holds only the grade name, zeros and empty texts otherwise;
  // "" when the catalogue cannot be read.
  std::string getPartAbcTestUnitInfo(int objId, int testId, const std::string& grade);
  // The renderers the four natives below call. Set by the program entry before other threads
  // use the engine, only read afterwards; a callback that is not set answers "".
  void setInnerTemplateRenderers(InnerTemplateRenderers renderers);
  // The renderers' answers once a login has started the speech engine (evalEngineStarted),
  // else "". The forms without _L2 also answer "" while the program folder's
  // webteacher/pop_reading_ifm_inner.fmt is missing.
  std::string getInnerTplFmtHtml(int unitId, int unitType);
  std::string getInnerTplFmtHtml_L2(int unitId, int clauseId, int unitType);
  std::string getActivityInnerTplFmtHtml(const std::string& fileId);
  std::string getActivityInnerTplFmtHtml_L2(const std::string& fileId, int clauseId);
  // True when the file name of mp3FileUtf8 (the part after its last "/" or "\"), other than
  // "", "." and "..", names an existing entry of the program folder's film_wav_dl.
  bool isDubbingFileReady(const std::string& mp3FileUtf8);

  // Unit-package download relay (renderer thread only; page callbacks run with no engine lock
  // held, and may call these four again).
  //
  // downloadUnitZipFile: for a unit the package map does not hold, enters it as downloading
  // (folder by type and id, progress 0) and sends "JsExt.UzfDownload" (type, id, remotePath,
  // and extra when not empty; both ANSI) to the browser side through context's browser; a
  // unit already downloading or installed sends nothing. Writes the unit's progress. Answers
  // the handle ("uzf_dl#" and a new UUID) under which callback, called in context (not null),
  // now hears every reply of the unit; empty when the unit is ready or callback is null.
  std::string downloadUnitZipFile(int unitType, int unitId, const std::string& remotePath,
                                  const std::string& extra, int browserId,
                                  CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback,
                                  int& progress);
  // A "JsExt.UzfDownload" reply (type int, id int, status text) of the download job; the unit
  // is read from the message, unitType and unitId are the same numbers. First a percentage
  // sets the unit's progress, "OVT_OK" makes it ready (removes it for an id below 0) and
  // "OVT_ERROR" removes it. Then each callback of the unit is called, in handle order, with
  // ("JsExt.UzfDownload", [type, id, status]); a callback removed by an earlier one is skipped.
  // Both final statuses then drop the callbacks that heard them; one a callback added (asking
  // for the unit again) stays. Any other message changes nothing.
  void dispatchUzfDownload(int unitType, int unitId, CefRefPtr<CefProcessMessage> message);
  // Removes the callback kept under (handle, browserId) for the unit; false when there is none.
  bool RemoveUzfDownloadCallback(int unitType, int unitId, const std::string& handleUtf8,
                                 int browserId);
  // Removes every unit's callbacks of context (its page has gone). Answers true.
  bool RemoveAllUzfDownloadCallback(CefRefPtr<CefV8Context> context);

  // Playlists of the current user's database (ovt_playlist, ovt_playwavlist). Texts are ANSI;
  // ids reach the conditions as SQL literals. Each answers false for a failed argument check, no
  // user database, a missing table or an sql::Exception; otherwise true, also when no row
  // matched. NewPlayList adds the list and copies clonedPlayListId's entries (when not empty)
  // under new keys. AddWavToPlayList stores wavUrl's file name after finding it in
  // unit_zip_dl/unitType/unitId (false without writing when it is not there; unitId > 0,
  // unitType >= 0); flag 0 first removes the list's entry of that unit. keyId must be > 0.
  bool NewPlayList(const std::string& playListId, const std::string& playListName,
                   const std::string& clonedPlayListId);
  bool AddWavToPlayList(const std::string& playListId, int unitId, int unitType,
                        const std::string& wavUrl, int flag);
  bool DelPlayList(const std::string& playListId);
  bool DelWavFromPlayList(int keyId);
  bool RenamePlayList(const std::string& playListId, const std::string& playListName);
  bool ClearPlayList(const std::string& playListId);
  // The listening, lexicon and grammar item libraries of the system database; the members of a
  // triple differ only by their tables. hitCount*: adds 1 to the item's hitCount (NULL as 0);
  // false for an unknown _ID or any failure.
  bool hitCountLstLibItem(int libItemId);
  bool hitCountLexLibItem(int libItemId);
  bool hitCountGramLibItem(int libItemId);
  // Whether unit_zip_dl/dlZipPath holds the marker "__ovt__", "\" read as "/"; false for a
  // path that is empty, absolute or holds a ".." part or a zero byte (UnitZipPath).
  bool isWordExUnitZipFileReady(const std::string& dlZipPathUtf8);
  // JSON lists in the ANSI code page; "[]" when there is nothing or on failure. *LibsInfo: the
  // libraries of the user's grade not yet downloaded; *ItemsInfo: the items of every library
  // whose current content has not been downloaded.
  std::string getNeedDownloadLstLibsInfo();
  std::string getNeedDownloadLstItemsInfo();
  std::string getNeedDownloadLexLibsInfo();
  std::string getNeedDownloadLexItemsInfo();
  std::string getNeedDownloadGramLibsInfo();
  std::string getNeedDownloadGramItemsInfo();
  // The current items of the downloaded libraries of the user's grade; 0 without a grade code
  // and on failure.
  int getLstlibItemsCountForUser();
  int getLexlibItemsCountForUser();
  int getGramlibItemsCountForUser();

  // Recording joins, dubbing video and dubbing publishing. Texts in the ANSI code page unless
  // named Utf8.

  // Joins the WAV pieces of fileList, each looked up by its file name in the unit folder
  // unit_zip_dl/<unitType>/<unitId>, into the file destFile of that folder: their 16-bit
  // samples one after another under a 16000 Hz two-channel WAV header, written beside in
  // "temp" and renamed into place, so the file appears whole or not at all. Missing or
  // unreadable pieces add nothing. True when the file was written, or already existed (it is
  // left as it is). False for an empty list, a destFile that is not one file name, a missing unit
  // folder, when no piece added a sample, or when the file cannot be written. Renderer thread.
  bool JoinWavFiles(int unitId, int unitType, const std::vector<std::string>& fileList,
                    const std::string& destFile);
  // The work of "JsExt.MixedMp3ToMp4" (FILE thread): the video tool mixes the film unit's
  // background audio (wavUrl) and the learner's voice (recordFile: temp/<name>.wav, encoded to
  // MP3 first, or film_wav_dl/<name>.mp3) under its video (playUrl) into temp/<UUID>.webm.
  // wavUrl and playUrl are taken from the unit's list.xml when either is empty. Answers
  // "../temp/<UUID>.webm"; "" when unitType is not 13, recordFile is empty or not a "wav" or
  // "mp3" name, a name is missing or leads out of the unit folder, an input file is missing, or
  // the tool cannot be started, ends with another code than 0, outlives the time-out or leaves
  // no output. One composition runs at a time; preparing one deletes the previous output.
  std::string mixDubbingVideo(int unitId, int unitType, const std::string& recordFile,
                              const std::string& wavUrl, const std::string& playUrl);
  // How long mixDubbingVideo waits for the video tool, 30 seconds unless a test shortened it.
  void setDubbingMixTimeoutSeconds(int seconds);
  // Publishes the recording named by the second of the five "@"-separated fields of
  // mp3FileUtf8: encodes temp/<uuid>.wav (or copies blank.mp3 when it is missing) as
  // "<uuid>@<user id>@<mp3File>.mp3" into the emptied upload folder task_wav_up/<uuid> and,
  // unless one is there, copies it into film_wav_dl; then inserts or updates the user's
  // ovt_filmsharedtrack row of unitId as ready and not published. True when the row was
  // written, with or without a file. False, with nothing created or deleted, unless there are
  // exactly five non-empty fields, the second a UUID and none holding "/" or "\"; false, with
  // the files made, without an open user database or on a database error. Renderer thread.
  bool PublishDubbingData(int unitId, const std::string& publicName, int publicType,
                          const std::string& mp3FileUtf8, float fraction);
  // Gives the user's ovt_filmsharedtrack row of unitId the new title and type and the local
  // time, and makes it wait to be sent again (isPublished 0, isReady 1, isDel 0). False when
  // there is no such row, no open user database, or on a database error.
  bool UpdatePublishDubbingData(int unitId, const std::string& publicName, int publicType);

  // Settings flags and counters: named rows of the current user's ovt_initializeInfo (created
  // when missing). A marker row holds "true"; only its presence counts. Without a user
  // database or on a database error each answers false (0 for checkHasQytk, doneNum for
  // addTrainSpecial) and writes nothing more.
  // Each call adds another marker row and answers whether it was added.
  bool alreadyShowAnswerTips();
  bool alreadyShowListentestTips();
  bool alreadyShowTestHistoryTips();
  bool alreadyShowTestVoiceTips();
  bool alreadyShowQytkOperationTip();
  bool alreadyOnceExitTest(int testId, int paperId);
  // True while the tip's marker row is absent.
  bool isShowListentestTips();
  bool isShowTestHistoryTips();
  bool isShowTestVoiceTips();
  // True when the test's marker row exists.
  bool isShowTestingJump(int testId);
  // True when the test's marker row existed; else adds it (one row at most) and answers whether
  // it was added.
  bool alreadyTestingOnce(int testId);
  // Adds doneNum to the unit's stored count (a text read like atoi: 0 when it holds no number),
  // storing doneNum for a new unit, and answers the stored count; the sum saturates at the int
  // range. doneNum when nothing could be read, the new count when only the write failed.
  int addTrainSpecial(int unitId, int doneNum);
  // True when ovt_activitylist has a row of stageId; false also when the table is missing.
  bool hasActivity(int stageId);
  // Gives the one unanswered ovt_evaluationScore row of (testId, paperId) (answer and
  // resultContent NULL) the two texts, as given, and isUploaded 0. False, changing nothing,
  // when there is no such row or more than one.
  bool updateAnswerStr(int testId, int paperId, const std::string& answerStrUtf8,
                       const std::string& resultContentUtf8);
  // Once per user database (its marker row "clearQytkreocrd"): empties ovt_evaluation,
  // ovt_evaluationScore and ovt_testTimeInfo and the user's three scheduled-test stamps in
  // ovt_user, so that the next synchronisation fetches them again. True when done now or
  // before; false on a failure, which leaves the marker out so the next call wipes again.
  bool clearQytkreocrd();
  // The scheduled tests of ovt_qytklist_view (created when missing) that are open at
  // localNow() (ftime <= now < etime) and have no undeleted ovt_evaluationScore row.
  int checkHasQytk();
  // Empties the current user's catalogue, result, notice, activity and settings tables, the
  // library tables and ovt_system_ext of the system database, resets the user's stamps and
  // book selections (textbook, extension and phonics books), deletes and re-creates the
  // program folder's "unit_zip_dl" and "activity_img_dl" (a missing one counts as deleted),
  // forgets every unit package and clears the four once-per-session flags. Stops at the first
  // failure and answers false, leaving what was done before it; the package map is emptied as
  // soon as the deletion of "unit_zip_dl" has been tried, so no package reads ready once its
  // files may be gone. False without a user database, deleting nothing.
  bool clearResourceAndRecord();

 private:
  // The two halves of the upload queue's walk: finishes the reported item (ANSI) when its
  // upload is known to be done, and takes the next item (ANSI) from the map.
  void finishUploadItem(const std::string& item, int uploadId);
  std::string takeNextUploadItem();

  // Configuration and start-up state: written on the main thread before other threads run.
  std::string serverUrl_;
  std::string apiUrl_;
  std::string clientVersion_;
  std::string programFolder_;
  EngineServices* services_ = nullptr;  // set by startUp, used by shutDown
  bool curlInitialized_ = false;        // startUp initialised libcurl; shutDown cleans it up

  // localNow() fixed by a test; 0 while the computer's clock runs it.
  std::atomic<int64_t> fixedLocalNow_{0};
  // How long mixDubbingVideo waits for the video tool.
  std::atomic<int> dubbingMixTimeoutSeconds_{30};

  // The parts, made by the constructor and kept until the destructor. Each part's header says
  // which lock guards what.
  const std::unique_ptr<EngineSessionState> session_;
  const std::unique_ptr<EngineDatabases> databases_;
  const std::unique_ptr<EnginePools> pools_;
  const std::unique_ptr<EngineRegistries> registries_;
  const std::unique_ptr<EngineUserMaps> userMaps_;
  const std::unique_ptr<EngineUnits> units_;
  const std::unique_ptr<EngineFiles> files_;
};

}  // namespace core
