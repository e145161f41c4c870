// The one home of the texts the SQL service answers for the engine's failures. The failures a user
// can meet (a full disk, a read-only file or folder, a database busy in another program, a damaged
// file, a disk that fails to read or write) get a French sentence that says what happened and what
// to do, followed by the engine's own text in brackets for support; any other failure answers the
// engine's text alone ("SQLite error N: message"), which callers may test (a constraint's name, "no
// such column").
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace webshell {

// A path as the French texts show it: « path ».
std::string quoted(const std::filesystem::path& path);

// The engine's own text of the last failure on `db`: "SQLite error N: message".
std::string engine_text(sqlite3* db);

// The text of the last failure on `db`, a connection on `file` (by default the file `db` has open).
std::string engine_failure(sqlite3* db, const std::filesystem::path& file = {});

// The French sentence for a failure of extended code `code` (with the system's `error_number`, 0 when
// none) on `file`; std::nullopt for a failure a user does not meet.
std::optional<std::string> user_failure_text(int code, int error_number, const std::filesystem::path& file);

// The French text for the system's failure `error_number` while making or writing `file` outside
// SQLite: the sentences of a full disk, a read-only folder and a failing disk, else one that gives the
// system's error number.
std::string write_failure_text(int error_number, const std::filesystem::path& file);

// The sentence for a damaged file, also said when a copy fails its integrity check.
std::string damaged_file_text(const std::filesystem::path& file);

}  // namespace webshell
