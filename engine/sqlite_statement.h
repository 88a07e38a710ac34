#pragma once
// What the preference store's database and the works backup both need of SQLite.

#include <sqlite3.h>

#include <string>

namespace tesserae {

inline std::string SqliteError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Runs `sql`; on failure, `error` says why.
inline bool SqliteExec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : SqliteError(db);
  sqlite3_free(message);
  return false;
}

// A statement freed when it goes out of scope.
struct SqliteStatement {
  sqlite3_stmt* s = nullptr;
  SqliteStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~SqliteStatement() { sqlite3_finalize(s); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  explicit operator bool() const { return s != nullptr; }
};

}  // namespace tesserae
