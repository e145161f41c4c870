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

class SqlConnection {
 public:
  // Opens (creating when missing) the file and applies the connection settings: foreign keys on,
  // recursive triggers off, WAL journal, a busy time-out, synchronous FULL. Answers an error text on
  // failure.
  static std::optional<std::string> open(const std::filesystem::path& file, std::unique_ptr<SqlConnection>& out);

  // Runs one statement and answers [rows affected, last inserted id], both 0 when the statement
  // changed or inserted nothing.
  Answer execute(const std::string& sql, const json& values);
  // Runs one statement and answers its rows as objects keyed by column name.
  Answer select(const std::string& sql, const json& values);

  // Rolls back whatever transaction is open and puts the connection settings back to their defaults.
  void reset_for_new_page();
  bool in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  explicit SqlConnection(sqlite3* db) : db_(db) {}
  std::optional<std::string> apply_settings();

  std::unique_ptr<sqlite3, Closer> db_;
};

// Writes a copy of the database file `source` at `target` with SQLite's online backup, read through
// a read-only connection of its own (never by opening the file outside SQLite, which would drop the
// locks of the connections on it). The copy is one state of the database, the last committed one,
// and passes "PRAGMA integrity_check". A failed copy leaves no new file. Answers the failure text.
std::optional<std::string> backup_database_file(const std::filesystem::path& source,
                                                const std::filesystem::path& target);

}  // namespace webshell
