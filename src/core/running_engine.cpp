/*
 * Holds the process-wide engine state in one instance built on first use, split into session,
 * database, pool, registry, user-map, unit and file parts, each with its own locks. configure must
 * run before startUp, because startUp, the database openers and the MIME detector build paths from
 * the program folder. startUp initialises curl, resets the temp folder, creates the general curl
 * pool, pings for online state and reconciles unit packages with the server. Only then does it
 * create the worker pools and the MIME detector. shutDown undoes these and closes both databases,
 * and switchUser closes the user connection and clears the per-user maps.
 */
#include "core/running_engine.h"

#include <curl/curl.h>
#include <magic.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <utility>

#include "core/command_runner.h"
#include "core/curl_handle_pool.h"
#include "core/engine_databases.h"
#include "core/engine_files.h"
#include "core/engine_pools.h"
#include "core/engine_registries.h"
#include "core/engine_services.h"
#include "core/engine_session.h"
#include "core/engine_units.h"
#include "core/engine_user_maps.h"
#include "core/evaluator_folder.h"
#include "core/files.h"
#include "core/jobs.h"
#include "core/package_staging.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "core/user_database.h"
#include "core/worker_pool.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"
#include "db/system_values.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "platform/cef_browser.h"
#include "platform/mp3_decoder.h"
#include "platform/uuid.h"

namespace core {
namespace {

// Sent as Referer by the requests to outside hosts.
constexpr const char* kRefererUrl = "https://www.quillane.example/";

// Capacity of the general curl pool that acquireCurlHandle draws from; the upload, download and
// cache groups get their own pools in createWorkerPools.
constexpr int kGeneralCurlHandles = 4;

// Clock requests made at start-up before the program starts offline.
constexpr int kPingTries = 3;

// "A" to "Z" become "a" to "z"; every other byte stays, so multi-byte characters are kept
// whatever the process's locale.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    // Example: "Hello" becomes "hello". Every byte of a UTF-8 "É" lies outside 'A'..'Z', so the
    // range test fails for each one and the character stays as it was.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The key both keyword-map operations use: the word trimmed in place, then lower-cased.
std::string KeyWordKey(std::string& word) {
  // word is a reference, so the caller's own string is left trimmed afterwards. A word of only
  // blanks yields an empty key, which addWordKeyWord ignores and getWordKeyWord answers with a
  // default entry.
  TrimRight(word);
  TrimLeft(word);
  return LowerAscii(word);
}

// Wall-clock seconds from time(); the server clock offset and localNow are both built on it.
int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// True when database holds a connection its opener is done with. Open is tested first: ready
// is cleared before a connection opens and set once the opener is done with it, so a caller
// that sees both has seen that connection.
bool IsReady(const sql::Database& database, const std::atomic<bool>& ready) {
  return database.isOpen() && ready.load();
}

// Returns a copy taken under readyUserDbLock, so a reader never sees handle and id half-replaced
// while switchUser or the opener writes a new value.
UserDatabase ReadyUserDatabase(EngineDatabases& dbs) {
  std::lock_guard<std::mutex> lock(dbs.readyUserDbLock);
  return dbs.readyUserDb;
}

void SetReadyUserDatabase(EngineDatabases& dbs, const UserDatabase& database) {
  std::lock_guard<std::mutex> lock(dbs.readyUserDbLock);
  dbs.readyUserDb = database;
}

// The user texts share one lock.
std::string GetUserText(EngineSessionState& session, std::string EngineSessionState::*field) {
  // field is a pointer to member, so this getter and SetUserText serve every text field of the
  // session. userInfoLock also guards orderType.
  std::lock_guard<std::mutex> lock(session.userInfoLock);
  return session.*field;
}

void SetUserText(EngineSessionState& session, std::string EngineSessionState::*field,
                 const std::string& text) {
  std::lock_guard<std::mutex> lock(session.userInfoLock);
  session.*field = text;
}

}  // namespace

bool operator<(const UnitKey& a, const UnitKey& b) {
  // Lexicographic order, first then second: {1, 9} sorts before {2, 0}, and {2, 0} before {2, 1}.
  return std::tie(a.first, a.second) < std::tie(b.first, b.second);
}

bool IsDefaultKeyWordEntry(const KeyWordEntry& entry) {
  // Compares with a default-built entry instead of fixed values, so the test follows whatever
  // defaults KeyWordEntry declares; only these four fields are compared. Both keyword getters
  // return such an entry on a miss, so a stored entry equal to the default cannot be told from a
  // miss.
  const KeyWordEntry fallback;
  return entry.pvValue == fallback.pvValue && entry.wvValue == fallback.wvValue &&
         entry.wcValue == fallback.wcValue && entry.formula == fallback.formula;
}

RunningEngine& RunningEngine::instance() {
  // Function-local static: built on the first call, with initialisation thread-safe by the
  // language, and destroyed at process exit, when the destructor stops the pools and closes the
  // MIME detector.
  static RunningEngine engine;
  return engine;
}

// Every part is allocated here and lives as long as the engine, so the member functions
// dereference these pointers without null checks.
RunningEngine::RunningEngine()
    : session_(std::make_unique<EngineSessionState>()),
      databases_(std::make_unique<EngineDatabases>()),
      pools_(std::make_unique<EnginePools>()),
      registries_(std::make_unique<EngineRegistries>()),
      userMaps_(std::make_unique<EngineUserMaps>()),
      units_(std::make_unique<EngineUnits>()),
      files_(std::make_unique<EngineFiles>()) {}

RunningEngine::~RunningEngine() {
  // Repeats the first and last steps of shutDown. Both are harmless after a shutDown, because
  // StopGroup returns when a group has no pool and closeMimeDetector checks the cookie.
  destroyPools();
  closeMimeDetector();
}

// --- Configuration

void RunningEngine::configure(const std::string& programFolder, const std::string& serverUrl,
                              const std::string& apiUrl, const std::string& clientVersion) {
  // Only stores the values, without a lock, so it must finish before startUp or any opener reads
  // them from another thread.
  programFolder_ = programFolder;
  serverUrl_ = serverUrl;
  apiUrl_ = apiUrl;
  clientVersion_ = clientVersion;
}

std::string RunningEngine::getResourceBaseUrl() const {
  std::lock_guard<std::mutex> lock(session_->ossLock);
  // An empty resource base URL from setOssInfo falls back to the server URL given to configure.
  return session_->ossInfo.resourceBaseUrl.empty() ? serverUrl_ : session_->ossInfo.resourceBaseUrl;
}

std::string RunningEngine::getRefererUrl() const { return kRefererUrl; }

// --- Start-up and shutdown

void RunningEngine::startUp(const std::string& token, EngineServices& services) {
  // Kept for shutDown's releaseEvalEngine call, so services must stay alive until shutDown has
  // run.
  services_ = &services;
  setArgToken(token);
  // A failed init leaves the flag false, so the next startUp tries again and shutDown skips
  // curl_global_cleanup.
  if (!curlInitialized_) curlInitialized_ = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;

  // Without a program folder every path below would name a folder at the file system's root.
  const bool haveFolder = !programFolder_.empty();
  if (haveFolder) {
    const std::string temp = programFolder_ + "/" + sql::kTempDir;
    // Deleted and made again, so every start begins with an empty temp folder.
    if (IsDirectory(temp)) DeleteTree(temp);
    ::mkdir(temp.c_str(), 0777);
  }

  createCurlPool();

  setNetOnLine(false);
  // Starts offline and stops at the first successful ping. With kPingTries at 3, a server that
  // answers only the second ping costs two requests, and one that never answers costs three.
  for (int i = 0; i < kPingTries && !isNetOnLine(); ++i) {
    if (services.pingServer()) setNetOnLine(true);
  }

  if (haveFolder) {
    PrepareEvaluatorFolder(programFolder_);
    PrepareFfmpegFolder(programFolder_);

    const std::string unitRoot = UnitZipRoot(programFolder_);
    if (IsDirectory(unitRoot)) {
      // No install runs yet: whatever staging folder is there was left by a dead process.
      RemoveStagingLeftovers(unitRoot);
      // Asked whether or not the clock request succeeded. Only an accepted reply deletes
      // packages or moves the stamp, so a failed request loses nothing.
      std::vector<int> changed;
      std::string replyStamp;
      if (services.fetchModifiedUnits(getZipLogTimeStamp(), changed, replyStamp)) {
        DeleteModifiedUnitFolders(unitRoot, changed);
        // An accepted reply with an empty stamp keeps the stored stamp, so the next start asks
        // again from the same point.
        if (!replyStamp.empty()) setZipLogTimeStamp(replyStamp);
      }
      // Scanned after the deletions, so the removed unit folders do not come back as installed
      // packages.
      UnitPackageMap installed = ScanUnitPackages(unitRoot);
      // merge moves only the keys not yet present: an entry already there keeps its state.
      changeUnitPackages([&installed](UnitPackageMap& packages) { packages.merge(installed); });
    } else {
      ::mkdir(unitRoot.c_str(), 0777);
    }
  }

  // Until here AddJob fails for every group because no group has a pool, so no job can start
  // before the package map is merged.
  createWorkerPools();
  openMimeDetector();
}

void RunningEngine::shutDown() {
  // Pools stop first, so their jobs have ended before curl_global_cleanup runs and before the
  // payload and upload registries are cleared.
  destroyPools();
  if (curlInitialized_) {
    curl_global_cleanup();
    curlInitialized_ = false;
  }
  {
    std::lock_guard<std::mutex> lock(registries_->payloadLock);
    registries_->messagePayloads.clear();
  }
  {
    std::lock_guard<std::mutex> lock(registries_->uploadQueueLock);
    registries_->uploadQueue.clear();
  }
  closeMimeDetector();
  try {
    std::lock_guard<std::mutex> lock(databases_->systemDbLock);
    // Close errors are swallowed so that shutdown still reaches the user database and the eval
    // engine release.
    databases_->systemDb.close();
  } catch (const sql::Exception&) {
  }
  try {
    std::lock_guard<std::mutex> lock(databases_->userDbLock);
    databases_->userDb.close();
    // The ready copy is cleared as well, because openUserDatabase returns that value without
    // looking at userDb.
    SetReadyUserDatabase(*databases_, UserDatabase());
  } catch (const sql::Exception&) {
  }
  // Cleared as it is read, so a second shutdown releases nothing twice.
  if (evalEngineStarted.exchange(false) && services_ != nullptr) services_->releaseEvalEngine();
}

// --- Session state

bool RunningEngine::isNetOnLine() const {
  std::lock_guard<std::mutex> lock(session_->onlineLock);
  return session_->netOnline;
}

void RunningEngine::setNetOnLine(bool online) {
  std::lock_guard<std::mutex> lock(session_->onlineLock);
  session_->netOnline = online;
}

int64_t RunningEngine::getSessionKey() const {
  std::lock_guard<std::mutex> lock(session_->sessionKeyLock);
  return session_->sessionKey;
}

void RunningEngine::setSessionKey(int64_t key) {
  std::lock_guard<std::mutex> lock(session_->sessionKeyLock);
  session_->sessionKey = key;
}

void RunningEngine::switchUser(int userId) {
  {
    std::lock_guard<std::mutex> lock(databases_->userDbLock);
    // The old connection closes before the new id becomes visible: while the close waits for
    // the old user's statement or transaction, that thread may still ask for its database and
    // is answered the old one with the old id, never the new id with the old connection.
    databases_->userDb.close();
    SetReadyUserDatabase(*databases_, UserDatabase());
    databases_->curUserId.store(userId);
  }
  {
    // The next user starts without the old user's recordings; a rebuild still running for the
    // old user finds the queue taken and drops what it built.
    std::lock_guard<std::mutex> lock(registries_->uploadQueueLock);
    registries_->uploadQueue.clear();
    registries_->uploadQueueUserId = userId;
  }
  // Keyword and module maps belong to one user. Until their setters refill them, lookups for the
  // new user miss and return default entries and mask 0.
  clearKeyWords();
  clearUserModules();
}

// --- Databases

int RunningEngine::getCurUserId() const { return databases_->curUserId.load(); }

// Returns the connection without opening it; callers that need it open use openSystemDatabase.
sql::Database& RunningEngine::systemDatabase() { return databases_->systemDb; }

const sql::Database& RunningEngine::userDatabase() const { return databases_->userDb; }

sql::Database& RunningEngine::openSystemDatabase() {
  EngineDatabases& dbs = *databases_;
  // Fast path without systemDbLock once the connection is open and marked ready.
  if (IsReady(dbs.systemDb, dbs.systemDbReady)) return dbs.systemDb;
  std::lock_guard<std::mutex> lock(dbs.systemDbLock);
  if (IsReady(dbs.systemDb, dbs.systemDbReady)) return dbs.systemDb;  // opened while we waited
  // Cleared before opening, so a fast-path caller that sees the connection open during the open
  // still fails the ready test and waits on the lock.
  dbs.systemDbReady.store(false);
  sql::OpenSystemDatabase(dbs.systemDb, AnsiToUtf8(programFolder_ + "/" + sql::kSysDbFile));
  // Also after a failure part-way: the tables done so far stay usable for the rest of the run.
  dbs.systemDbReady.store(dbs.systemDb.isOpen());
  return dbs.systemDb;
}

UserDatabase RunningEngine::openUserDatabase() {
  EngineDatabases& dbs = *databases_;
  // The ready value was made by the opener from the connection it opened and the id it opened
  // it for, so the two always belong together however a switch interleaves.
  UserDatabase ready = ReadyUserDatabase(dbs);
  // This fast path takes only readyUserDbLock, so it never waits on userDbLock while a switch or
  // an open holds it.
  if (ready.isOpen()) return ready;
  std::lock_guard<std::mutex> lock(dbs.userDbLock);
  ready = ReadyUserDatabase(dbs);
  if (ready.isOpen()) return ready;  // another caller opened it while we waited
  // Read under userDbLock, which switchUser also holds while storing the id, so the id cannot
  // change between here and publishing the ready value.
  const int userId = dbs.curUserId.load();
  // An id of 0 or below means no user. The caller gets a closed UserDatabase and must test isOpen,
  // as setMenuString does.
  if (userId <= 0) return UserDatabase();
  // The file is named by the id: user 42 opens <programFolder>/42.db, converted with AnsiToUtf8
  // like the system database path.
  sql::OpenUserDatabase(dbs.userDb,
                        AnsiToUtf8(programFolder_ + "/" + std::to_string(userId) + ".db"));
  // Also after a failure part-way: the tables done so far stay usable until the next switch.
  if (!dbs.userDb.isOpen()) return UserDatabase();
  // Made only after a successful open and published under readyUserDbLock; later fast-path callers
  // share this same value until the next switch or shutdown.
  ready = UserDatabase(dbs.userDb.getHandle(), userId);
  SetReadyUserDatabase(dbs, ready);
  return ready;
}

void RunningEngine::setLastLoginUserId(int userId) {
  // Each of these three calls opens the system database first if needed.
  sql::WriteLastLoginUserId(openSystemDatabase(), userId);
}

void RunningEngine::setZipLogTimeStamp(const std::string& stamp) {
  sql::WriteZipLogTimeStamp(openSystemDatabase(), AnsiToUtf8(stamp));
}

std::string RunningEngine::getZipLogTimeStamp() {
  // Stored as UTF-8 by setZipLogTimeStamp and converted back here, so the caller sees the stamp in
  // the form it gave.
  return Utf8ToAnsi(sql::ReadZipLogTimeStamp(openSystemDatabase()));
}

int RunningEngine::getCurUserOrderType() const {
  std::lock_guard<std::mutex> lock(session_->userInfoLock);
  return session_->orderType;
}

void RunningEngine::setCurUserOrderType(int orderType) {
  std::lock_guard<std::mutex> lock(session_->userInfoLock);
  session_->orderType = orderType;
}

std::string RunningEngine::getCurUserGradeName() const {
  return GetUserText(*session_, &EngineSessionState::gradeName);
}
void RunningEngine::setCurUserGradeName(const std::string& text) {
  SetUserText(*session_, &EngineSessionState::gradeName, text);
}
std::string RunningEngine::getCurUserName() const {
  return GetUserText(*session_, &EngineSessionState::username);
}
void RunningEngine::setCurUserName(const std::string& text) {
  SetUserText(*session_, &EngineSessionState::username, text);
}
std::string RunningEngine::getCurUserArea() const {
  return GetUserText(*session_, &EngineSessionState::area);
}
void RunningEngine::setCurUserArea(const std::string& text) {
  SetUserText(*session_, &EngineSessionState::area, text);
}
std::string RunningEngine::getCurUserCityId() const {
  return GetUserText(*session_, &EngineSessionState::cityId);
}
void RunningEngine::setCurUserCityId(const std::string& text) {
  SetUserText(*session_, &EngineSessionState::cityId, text);
}
std::string RunningEngine::getCurUserMsg() const {
  return GetUserText(*session_, &EngineSessionState::userMsg);
}
void RunningEngine::setCurUserMsg(const std::string& text) {
  SetUserText(*session_, &EngineSessionState::userMsg, text);
}

std::string RunningEngine::getArgToken() const {
  std::lock_guard<std::mutex> lock(session_->tokenLock);
  return session_->argToken;
}

void RunningEngine::setArgToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(session_->tokenLock);
  // Each setter clears the other token, so after any setter at most one of argToken and zorqToken
  // is non-empty. The clear methods touch only their own token.
  session_->argToken = token;
  session_->zorqToken.clear();
}

void RunningEngine::clearArgToken() {
  std::lock_guard<std::mutex> lock(session_->tokenLock);
  session_->argToken.clear();
}

std::string RunningEngine::getZorqToken() const {
  std::lock_guard<std::mutex> lock(session_->tokenLock);
  return session_->zorqToken;
}

void RunningEngine::setZorqToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(session_->tokenLock);
  session_->zorqToken = token;
  session_->argToken.clear();
}

void RunningEngine::clearZorqToken() {
  std::lock_guard<std::mutex> lock(session_->tokenLock);
  session_->zorqToken.clear();
}

void RunningEngine::setOssInfo(const std::string& accessKeyId, const std::string& accessKeySecret,
                               const std::string& bucket, const std::string& resourceBaseUrl) {
  std::lock_guard<std::mutex> lock(session_->ossLock);
  // All four fields are replaced together under ossLock, so getOssInfo and getResourceBaseUrl
  // never see old and new values mixed.
  session_->ossInfo = OssInfo{accessKeyId, accessKeySecret, bucket, resourceBaseUrl};
}

OssInfo RunningEngine::getOssInfo() const {
  std::lock_guard<std::mutex> lock(session_->ossLock);
  return session_->ossInfo;
}

void RunningEngine::setUpdateInfo(bool optional, const std::string& versionNo,
                                  const std::string& remark) {
  std::lock_guard<std::mutex> lock(session_->updateLock);
  session_->updateInfo = UpdateInfo{optional, versionNo, remark};
}

bool RunningEngine::hasNewVersion() const {
  std::lock_guard<std::mutex> lock(session_->updateLock);
  // Reports the stored optional flag itself, so update info stored with optional false reads as no
  // new version.
  return session_->updateInfo.optional;
}

UpdateInfo RunningEngine::getUpdateInfo() const {
  std::lock_guard<std::mutex> lock(session_->updateLock);
  return session_->updateInfo;
}

// --- Pools

namespace {

template <typename Record>
void StopGroup(EnginePools& pools, JobGroup<Record>& group) {
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<CurlHandlePool> curlPool;
  {
    // Taken out under the lock so that adders see no pool from now on; stopped outside it,
    // because a running job may still add to or borrow from the pools while we wait for it.
    std::unique_lock<std::shared_mutex> lock(pools.poolsLock);
    pool = std::move(group.pool);
    curlPool = std::move(group.curlPool);
  }
  if (!pool) return;
  // While destroy waits, the group's curlPool is already empty, so a job's AcquireFrom gets
  // nullptr, ReleaseTo returns false and AddJob fails for this group.
  pool->destroy();
  pool.reset();
  // The group's jobs have ended: nothing uses its handles or records any more.
  curlPool.reset();
  // Cleared only after destroy, so a job's own get or remove calls during the wait still find its
  // record.
  group.jobs.clear();
}

CURL* AcquireFrom(EnginePools& pools, const std::unique_ptr<CurlHandlePool>& pool) {
  std::shared_lock<std::shared_mutex> lock(pools.poolsLock);
  CURL* handle = nullptr;
  // acquire returning 1 is the only success. Any other value, or a group without a curl pool,
  // gives nullptr. The shared lock lets acquirers run together and keeps out StopGroup's move.
  if (!pool || pool->acquire(&handle) != 1) return nullptr;
  return handle;
}

bool ReleaseTo(EnginePools& pools, const std::unique_ptr<CurlHandlePool>& pool, CURL* handle) {
  std::shared_lock<std::shared_mutex> lock(pools.poolsLock);
  // A null handle also gives false, so the result of a failed acquire can be passed back without a
  // check.
  return pool && handle != nullptr && pool->release(handle) == 1;
}

template <typename Record>
bool AddJob(EnginePools& pools, JobGroup<Record>& group, Record record, JobFunction job) {
  // The same counter numbers the jobs of every group, and the id is written into the record before
  // anything else.
  const int jobId = ++pools.jobIdCounter;
  record.jobId = jobId;
  // Entered before it is queued: the job may run before add returns.
  group.jobs.add(record);
  // Stays -1 when the group has no pool, which sends the add to the failure path.
  int result = -1;
  {
    std::shared_lock<std::shared_mutex> lock(pools.poolsLock);
    if (group.pool) result = group.pool->add(std::move(job), jobId);
  }
  // add returning 0 is success. Any other result removes the record again, so no record is left
  // for a job that will not run.
  if (result == 0) return true;
  group.jobs.remove(jobId);
  return false;
}

template <typename Record>
Record TwoNumberTwoTextRecord(const std::string& messageName, CefRefPtr<CefBrowser> browser,
                              int firstNumber, int secondNumber, const std::string& firstText,
                              const std::string& secondText) {
  Record record;
  record.messageName = messageName;
  record.browser = std::move(browser);
  record.firstNumber = firstNumber;
  record.secondNumber = secondNumber;
  record.firstText = firstText;
  record.secondText = secondText;
  return record;
}

}  // namespace

bool RunningEngine::createCurlPool() {
  EnginePools& pools = *pools_;
  std::unique_lock<std::shared_mutex> lock(pools.poolsLock);
  // Returns false only when a pool already exists. It still returns true when create gave null,
  // and acquireCurlHandle then returns nullptr.
  if (pools.curlPool) return false;
  pools.curlPool = CurlHandlePool::create(kGeneralCurlHandles);
  if (pools.curlPool) pools.curlPool->start();
  return true;
}

bool RunningEngine::createWorkerPools() {
  EnginePools& pools = *pools_;
  std::unique_lock<std::shared_mutex> lock(pools.poolsLock);
  // Refuses when any group already has a pool, so a second startUp without destroyPools leaves the
  // running pools alone.
  if (pools.upload.pool || pools.download.pool || pools.eval.pool || pools.cache.pool) {
    return false;
  }
  auto makeCurlPool = [](int capacity) {
    std::unique_ptr<CurlHandlePool> pool = CurlHandlePool::create(capacity);
    if (pool) pool->start();
    return pool;
  };
  // Each curl pool holds as many handles as the first number given to its group's
  // WorkerPool::create, for example 20 and 20 for download. The eval group gets no curl pool. A
  // null pool from create makes that group's acquire return nullptr.
  pools.upload.pool = WorkerPool::create(2, 20);
  pools.upload.curlPool = makeCurlPool(2);
  pools.download.pool = WorkerPool::create(20, 100);
  pools.download.curlPool = makeCurlPool(20);
  pools.eval.pool = WorkerPool::create(2, 20);
  pools.cache.pool = WorkerPool::create(kCacheWorkers, 100);
  pools.cache.curlPool = makeCurlPool(kCacheWorkers);
  return true;
}

void RunningEngine::destroyPools() {
  EnginePools& pools = *pools_;
  StopGroup(pools, pools.upload);
  StopGroup(pools, pools.download);
  StopGroup(pools, pools.eval);
  StopGroup(pools, pools.cache);
  // Groups stop before the general pool goes, so their jobs can still borrow general handles while
  // StopGroup waits for them. The general pool is moved out under the lock and freed when general
  // leaves scope, outside it.
  std::unique_ptr<CurlHandlePool> general;
  {
    std::unique_lock<std::shared_mutex> lock(pools.poolsLock);
    general = std::move(pools.curlPool);
  }
}

CURL* RunningEngine::acquireCurlHandle() { return AcquireFrom(*pools_, pools_->curlPool); }
bool RunningEngine::releaseCurlHandle(CURL* handle) {
  return ReleaseTo(*pools_, pools_->curlPool, handle);
}
CURL* RunningEngine::acquireUploadCurlHandle() {
  return AcquireFrom(*pools_, pools_->upload.curlPool);
}
bool RunningEngine::releaseUploadCurlHandle(CURL* handle) {
  return ReleaseTo(*pools_, pools_->upload.curlPool, handle);
}
CURL* RunningEngine::acquireDownloadCurlHandle() {
  return AcquireFrom(*pools_, pools_->download.curlPool);
}
bool RunningEngine::releaseDownloadCurlHandle(CURL* handle) {
  return ReleaseTo(*pools_, pools_->download.curlPool, handle);
}
CURL* RunningEngine::acquireCacheCurlHandle() {
  return AcquireFrom(*pools_, pools_->cache.curlPool);
}
bool RunningEngine::releaseCacheCurlHandle(CURL* handle) {
  return ReleaseTo(*pools_, pools_->cache.curlPool, handle);
}

bool RunningEngine::addUploadJob(const std::string& messageName, CefRefPtr<CefBrowser> browser,
                                 JobFunction job, int number, const std::string& uuid,
                                 const std::string& localFile, int messageId) {
  UploadJob record;
  record.messageName = messageName;
  record.browser = std::move(browser);
  record.number = number;
  record.uuid = uuid;
  record.localFile = localFile;
  record.messageId = messageId;
  // Returns false when the upload group has no pool, before startUp or after shutdown; the job is
  // then never run.
  return AddJob(*pools_, pools_->upload, std::move(record), std::move(job));
}

// Records leave a group only through these remove methods, a failed add, or StopGroup's clear.
UploadJob* RunningEngine::getUploadJob(int jobId) { return pools_->upload.jobs.get(jobId); }
void RunningEngine::removeUploadJob(int jobId) { pools_->upload.jobs.remove(jobId); }

bool RunningEngine::addDownloadJob(const std::string& messageName, CefRefPtr<CefBrowser> browser,
                                   JobFunction job, int firstNumber, int secondNumber,
                                   const std::string& firstText, const std::string& secondText) {
  return AddJob(*pools_, pools_->download,
                TwoNumberTwoTextRecord<DownloadJob>(messageName, std::move(browser), firstNumber,
                                                    secondNumber, firstText, secondText),
                std::move(job));
}

DownloadJob* RunningEngine::getDownloadJob(int jobId) { return pools_->download.jobs.get(jobId); }
void RunningEngine::removeDownloadJob(int jobId) { pools_->download.jobs.remove(jobId); }

bool RunningEngine::addEvalJob(const std::string& messageName, CefRefPtr<CefBrowser> browser,
                               JobFunction job, int firstNumber, int secondNumber,
                               const std::string& firstText, const std::string& secondText) {
  return AddJob(*pools_, pools_->eval,
                TwoNumberTwoTextRecord<EvalJob>(messageName, std::move(browser), firstNumber,
                                                secondNumber, firstText, secondText),
                std::move(job));
}

EvalJob* RunningEngine::getEvalJob(int jobId) { return pools_->eval.jobs.get(jobId); }
void RunningEngine::removeEvalJob(int jobId) { pools_->eval.jobs.remove(jobId); }

bool RunningEngine::addCacheJob(JobFunction job, int number, const std::string& text) {
  CacheJob record;
  record.number = number;
  record.text = text;
  return AddJob(*pools_, pools_->cache, std::move(record), std::move(job));
}

CacheJob* RunningEngine::getCacheJob(int jobId) { return pools_->cache.jobs.get(jobId); }
void RunningEngine::removeCacheJob(int jobId) { pools_->cache.jobs.remove(jobId); }

// --- Registries

std::string RunningEngine::parkMessagePayload(const std::u16string& payload) {
  // Each payload is parked under a fresh UUID. takeMessagePayload hands it back once and erases
  // it, so a second take with the same id, like an unknown id, gets an empty string.
  std::string uuid = platform::NewUuidText();
  std::lock_guard<std::mutex> lock(registries_->payloadLock);
  registries_->messagePayloads[uuid] = payload;
  return uuid;
}

std::u16string RunningEngine::takeMessagePayload(const std::string& uuid) {
  std::lock_guard<std::mutex> lock(registries_->payloadLock);
  auto it = registries_->messagePayloads.find(uuid);
  if (it == registries_->messagePayloads.end()) return std::u16string();
  // Moved out before the erase, so the payload is not copied.
  std::u16string payload = std::move(it->second);
  registries_->messagePayloads.erase(it);
  return payload;
}

void RunningEngine::markPageCached(const std::string& key) {
  std::lock_guard<std::mutex> lock(registries_->pageCacheLock);
  // emplace leaves an existing key unchanged; only true is ever stored here, so repeated marks
  // change nothing.
  registries_->cachedPages.emplace(key, true);
}

bool RunningEngine::isPageCached(const std::string& key) const {
  std::lock_guard<std::mutex> lock(registries_->pageCacheLock);
  auto it = registries_->cachedPages.find(key);
  return it != registries_->cachedPages.end() && it->second;
}

// --- Keyword maps

void RunningEngine::addWordKeyWord(std::string& word, const KeyWordEntry& entry) {
  const std::string key = KeyWordKey(word);
  if (key.empty()) return;
  std::unique_lock<std::shared_mutex> lock(userMaps_->keyWordsLock);
  // operator[] replaces the stored entry, so the last entry added for a key wins; " Apple" and
  // "apple" share one slot.
  userMaps_->wordKeyWords[key] = entry;
}

void RunningEngine::addIdKeyWord(int kid, const KeyWordEntry& entry) {
  // Ids of 0 or below are never stored, and getIdKeyWord answers them with a default entry without
  // taking the lock.
  if (kid <= 0) return;
  std::unique_lock<std::shared_mutex> lock(userMaps_->keyWordsLock);
  userMaps_->idKeyWords[kid] = entry;
}

KeyWordEntry RunningEngine::getWordKeyWord(std::string& word) const {
  const std::string key = KeyWordKey(word);
  if (key.empty()) return KeyWordEntry();
  std::shared_lock<std::shared_mutex> lock(userMaps_->keyWordsLock);
  auto it = userMaps_->wordKeyWords.find(key);
  return it == userMaps_->wordKeyWords.end() ? KeyWordEntry() : it->second;
}

KeyWordEntry RunningEngine::getIdKeyWord(int id) const {
  if (id <= 0) return KeyWordEntry();
  std::shared_lock<std::shared_mutex> lock(userMaps_->keyWordsLock);
  auto it = userMaps_->idKeyWords.find(id);
  return it == userMaps_->idKeyWords.end() ? KeyWordEntry() : it->second;
}

void RunningEngine::clearKeyWords() {
  std::unique_lock<std::shared_mutex> lock(userMaps_->keyWordsLock);
  userMaps_->wordKeyWords.clear();
  userMaps_->idKeyWords.clear();
}

// --- Menu cache

void RunningEngine::setMenuString(const std::string& menu) {
  // Opens the current user's database on demand. With no user or a failed open, the menu is not
  // saved and nothing is reported.
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return;
  try {
    sql::Table table(database.getHandle(), "ovt_initializeInfo", sql::kOvtInitializeInfo);
    if (!table.exists()) table.create();
    // Only the top matching row is updated if several rows match. With no match, a new row is
    // added with the same item name.
    table.open(" initItem == 'menuString'");
    if (sql::Record* stored = table.getTopRecord()) {
      stored->setString("initValue", menu);
      table.updateRecord(stored);
    } else {
      sql::Record row(table.fields());
      row.setString("initItem", "menuString");
      row.setString("initValue", menu);
      table.addRecord(&row);
    }
  } catch (const sql::Exception&) {
  }
}

// --- Module values

bool RunningEngine::setUserModuleList(const std::vector<std::string>& list) {
  // Built aside and swapped in, so readers never see a half-filled map.
  std::map<std::string, int> modules;
  std::vector<std::string> pieces;
  for (const std::string& text : list) {
    // An entry is stored only when SplitString yields exactly two pieces, name and mask. atoi
    // turns a mask that is not a number into 0, and emplace keeps the first mask of a repeated
    // name.
    SplitString(pieces, text, "@", false);
    if (pieces.size() == 2) modules.emplace(pieces[0], std::atoi(pieces[1].c_str()));
  }
  std::unique_lock<std::shared_mutex> lock(userMaps_->modulesLock);
  userMaps_->userModules.swap(modules);
  // Always true. The old map is swapped into modules and freed when the function returns.
  return true;
}

int RunningEngine::getUserModuleMaskByMId(const std::string& key) const {
  std::shared_lock<std::shared_mutex> lock(userMaps_->modulesLock);
  auto it = userMaps_->userModules.find(key);
  // An unknown module reads as mask 0, the same as after clearUserModules.
  return it == userMaps_->userModules.end() ? 0 : it->second;
}

void RunningEngine::clearUserModules() {
  std::unique_lock<std::shared_mutex> lock(userMaps_->modulesLock);
  userMaps_->userModules.clear();
}

// --- Unit maps

void RunningEngine::setUnitContents(UnitContentMap contents) {
  std::unique_lock<std::shared_mutex> lock(units_->contentsLock);
  // The old map is swapped into the parameter, which is destroyed after the lock is released, so
  // freeing it does not hold up readers.
  units_->contents.swap(contents);
}

bool RunningEngine::getUnitInfo(int unitId, int unitType, std::string& unitName,
                                std::string& content) const {
  std::shared_lock<std::shared_mutex> lock(units_->contentsLock);
  // The contents map is keyed id first: {unitId, unitType}.
  auto it = units_->contents.find(UnitKey{unitId, unitType});
  if (it == units_->contents.end()) return false;
  unitName = it->second.unitName;
  content = it->second.content;
  return true;
}

bool RunningEngine::isUnitZipFileReady(int unitType, int unitId) const {
  std::shared_lock<std::shared_mutex> lock(units_->packagesLock);
  // The package map is keyed type first: {unitType, unitId}. An entry with ready false reads the
  // same as a missing one.
  auto it = units_->packages.find(UnitKey{unitType, unitId});
  return it != units_->packages.end() && it->second.ready;
}

// --- Counters and clock

int RunningEngine::nextRequestSerial() { return ++session_->requestSerial; }

void RunningEngine::setServerTime(int64_t seconds) {
  // 9999-12-31 23:59:59 UTC. A clock from a reply beyond it is no clock, and bounding it keeps
  // the server clock in milliseconds (the request key) within 64 bits.
  constexpr int64_t kLatestServerTime = 253402300799;
  if (seconds <= 0 || seconds > kLatestServerTime) return;
  // Tested and stored under one lock: of two first setters exactly one stores.
  std::lock_guard<std::mutex> lock(session_->serverTimeLock);
  // Only the first valid time is kept, and later replies are ignored for the rest of the run, so
  // the offset from the local clock stays fixed.
  if (session_->serverTime > 0) return;
  session_->serverTime = seconds;
  session_->serverTimeSetAt = Now();
}

int64_t RunningEngine::getServerTime() const {
  std::lock_guard<std::mutex> lock(session_->serverTimeLock);
  const int64_t now = Now();
  // Example: the server said 1000 when the local clock read 900, so at local 950 this returns 950
  // - 900 + 1000 = 1050. Before any set, local time is returned.
  return session_->serverTime > 0 ? now - session_->serverTimeSetAt + session_->serverTime : now;
}

int64_t RunningEngine::localNow() const {
  const int64_t fixed = fixedLocalNow_.load();
  // A fixed time from setLocalNow overrides the clock. setLocalNow with 0 or a negative value
  // stores 0, which gives the real clock again.
  return fixed > 0 ? fixed : Now();
}

void RunningEngine::setLocalNow(int64_t seconds) { fixedLocalNow_ = seconds > 0 ? seconds : 0; }

// --- Files

bool RunningEngine::openMimeDetector() {
  std::lock_guard<std::mutex> lock(files_->magicLock);
  // Any earlier handle is closed first, so calling this again after startUp does not leave a
  // handle open.
  if (files_->magicCookie != nullptr) magic_close(files_->magicCookie);
  // MAGIC_ERROR: a file that cannot be read gives no answer instead of an error text that
  // would pass for a type.
  files_->magicCookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
  if (files_->magicCookie == nullptr) return false;
  const std::string beside = programFolder_ + "/magic.mgc";
  // A magic.mgc in the program folder comes first. If it is missing or fails to load, the
  // library's default database is tried. If both fail, the handle is closed and getMimeType
  // returns empty strings.
  if (PathExists(beside) && magic_load(files_->magicCookie, beside.c_str()) == 0) return true;
  if (magic_load(files_->magicCookie, nullptr) == 0) return true;
  magic_close(files_->magicCookie);
  files_->magicCookie = nullptr;
  return false;
}

void RunningEngine::closeMimeDetector() {
  std::lock_guard<std::mutex> lock(files_->magicLock);
  if (files_->magicCookie != nullptr) magic_close(files_->magicCookie);
  files_->magicCookie = nullptr;
}

std::string RunningEngine::getMimeType(const std::string& path) {
  // A detector handle serves one caller at a time.
  std::lock_guard<std::mutex> lock(files_->magicLock);
  if (files_->magicCookie == nullptr) return std::string();
  const char* type = magic_file(files_->magicCookie, path.c_str());
  // The text belongs to the handle and is copied into a std::string while the lock is still held,
  // before another caller can overwrite it.
  return type != nullptr ? std::string(type) : std::string();
}

int RunningEngine::decodeMp3ToWav(const std::string& mp3Path, const std::string& wavPath) {
  // Decodes run one at a time under mp3DecodeLock. The status text the decoder fills is not
  // returned, and the progress callback always returns true.
  std::lock_guard<std::mutex> lock(files_->mp3DecodeLock);
  char status[platform::kMp3StatusSize] = {};
  return platform::DecodeMp3ToWav(mp3Path, wavPath, status, sizeof status,
                                  [](int64_t, int64_t) { return true; });
}

}  // namespace core
