#include "core/running_engine.h"

#include <magic.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include "core/command_runner.h"
#include "core/engine_services.h"
#include "core/evaluator_folder.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"
#include "db/system_values.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "platform/mp3_decoder.h"
#include "platform/uuid.h"

namespace core {
namespace {

// Sent as Referer by the requests to outside hosts.
constexpr const char* kRefererUrl = "https://www.quillane.example/";

constexpr int kGeneralCurlHandles = 4;

// Clock requests made at start-up before the program starts offline.
constexpr int kPingTries = 3;

// "A" to "Z" become "a" to "z"; every other byte stays, so multi-byte characters are kept
// whatever the process's locale.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The key both keyword-map operations use: the word trimmed in place, then lower-cased.
std::string KeyWordKey(std::string& word) {
  TrimRight(word);
  TrimLeft(word);
  return LowerAscii(word);
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// True when database holds a connection its opener is done with. Open is tested first: ready
// is cleared before a connection opens and set once the opener is done with it, so a caller
// that sees both has seen that connection.
bool IsReady(const sql::Database& database, const std::atomic<bool>& ready) {
  return database.isOpen() && ready.load();
}

}  // namespace

bool operator<(const UnitKey& a, const UnitKey& b) {
  return std::tie(a.first, a.second) < std::tie(b.first, b.second);
}

bool IsDefaultKeyWordEntry(const KeyWordEntry& entry) {
  const KeyWordEntry fallback;
  return entry.pvValue == fallback.pvValue && entry.wvValue == fallback.wvValue &&
         entry.wcValue == fallback.wcValue && entry.formula == fallback.formula;
}

RunningEngine& RunningEngine::instance() {
  static RunningEngine engine;
  return engine;
}

RunningEngine::RunningEngine() = default;

RunningEngine::~RunningEngine() {
  destroyPools();
  closeMimeDetector();
}

// --- Configuration

void RunningEngine::configure(const std::string& programFolder, const std::string& serverUrl,
                              const std::string& apiUrl, const std::string& clientVersion) {
  programFolder_ = programFolder;
  serverUrl_ = serverUrl;
  apiUrl_ = apiUrl;
  clientVersion_ = clientVersion;
}

std::string RunningEngine::getResourceBaseUrl() const {
  std::lock_guard<std::mutex> lock(ossLock_);
  return ossInfo_.resourceBaseUrl.empty() ? serverUrl_ : ossInfo_.resourceBaseUrl;
}

std::string RunningEngine::getRefererUrl() const { return kRefererUrl; }

// --- Start-up and shutdown

void RunningEngine::startUp(const std::string& token, EngineServices& services) {
  services_ = &services;
  setArgToken(token);
  if (!curlInitialized_) curlInitialized_ = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;

  // Without a program folder every path below would name a folder at the file system's root.
  const bool haveFolder = !programFolder_.empty();
  if (haveFolder) {
    const std::string temp = programFolder_ + "/" + sql::kTempDir;
    if (IsDirectory(temp)) DeleteTree(temp);
    ::mkdir(temp.c_str(), 0777);
  }

  createCurlPool();

  setNetOnLine(false);
  for (int i = 0; i < kPingTries && !isNetOnLine(); ++i) {
    if (services.pingServer()) setNetOnLine(true);
  }

  if (haveFolder) {
    PrepareEvaluatorFolder(programFolder_);
    PrepareFfmpegFolder(programFolder_);

    const std::string unitRoot = programFolder_ + "/" + sql::kUnitZipDir;
    if (IsDirectory(unitRoot)) {
      // Asked whether or not the clock request succeeded. Only an accepted reply deletes
      // packages or moves the stamp, so a failed request loses nothing.
      std::vector<int> changed;
      std::string replyStamp;
      if (services.fetchModifiedUnits(getZipLogTimeStamp(), changed, replyStamp)) {
        DeleteModifiedUnitFolders(unitRoot, changed);
        if (!replyStamp.empty()) setZipLogTimeStamp(replyStamp);
      }
      UnitPackageMap installed = ScanUnitPackages(unitRoot);
      // merge moves only the keys not yet present: an entry already there keeps its state.
      changeUnitPackages([&installed](UnitPackageMap& packages) { packages.merge(installed); });
    } else {
      ::mkdir(unitRoot.c_str(), 0777);
    }
  }

  createWorkerPools();
  openMimeDetector();
}

void RunningEngine::shutDown() {
  destroyPools();
  if (curlInitialized_) {
    curl_global_cleanup();
    curlInitialized_ = false;
  }
  {
    std::lock_guard<std::mutex> lock(payloadLock_);
    messagePayloads_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(uploadQueueLock_);
    uploadQueue_.clear();
  }
  closeMimeDetector();
  try {
    std::lock_guard<std::mutex> lock(systemDbLock_);
    systemDb_.close();
  } catch (const sql::Exception&) {
  }
  try {
    std::lock_guard<std::mutex> lock(userDbLock_);
    userDb_.close();
    setReadyUserDatabase(UserDatabase());
  } catch (const sql::Exception&) {
  }
  // Cleared as it is read, so a second shutdown releases nothing twice.
  if (evalEngineStarted.exchange(false) && services_ != nullptr) services_->releaseEvalEngine();
}

// --- Session state

bool RunningEngine::isNetOnLine() const {
  std::lock_guard<std::mutex> lock(onlineLock_);
  return netOnline_;
}

void RunningEngine::setNetOnLine(bool online) {
  std::lock_guard<std::mutex> lock(onlineLock_);
  netOnline_ = online;
}

int64_t RunningEngine::getSessionKey() const {
  std::lock_guard<std::mutex> lock(sessionKeyLock_);
  return sessionKey_;
}

void RunningEngine::setSessionKey(int64_t key) {
  std::lock_guard<std::mutex> lock(sessionKeyLock_);
  sessionKey_ = key;
}

void RunningEngine::switchUser(int userId) {
  {
    std::lock_guard<std::mutex> lock(userDbLock_);
    // The old connection closes before the new id becomes visible: while the close waits for
    // the old user's statement or transaction, that thread may still ask for its database and
    // is answered the old one with the old id, never the new id with the old connection.
    userDb_.close();
    setReadyUserDatabase(UserDatabase());
    curUserId_.store(userId);
  }
  clearKeyWords();
  clearUserModules();
}

// --- Databases

sql::Database& RunningEngine::openSystemDatabase() {
  if (IsReady(systemDb_, systemDbReady_)) return systemDb_;
  return withSystemDatabase([this](sql::Database& db) -> sql::Database& {
    if (IsReady(db, systemDbReady_)) return db;  // another caller opened it while we waited
    systemDbReady_.store(false);
    sql::OpenSystemDatabase(db, AnsiToUtf8(programFolder_ + "/" + sql::kSysDbFile));
    // Also after a failure part-way: the tables done so far stay usable for the rest of the run.
    systemDbReady_.store(db.isOpen());
    return db;
  });
}

UserDatabase RunningEngine::readyUserDatabase() const {
  std::lock_guard<std::mutex> lock(readyUserDbLock_);
  return readyUserDb_;
}

void RunningEngine::setReadyUserDatabase(const UserDatabase& database) {
  std::lock_guard<std::mutex> lock(readyUserDbLock_);
  readyUserDb_ = database;
}

UserDatabase RunningEngine::openUserDatabase() {
  // The ready value was made by the opener from the connection it opened and the id it opened
  // it for, so the two always belong together however a switch interleaves.
  UserDatabase ready = readyUserDatabase();
  if (ready.isOpen()) return ready;
  std::lock_guard<std::mutex> lock(userDbLock_);
  ready = readyUserDatabase();
  if (ready.isOpen()) return ready;  // another caller opened it while we waited
  const int userId = curUserId_.load();
  if (userId <= 0) return UserDatabase();
  sql::OpenUserDatabase(userDb_, AnsiToUtf8(programFolder_ + "/" + std::to_string(userId) + ".db"));
  // Also after a failure part-way: the tables done so far stay usable until the next switch.
  if (!userDb_.isOpen()) return UserDatabase();
  ready = UserDatabase(userDb_.getHandle(), userId);
  setReadyUserDatabase(ready);
  return ready;
}

void RunningEngine::setLastLoginUserId(int userId) {
  sql::WriteLastLoginUserId(openSystemDatabase(), userId);
}

void RunningEngine::setZipLogTimeStamp(const std::string& stamp) {
  sql::WriteZipLogTimeStamp(openSystemDatabase(), AnsiToUtf8(stamp));
}

std::string RunningEngine::getZipLogTimeStamp() {
  return Utf8ToAnsi(sql::ReadZipLogTimeStamp(openSystemDatabase()));
}

int RunningEngine::getCurUserOrderType() const {
  std::lock_guard<std::mutex> lock(userInfoLock_);
  return orderType_;
}

void RunningEngine::setCurUserOrderType(int orderType) {
  std::lock_guard<std::mutex> lock(userInfoLock_);
  orderType_ = orderType;
}

std::string RunningEngine::getUserText(const std::string& field) const {
  std::lock_guard<std::mutex> lock(userInfoLock_);
  return field;
}

void RunningEngine::setUserText(std::string& field, const std::string& text) {
  std::lock_guard<std::mutex> lock(userInfoLock_);
  field = text;
}

std::string RunningEngine::getCurUserGradeName() const { return getUserText(gradeName_); }
void RunningEngine::setCurUserGradeName(const std::string& text) { setUserText(gradeName_, text); }
std::string RunningEngine::getCurUserName() const { return getUserText(username_); }
void RunningEngine::setCurUserName(const std::string& text) { setUserText(username_, text); }
std::string RunningEngine::getCurUserArea() const { return getUserText(area_); }
void RunningEngine::setCurUserArea(const std::string& text) { setUserText(area_, text); }
std::string RunningEngine::getCurUserCityId() const { return getUserText(cityId_); }
void RunningEngine::setCurUserCityId(const std::string& text) { setUserText(cityId_, text); }
std::string RunningEngine::getCurUserMsg() const { return getUserText(userMsg_); }
void RunningEngine::setCurUserMsg(const std::string& text) { setUserText(userMsg_, text); }

std::string RunningEngine::getArgToken() const {
  std::lock_guard<std::mutex> lock(tokenLock_);
  return argToken_;
}

void RunningEngine::setArgToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(tokenLock_);
  argToken_ = token;
  zorqToken_.clear();
}

void RunningEngine::clearArgToken() {
  std::lock_guard<std::mutex> lock(tokenLock_);
  argToken_.clear();
}

std::string RunningEngine::getZorqToken() const {
  std::lock_guard<std::mutex> lock(tokenLock_);
  return zorqToken_;
}

void RunningEngine::setZorqToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(tokenLock_);
  zorqToken_ = token;
  argToken_.clear();
}

void RunningEngine::clearZorqToken() {
  std::lock_guard<std::mutex> lock(tokenLock_);
  zorqToken_.clear();
}

void RunningEngine::setOssInfo(const std::string& accessKeyId, const std::string& accessKeySecret,
                               const std::string& bucket, const std::string& resourceBaseUrl) {
  std::lock_guard<std::mutex> lock(ossLock_);
  ossInfo_ = OssInfo{accessKeyId, accessKeySecret, bucket, resourceBaseUrl};
}

OssInfo RunningEngine::getOssInfo() const {
  std::lock_guard<std::mutex> lock(ossLock_);
  return ossInfo_;
}

void RunningEngine::setUpdateInfo(bool optional, const std::string& versionNo,
                                  const std::string& remark) {
  std::lock_guard<std::mutex> lock(updateLock_);
  updateInfo_ = UpdateInfo{optional, versionNo, remark};
}

bool RunningEngine::hasNewVersion() const {
  std::lock_guard<std::mutex> lock(updateLock_);
  return updateInfo_.optional;
}

UpdateInfo RunningEngine::getUpdateInfo() const {
  std::lock_guard<std::mutex> lock(updateLock_);
  return updateInfo_;
}

// --- Pools

bool RunningEngine::createCurlPool() {
  std::unique_lock<std::shared_mutex> lock(poolsLock_);
  if (curlPool_) return false;
  curlPool_ = CurlHandlePool::create(kGeneralCurlHandles);
  if (curlPool_) curlPool_->start();
  return true;
}

bool RunningEngine::createWorkerPools() {
  std::unique_lock<std::shared_mutex> lock(poolsLock_);
  if (upload_.pool || download_.pool || eval_.pool || cache_.pool) return false;
  auto makeCurlPool = [](int capacity) {
    std::unique_ptr<CurlHandlePool> pool = CurlHandlePool::create(capacity);
    if (pool) pool->start();
    return pool;
  };
  upload_.pool = WorkerPool::create(2, 20);
  upload_.curlPool = makeCurlPool(2);
  download_.pool = WorkerPool::create(20, 100);
  download_.curlPool = makeCurlPool(20);
  eval_.pool = WorkerPool::create(2, 20);
  cache_.pool = WorkerPool::create(20, 100);
  cache_.curlPool = makeCurlPool(20);
  return true;
}

template <typename Record>
void RunningEngine::stopGroup(JobGroup<Record>& group) {
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<CurlHandlePool> curlPool;
  {
    // Taken out under the lock so that adders see no pool from now on; stopped outside it,
    // because a running job may still add to or borrow from the pools while we wait for it.
    std::unique_lock<std::shared_mutex> lock(poolsLock_);
    pool = std::move(group.pool);
    curlPool = std::move(group.curlPool);
  }
  if (!pool) return;
  pool->destroy();
  pool.reset();
  // The group's jobs have ended: nothing uses its handles or records any more.
  curlPool.reset();
  group.jobs.clear();
}

void RunningEngine::destroyPools() {
  stopGroup(upload_);
  stopGroup(download_);
  stopGroup(eval_);
  stopGroup(cache_);
  std::unique_ptr<CurlHandlePool> general;
  {
    std::unique_lock<std::shared_mutex> lock(poolsLock_);
    general = std::move(curlPool_);
  }
}

CURL* RunningEngine::acquireFrom(const std::unique_ptr<CurlHandlePool>& pool) {
  std::shared_lock<std::shared_mutex> lock(poolsLock_);
  CURL* handle = nullptr;
  if (!pool || pool->acquire(&handle) != 1) return nullptr;
  return handle;
}

bool RunningEngine::releaseTo(const std::unique_ptr<CurlHandlePool>& pool, CURL* handle) {
  std::shared_lock<std::shared_mutex> lock(poolsLock_);
  return pool && handle != nullptr && pool->release(handle) == 1;
}

CURL* RunningEngine::acquireCurlHandle() { return acquireFrom(curlPool_); }
bool RunningEngine::releaseCurlHandle(CURL* handle) { return releaseTo(curlPool_, handle); }
CURL* RunningEngine::acquireUploadCurlHandle() { return acquireFrom(upload_.curlPool); }
bool RunningEngine::releaseUploadCurlHandle(CURL* handle) {
  return releaseTo(upload_.curlPool, handle);
}
CURL* RunningEngine::acquireDownloadCurlHandle() { return acquireFrom(download_.curlPool); }
bool RunningEngine::releaseDownloadCurlHandle(CURL* handle) {
  return releaseTo(download_.curlPool, handle);
}
CURL* RunningEngine::acquireCacheCurlHandle() { return acquireFrom(cache_.curlPool); }
bool RunningEngine::releaseCacheCurlHandle(CURL* handle) {
  return releaseTo(cache_.curlPool, handle);
}

template <typename Record>
bool RunningEngine::addJob(JobGroup<Record>& group, Record record, JobFunction job) {
  const int jobId = ++jobIdCounter_;
  record.jobId = jobId;
  // Entered before it is queued: the job may run before add returns.
  group.jobs.add(record);
  int result = -1;
  {
    std::shared_lock<std::shared_mutex> lock(poolsLock_);
    if (group.pool) result = group.pool->add(std::move(job), jobId);
  }
  if (result == 0) return true;
  group.jobs.remove(jobId);
  return false;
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
  return addJob(upload_, std::move(record), std::move(job));
}

UploadJob* RunningEngine::getUploadJob(int jobId) { return upload_.jobs.get(jobId); }
void RunningEngine::removeUploadJob(int jobId) { upload_.jobs.remove(jobId); }

namespace {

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

bool RunningEngine::addDownloadJob(const std::string& messageName, CefRefPtr<CefBrowser> browser,
                                   JobFunction job, int firstNumber, int secondNumber,
                                   const std::string& firstText, const std::string& secondText) {
  return addJob(download_,
                TwoNumberTwoTextRecord<DownloadJob>(messageName, std::move(browser), firstNumber,
                                                    secondNumber, firstText, secondText),
                std::move(job));
}

DownloadJob* RunningEngine::getDownloadJob(int jobId) { return download_.jobs.get(jobId); }
void RunningEngine::removeDownloadJob(int jobId) { download_.jobs.remove(jobId); }

bool RunningEngine::addEvalJob(const std::string& messageName, CefRefPtr<CefBrowser> browser,
                               JobFunction job, int firstNumber, int secondNumber,
                               const std::string& firstText, const std::string& secondText) {
  return addJob(eval_,
                TwoNumberTwoTextRecord<EvalJob>(messageName, std::move(browser), firstNumber,
                                                secondNumber, firstText, secondText),
                std::move(job));
}

EvalJob* RunningEngine::getEvalJob(int jobId) { return eval_.jobs.get(jobId); }
void RunningEngine::removeEvalJob(int jobId) { eval_.jobs.remove(jobId); }

bool RunningEngine::addCacheJob(JobFunction job, int number, const std::string& text) {
  CacheJob record;
  record.number = number;
  record.text = text;
  return addJob(cache_, std::move(record), std::move(job));
}

CacheJob* RunningEngine::getCacheJob(int jobId) { return cache_.jobs.get(jobId); }
void RunningEngine::removeCacheJob(int jobId) { cache_.jobs.remove(jobId); }

// --- Registries

std::string RunningEngine::parkMessagePayload(const std::u16string& payload) {
  std::string uuid = platform::NewUuidText();
  std::lock_guard<std::mutex> lock(payloadLock_);
  messagePayloads_[uuid] = payload;
  return uuid;
}

std::u16string RunningEngine::takeMessagePayload(const std::string& uuid) {
  std::lock_guard<std::mutex> lock(payloadLock_);
  auto it = messagePayloads_.find(uuid);
  if (it == messagePayloads_.end()) return std::u16string();
  std::u16string payload = std::move(it->second);
  messagePayloads_.erase(it);
  return payload;
}

void RunningEngine::markPageCached(const std::string& key) {
  std::lock_guard<std::mutex> lock(pageCacheLock_);
  cachedPages_.emplace(key, true);
}

bool RunningEngine::isPageCached(const std::string& key) const {
  std::lock_guard<std::mutex> lock(pageCacheLock_);
  auto it = cachedPages_.find(key);
  return it != cachedPages_.end() && it->second;
}

// --- Keyword maps

void RunningEngine::addWordKeyWord(std::string& word, const KeyWordEntry& entry) {
  const std::string key = KeyWordKey(word);
  if (key.empty()) return;
  std::unique_lock<std::shared_mutex> lock(keyWordsLock_);
  wordKeyWords_[key] = entry;
}

void RunningEngine::addIdKeyWord(int kid, const KeyWordEntry& entry) {
  if (kid <= 0) return;
  std::unique_lock<std::shared_mutex> lock(keyWordsLock_);
  idKeyWords_[kid] = entry;
}

KeyWordEntry RunningEngine::getWordKeyWord(std::string& word) const {
  const std::string key = KeyWordKey(word);
  if (key.empty()) return KeyWordEntry();
  std::shared_lock<std::shared_mutex> lock(keyWordsLock_);
  auto it = wordKeyWords_.find(key);
  return it == wordKeyWords_.end() ? KeyWordEntry() : it->second;
}

KeyWordEntry RunningEngine::getIdKeyWord(int id) const {
  if (id <= 0) return KeyWordEntry();
  std::shared_lock<std::shared_mutex> lock(keyWordsLock_);
  auto it = idKeyWords_.find(id);
  return it == idKeyWords_.end() ? KeyWordEntry() : it->second;
}

void RunningEngine::clearKeyWords() {
  std::unique_lock<std::shared_mutex> lock(keyWordsLock_);
  wordKeyWords_.clear();
  idKeyWords_.clear();
}

// --- Menu cache

void RunningEngine::setMenuString(const std::string& menu) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return;
  try {
    sql::Table table(database.getHandle(), "ovt_initializeInfo", sql::kOvtInitializeInfo);
    if (!table.exists()) table.create();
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
    SplitString(pieces, text, "@", false);
    if (pieces.size() == 2) modules.emplace(pieces[0], std::atoi(pieces[1].c_str()));
  }
  std::unique_lock<std::shared_mutex> lock(modulesLock_);
  userModules_.swap(modules);
  return true;
}

int RunningEngine::getUserModuleMaskByMId(const std::string& key) const {
  std::shared_lock<std::shared_mutex> lock(modulesLock_);
  auto it = userModules_.find(key);
  return it == userModules_.end() ? 0 : it->second;
}

void RunningEngine::clearUserModules() {
  std::unique_lock<std::shared_mutex> lock(modulesLock_);
  userModules_.clear();
}

// --- Unit maps

void RunningEngine::setUnitContents(UnitContentMap contents) {
  std::unique_lock<std::shared_mutex> lock(unitContentsLock_);
  unitContents_.swap(contents);
}

bool RunningEngine::getUnitInfo(int unitId, int unitType, std::string& unitName,
                                std::string& content) const {
  std::shared_lock<std::shared_mutex> lock(unitContentsLock_);
  auto it = unitContents_.find(UnitKey{unitId, unitType});
  if (it == unitContents_.end()) return false;
  unitName = it->second.unitName;
  content = it->second.content;
  return true;
}

bool RunningEngine::isUnitZipFileReady(int unitType, int unitId) const {
  std::shared_lock<std::shared_mutex> lock(unitPackagesLock_);
  auto it = unitPackages_.find(UnitKey{unitType, unitId});
  return it != unitPackages_.end() && it->second.ready;
}

// --- Counters and clock

int RunningEngine::nextRequestSerial() { return ++requestSerial_; }

void RunningEngine::setServerTime(int64_t seconds) {
  if (seconds <= 0) return;
  // Tested and stored under one lock: of two first setters exactly one stores.
  std::lock_guard<std::mutex> lock(serverTimeLock_);
  if (serverTime_ > 0) return;
  serverTime_ = seconds;
  serverTimeSetAt_ = Now();
}

int64_t RunningEngine::getServerTime() const {
  std::lock_guard<std::mutex> lock(serverTimeLock_);
  const int64_t now = Now();
  return serverTime_ > 0 ? now - serverTimeSetAt_ + serverTime_ : now;
}

// --- Files

bool RunningEngine::openMimeDetector() {
  std::lock_guard<std::mutex> lock(magicLock_);
  if (magicCookie_ != nullptr) magic_close(magicCookie_);
  // MAGIC_ERROR: a file that cannot be read gives no answer instead of an error text that
  // would pass for a type.
  magicCookie_ = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
  if (magicCookie_ == nullptr) return false;
  const std::string beside = programFolder_ + "/magic.mgc";
  if (PathExists(beside) && magic_load(magicCookie_, beside.c_str()) == 0) return true;
  if (magic_load(magicCookie_, nullptr) == 0) return true;
  magic_close(magicCookie_);
  magicCookie_ = nullptr;
  return false;
}

void RunningEngine::closeMimeDetector() {
  std::lock_guard<std::mutex> lock(magicLock_);
  if (magicCookie_ != nullptr) magic_close(magicCookie_);
  magicCookie_ = nullptr;
}

std::string RunningEngine::getMimeType(const std::string& path) {
  // A detector handle serves one caller at a time.
  std::lock_guard<std::mutex> lock(magicLock_);
  if (magicCookie_ == nullptr) return std::string();
  const char* type = magic_file(magicCookie_, path.c_str());
  return type != nullptr ? std::string(type) : std::string();
}

int RunningEngine::decodeMp3ToWav(const std::string& mp3Path, const std::string& wavPath) {
  std::lock_guard<std::mutex> lock(mp3DecodeLock_);
  char status[platform::kMp3StatusSize] = {};
  return platform::DecodeMp3ToWav(mp3Path, wavPath, status, sizeof status,
                                  [](int64_t, int64_t) { return true; });
}

}  // namespace core
