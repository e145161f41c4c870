// The check of the database files at start. Once the program has started, each file of the data
// folder is read through by SQLite's quick check ("PRAGMA quick_check": every page of every b-tree,
// without matching the indexes to their tables), on a thread of its own with a read-only connection
// of its own, beside the page's own start: the statements of the page never wait for it. The page
// asks for a file's verdict ("plugin:sql|check") before its start writes anything, and shows a
// damaged file to the user.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "src/webshell/services/sql_connection.hpp"

namespace webshell {

// The quick check of one file: whole when it does not exist, not checked when it cannot be opened
// (the load then says why). `running` sees the check's connection while it runs.
FileVerdict quick_check_file(const std::filesystem::path& file, const std::function<void(sqlite3*)>& running);

class FileChecks {
 public:
  using Done = std::function<void(const FileVerdict&)>;

  // `may_open`, asked on the checking thread before the first file, tells whether the files may be
  // opened at all; when they may not, every verdict is "not checked" and no file is opened.
  FileChecks(std::vector<std::filesystem::path> files, std::function<bool()> may_open)
      : files_(std::move(files)), may_open_(std::move(may_open)) {}
  ~FileChecks();  // interrupts a check still running

  // Starts the checks, once; later calls do nothing.
  void start();
  // Calls `done` with the verdict of `file`, one of the files, once it is known: at once when it is,
  // else from the checking thread.
  void when_checked(const std::filesystem::path& file, Done done);

 private:
  void run();

  const std::vector<std::filesystem::path> files_;
  const std::function<bool()> may_open_;
  std::mutex mutex_;
  std::map<std::filesystem::path, FileVerdict> verdicts_;
  std::map<std::filesystem::path, std::vector<Done>> waiting_;
  sqlite3* running_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace webshell
