// The direct-SQLite side of bench/sql.ts: the same statements on the same file, straight through
// the C library, with the bridge's connection settings. Prints one JSON line of medians (ms).
// Usage: sql_direct FILE ONE_ROW_RUNS FULL_RUNS
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Prepares, binds, steps and reads every column of every row, as the bridge does for one call.
size_t run(sqlite3* db, const char* sql, const long* id) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  if (id) sqlite3_bind_int64(statement, 1, *id);
  size_t bytes = 0;
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
          bytes += static_cast<size_t>(sqlite3_column_int64(statement, c) & 1);
          break;
        case SQLITE_FLOAT:
          bytes += sqlite3_column_double(statement, c) > 0 ? 1 : 0;
          break;
        case SQLITE_TEXT:
          bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                               static_cast<size_t>(sqlite3_column_bytes(statement, c)))
                       .size();
          break;
        default:
          break;
      }
    }
  }
  sqlite3_finalize(statement);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sql_direct FILE ONE_ROW_RUNS FULL_RUNS\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  size_t sink = 0;
  std::vector<double> one, full;
  const int one_runs = std::atoi(argv[2]), full_runs = std::atoi(argv[3]);
  for (long i = 0; i < one_runs; ++i) {
    const long id = 1 + i % 10000;
    const auto t = clock::now();
    sink += run(db, "SELECT * FROM bench_rows WHERE id = ?", &id);
    one.push_back(ms(clock::now() - t));
  }
  for (int i = 0; i < full_runs; ++i) {
    const auto t = clock::now();
    sink += run(db, "SELECT * FROM bench_rows", nullptr);
    full.push_back(ms(clock::now() - t));
  }
  sqlite3_close(db);
  std::printf("{\"oneRow\":%.6f,\"fullTable\":%.6f,\"sink\":%zu}\n", median(one), median(full), sink);
  return 0;
}
