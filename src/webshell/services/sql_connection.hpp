// One SQLite connection and the statements run on it. Not thread-safe: the SQL service touches a
// connection from its one worker thread only.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "src/webshell/invocation.hpp"

namespace webshell {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

class SqlConnection {
 public:
  // Opens (creating when missing) the file and applies the connection settings: foreign keys on,
  // recursive triggers off, WAL journal, a busy time-out, synchronous FULL, and the functions of
  // sql_text_functions.hpp and sql_money_functions.hpp. Answers an error text on failure.
  static std::optional<std::string> open(const std::filesystem::path& file, std::unique_ptr<SqlConnection>& out);

  // Runs one statement and answers [rows affected, last inserted id], both 0 when the statement
  // changed or inserted nothing.
  Answer execute(const std::string& sql, const json& values);
  // Runs one statement and answers {"columns": [its column names, in order, repeats kept], "rows":
  // [one list of values per row, in the columns' order]}.
  Answer select(const std::string& sql, const json& values);

  // Rolls back whatever transaction is open and puts the connection settings back to their defaults.
  void reset_for_new_page();
  bool in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

 private:
  explicit SqlConnection(sqlite3* db) : db_(db) {}
  std::optional<std::string> apply_settings();

  SqliteHandle db_;
};

// Opens `file` with `flags` (plus no connection mutex and extended result codes) and the busy
// time-out of every connection. Answers the failure text.
std::optional<std::string> open_sqlite(const std::filesystem::path& file, int flags, SqliteHandle& out);

// What a check pragma ("PRAGMA quick_check", "PRAGMA integrity_check") says of the file of `db`:
// whole; damaged, with its findings joined by "; " or the engine's text of the damage it met; or not
// checked, when the check itself failed for another reason (a busy file, a file that is no database
// at all), with that failure.
struct FileVerdict {
  enum class State { Whole, Damaged, Unchecked };
  State state = State::Whole;
  std::string detail;
};
FileVerdict check_file(sqlite3* db, const char* pragma);

}  // namespace webshell
