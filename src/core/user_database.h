#pragma once
// UserDatabase: the current user's database as RunningEngine::openUserDatabase hands it out, a
// handle on the connection that was opened for one user id, together with that id. A plain
// value, copied freely and used on any thread; the engine's database must outlive it.

#include "db/database.h"

namespace core {

class UserDatabase {
 public:
  // Not open: there was no user, or the user's file could not be opened.
  UserDatabase() = default;

  // True when the connection was open for userId() when this value was handed out. Tables,
  // record sets and transactions built on getHandle() run on that connection only: once a
  // switch of user (or shutdown) has closed it, every statement on the handle throws
  // sql::Exception, so nothing taken for one user ever reaches another user's file.
  bool isOpen() const { return userId_ > 0; }
  sql::Handle getHandle() const { return handle_; }
  // The user the connection belongs to; -1 when not open.
  int userId() const { return userId_; }

 private:
  friend class RunningEngine;
  UserDatabase(sql::Handle handle, int userId) : handle_(handle), userId_(userId) {}

  sql::Handle handle_;
  int userId_ = -1;
};

}  // namespace core
