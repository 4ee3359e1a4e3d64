#pragma once
// EngineDatabases: RunningEngine's database part, the system and the user database with the
// current user id. userDbLock guards switching and opening the user database, readyUserDbLock
// the handle given out, systemDbLock opening the system database.

#include <atomic>
#include <mutex>

#include "core/user_database.h"
#include "db/database.h"

namespace core {

struct EngineDatabases {
  // The opener's lock: the current user id and the user database's connection change only
  // under it.
  std::mutex userDbLock;
  std::atomic<int> curUserId{-1};
  sql::Database userDb;
  // The connection the opener is done with and its user, handed out without userDbLock.
  // Never held while waiting for anything else.
  std::mutex readyUserDbLock;
  UserDatabase readyUserDb;  // guarded by readyUserDbLock; written under userDbLock
  // Held while the system database opens, so that two first users cannot open it at once.
  std::mutex systemDbLock;
  sql::Database systemDb;
  // True once the opener is done with the connection the database holds: a caller that finds
  // it open but not ready waits for the opener. Written under systemDbLock.
  std::atomic<bool> systemDbReady{false};
};

}  // namespace core
