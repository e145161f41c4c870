#include "src/webshell/services/sql_connection.hpp"

#include "src/webshell/json_text.hpp"
#include "src/webshell/services/sql_failure.hpp"
#include "src/webshell/services/sql_money_functions.hpp"
#include "src/webshell/services/sql_text_functions.hpp"

#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

namespace webshell {

namespace {

constexpr int kBusyTimeoutMs = 5000;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Files stay confined to the data folder: ATTACH and VACUUM INTO may not name a file. A nameless
// database (the temporary one plain VACUUM attaches) or an in-memory one is harmless; a name the
// engine only knows once bound (file == nullptr) is refused.
int confine_attached_files(void*, int action, const char* file, const char*, const char*, const char*) {
  if (action != SQLITE_ATTACH) return SQLITE_OK;
  if (file != nullptr && (*file == '\0' || std::strcmp(file, ":memory:") == 0)) return SQLITE_OK;
  return SQLITE_DENY;
}

// Prepares the one statement of `sql`. Refuses an empty text and a text holding a second
// statement; a tail of blanks, semicolons and comments is accepted.
std::optional<std::string> prepare_one(sqlite3* db, const std::string& sql, Statement& out) {
  const char* tail = nullptr;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK) {
    return engine_failure(db);
  }
  if (raw == nullptr) return "No SQL statement to run";
  out.reset(raw);
  const char* end = sql.data() + sql.size();
  while (tail != nullptr && tail < end) {
    sqlite3_stmt* extra = nullptr;
    const char* next = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &extra, &next);
    Statement guard(extra);
    if (rc != SQLITE_OK || extra != nullptr) return "Only one SQL statement per call is allowed";
    if (next == nullptr || next == tail) break;
    tail = next;
  }
  return std::nullopt;
}

// The value number a placeholder takes: "?" its slot, "?N" its number (SQLite gives it slot N),
// "$N" its number. Other names are refused.
std::optional<size_t> placeholder_number(sqlite3_stmt* statement, int slot) {
  const char* name = sqlite3_bind_parameter_name(statement, slot);
  if (name == nullptr || name[0] == '?') return static_cast<size_t>(slot);
  if (name[0] != '$') return std::nullopt;
  const char* digits = name + 1;
  const char* end = digits + std::strlen(digits);
  size_t number = 0;
  auto [stop, error] = std::from_chars(digits, end, number);
  if (error != std::errc() || stop != end || digits == end || number == 0) return std::nullopt;
  return number;
}

std::optional<std::string> bind_value(sqlite3_stmt* statement, int slot, const json& value, size_t position) {
  int rc = SQLITE_OK;
  switch (value.type()) {
    case json::value_t::null:
      rc = sqlite3_bind_null(statement, slot);
      break;
    case json::value_t::boolean:
      rc = sqlite3_bind_int(statement, slot, value.get<bool>() ? 1 : 0);
      break;
    case json::value_t::number_integer:
      rc = sqlite3_bind_int64(statement, slot, value.get<int64_t>());
      break;
    case json::value_t::number_unsigned: {
      const auto number = value.get<uint64_t>();
      rc = number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
               ? sqlite3_bind_int64(statement, slot, static_cast<int64_t>(number))
               : sqlite3_bind_double(statement, slot, static_cast<double>(number));
      break;
    }
    case json::value_t::number_float:
      rc = sqlite3_bind_double(statement, slot, value.get<double>());
      break;
    case json::value_t::string: {
      // The values outlive the statement, so SQLite need not copy the text.
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(statement, slot, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
      break;
    }
    default:
      return "Unsupported value at position " + std::to_string(position) +
             ": only text, numbers, booleans and null can be bound";
  }
  if (rc != SQLITE_OK) return engine_failure(sqlite3_db_handle(statement));
  return std::nullopt;
}

std::optional<std::string> bind_all(sqlite3_stmt* statement, const json& values) {
  if (!values.is_null() && !values.is_array()) return "The values must be a list";
  const size_t given = values.is_array() ? values.size() : 0;
  const int slots = sqlite3_bind_parameter_count(statement);
  std::vector<size_t> numbers(static_cast<size_t>(slots));
  size_t expected = 0;
  for (int slot = 1; slot <= slots; ++slot) {
    auto number = placeholder_number(statement, slot);
    if (!number) {
      return std::string("Unsupported placeholder ") + sqlite3_bind_parameter_name(statement, slot) +
             ": use ?, ?N or $N";
    }
    numbers[static_cast<size_t>(slot - 1)] = *number;
    expected = std::max(expected, *number);
  }
  if (expected != given) {
    return "The statement expects " + std::to_string(expected) + " values but " + std::to_string(given) + " were given";
  }
  for (int slot = 1; slot <= slots; ++slot) {
    const size_t number = numbers[static_cast<size_t>(slot - 1)];
    if (auto error = bind_value(statement, slot, values[number - 1], number)) return error;
  }
  return std::nullopt;
}

// Appends one column's value as JSON, typed by its storage class.
void append_column(std::string& out, sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      json_text::append_int(out, sqlite3_column_int64(statement, column));
      return;
    case SQLITE_FLOAT:
      json_text::append_double(out, sqlite3_column_double(statement, column));
      return;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      json_text::append_string(out,
                               std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
      return;
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
      out += bytes_to_json(data ? std::string(data, size) : std::string()).dump();
      return;
    }
    default:
      out += "null";
  }
}

}  // namespace

std::optional<std::string> open_sqlite(const std::filesystem::path& file, int flags, SqliteHandle& out) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  SqliteHandle db(raw);
  if (rc != SQLITE_OK) {
    if (raw == nullptr) return std::string(sqlite3_errstr(rc));
    // A sentence for the user names the file itself; the engine's text alone does not.
    const std::string failure = engine_failure(raw, file);
    return failure.starts_with("SQLite error") ? "Unable to open " + file.string() + ": " + failure : failure;
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  out = std::move(db);
  return std::nullopt;
}

FileVerdict check_file(sqlite3* db, const char* pragma) {
  // A file that is no database at all ("file is not a database") is not called damaged here: nothing
  // can go on with it, and opening it tells so.
  const auto failed = [db] {
    const bool damage = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CORRUPT;
    return FileVerdict{damage ? FileVerdict::State::Damaged : FileVerdict::State::Unchecked, engine_text(db)};
  };
  Statement statement;
  if (prepare_one(db, pragma, statement)) return failed();
  std::string findings;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    findings += (findings.empty() ? "" : "; ") + std::string(text ? text : "");
  }
  if (rc != SQLITE_DONE) return failed();
  if (findings == "ok") return {};
  return {FileVerdict::State::Damaged, findings};
}

std::optional<std::string> SqlConnection::open(const std::filesystem::path& file, std::unique_ptr<SqlConnection>& out) {
  SqliteHandle db;
  if (auto error = open_sqlite(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db)) return error;
  std::unique_ptr<SqlConnection> connection(new SqlConnection(db.release()));
  if (auto error = connection->apply_settings()) return error;
  out = std::move(connection);
  return std::nullopt;
}

std::optional<std::string> SqlConnection::apply_settings() {
  sqlite3* db = db_.get();
  sqlite3_set_authorizer(db, confine_attached_files, nullptr);
  if (auto error = register_text_functions(db)) return error;
  if (auto error = register_money_functions(db)) return error;
  for (const char* pragma :
       {"PRAGMA foreign_keys = ON", "PRAGMA recursive_triggers = OFF", "PRAGMA synchronous = FULL"}) {
    if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) return engine_failure(db);
  }
  auto mode = select("PRAGMA journal_mode = WAL", json::array());
  if (!mode.ok) return mode.value.get<std::string>();
  // The rows come back as JSON text, not as a tree; the one row holds the mode now in force.
  const json rows = answer_value(mode).value("rows", json::array());
  if (rows.empty() || !rows[0].is_array() || rows[0].empty() || rows[0][0] != "wal") {
    std::cerr << "[sql] the WAL journal could not be enabled; the file keeps its journal mode" << std::endl;
  }
  return std::nullopt;
}

Answer SqlConnection::execute(const std::string& sql, const json& values) {
  sqlite3* db = db_.get();
  Statement statement;
  if (auto error = prepare_one(db, sql, statement)) return Answer::reject(*error);
  if (auto error = bind_all(statement.get(), values)) return Answer::reject(*error);

  // SQLite keeps the last inserted id and the last change count across statements; this call must
  // answer 0 for a statement that inserted or changed nothing (an ignored INSERT OR IGNORE, a DDL
  // statement after an UPDATE). The previous id is put back for the SQL function last_insert_rowid().
  const int64_t total_before = sqlite3_total_changes64(db);
  const int64_t previous_id = sqlite3_last_insert_rowid(db);
  sqlite3_set_last_insert_rowid(db, 0);
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  const int64_t inserted_id = sqlite3_last_insert_rowid(db);
  if (inserted_id == 0) sqlite3_set_last_insert_rowid(db, previous_id);
  if (rc != SQLITE_DONE) return Answer::reject(engine_failure(db));
  const int64_t affected = sqlite3_total_changes64(db) != total_before ? sqlite3_changes64(db) : 0;
  return Answer::resolve(json::array({affected, inserted_id}));
}

Answer SqlConnection::select(const std::string& sql, const json& values) {
  sqlite3* db = db_.get();
  Statement statement;
  if (auto error = prepare_one(db, sql, statement)) return Answer::reject(*error);
  if (auto error = bind_all(statement.get(), values)) return Answer::reject(*error);

  // The answer is {"columns": [names], "rows": [[values], …]}, written straight to JSON text: the
  // names travel once rather than once per row (at tens of thousands of rows they were most of the
  // answer), and a JSON tree would cost more than the query.
  const int columns = sqlite3_column_count(statement.get());
  std::string text = "{\"columns\":[";
  for (int column = 0; column < columns; ++column) {
    if (column > 0) text.push_back(',');
    json_text::append_string(text, sqlite3_column_name(statement.get(), column));
  }
  text += "],\"rows\":[";
  int rc;
  bool first_row = true;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    text += first_row ? "[" : ",[";
    first_row = false;
    for (int column = 0; column < columns; ++column) {
      if (column > 0) text.push_back(',');
      append_column(text, statement.get(), column);
    }
    text.push_back(']');
  }
  if (rc != SQLITE_DONE) return Answer::reject(engine_failure(db));
  text += "]}";
  return Answer::resolve_json_text(std::move(text));
}

void SqlConnection::reset_for_new_page() {
  sqlite3* db = db_.get();
  if (in_transaction()) {
    if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK) {
      std::cerr << "[sql] rolled back the transaction left open by the previous page" << std::endl;
    } else {
      std::cerr << "[sql] could not roll back the previous page's transaction: " << sqlite3_errmsg(db) << std::endl;
    }
  }
  // A page that stopped between "PRAGMA foreign_keys = OFF" and "ON" must not leave them off.
  sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
}

}  // namespace webshell
