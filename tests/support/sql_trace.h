#pragma once
// SqlTrace: while it lives, every SQLite connection the process opens records the statements it
// runs, and can be made to fail its n-th schema change. Tests use it to see exactly which
// statements an opener runs and to break an upgrade part-way. One SqlTrace at a time; the
// recorded state is guarded, so connections may be used from several threads.

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class SqlTrace {
 public:
  SqlTrace() {
    {
      std::lock_guard<std::mutex> lock(state().mutex);
      state().statements.clear();
      state().schema_changes = 0;
      state().fail_at = 0;
      state().active = true;
    }
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&SqlTrace::attach));
  }
  ~SqlTrace() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&SqlTrace::attach));
    std::lock_guard<std::mutex> lock(state().mutex);
    state().active = false;  // connections still open stay hooked but record nothing
  }
  SqlTrace(const SqlTrace&) = delete;
  SqlTrace& operator=(const SqlTrace&) = delete;

  // The statements run since construction or the last clear(), in order.
  std::vector<std::string> statements() const {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().statements;
  }
  // Forgets the statements and the schema changes counted so far.
  void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().statements.clear();
    state().schema_changes = 0;
  }
  // Schema changes (CREATE TABLE, ALTER TABLE, CREATE VIEW, DROP VIEW, COMMIT) prepared since
  // construction, the last clear() or the last failSchemaChange().
  int schemaChanges() const {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().schema_changes;
  }
  // From now on, the n-th schema change fails as not authorised (SQLITE_AUTH); 0 fails none.
  void failSchemaChange(int n) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().schema_changes = 0;
    state().fail_at = n;
  }

 private:
  struct State {
    std::mutex mutex;
    bool active = false;
    std::vector<std::string> statements;
    int schema_changes = 0;
    int fail_at = 0;
  };

  // Never destroyed: connections keep pointing at it after the SqlTrace is gone.
  static State& state() {
    static State* state = new State();
    return *state;
  }

  static int attach(sqlite3* connection, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &SqlTrace::onStatement, nullptr);
    sqlite3_set_authorizer(connection, &SqlTrace::onAuthorize, nullptr);
    return SQLITE_OK;
  }

  static int onStatement(unsigned, void*, void*, void* text) {
    const char* sql = static_cast<const char*>(text);
    if (std::strncmp(sql, "--", 2) == 0) return 0;  // a trigger's inner statement
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().active) state().statements.push_back(sql);
    return 0;
  }

  static int onAuthorize(void*, int action, const char* first, const char*, const char*,
                         const char*) {
    bool change = action == SQLITE_CREATE_TABLE || action == SQLITE_ALTER_TABLE ||
                  action == SQLITE_CREATE_VIEW || action == SQLITE_DROP_VIEW ||
                  (action == SQLITE_TRANSACTION && std::strcmp(first, "COMMIT") == 0);
    if (!change) return SQLITE_OK;
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().active) return SQLITE_OK;
    ++state().schema_changes;
    return state().schema_changes == state().fail_at ? SQLITE_DENY : SQLITE_OK;
  }
};

}  // namespace testsupport
