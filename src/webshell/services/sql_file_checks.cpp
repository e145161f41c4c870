/*
 * Checks the database files one after another on a single thread and hands each verdict to those
 * who asked. A caller finds the verdict already recorded, or leaves a callback that run() collects
 * in the same locked step that records it, so no request falls between the two.
 */
#include "src/webshell/services/sql_file_checks.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace webshell {

FileVerdict quick_check_file(const std::filesystem::path& file, const std::function<void(sqlite3*)>& running) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return {FileVerdict::State::Unchecked, "cannot look at the file"};
  }
  SqliteHandle db;
  if (auto error = open_sqlite(file, SQLITE_OPEN_READONLY, db)) return {FileVerdict::State::Unchecked, *error};
  running(db.get());
  FileVerdict verdict = check_file(db.get(), "PRAGMA quick_check");
  // Withdraws the connection while it is still open; the destructor could otherwise interrupt one
  // already closed.
  running(nullptr);
  return verdict;
}

FileChecks::~FileChecks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (running_) sqlite3_interrupt(running_);
  }
  // Joined without the lock, which run() needs to finish.
  if (thread_.joinable()) thread_.join();
}

void FileChecks::start() {
  std::lock_guard lock(mutex_);
  // A finished thread stays joinable until joined, so the checks do not run twice.
  if (thread_.joinable() || stopping_) return;
  thread_ = std::thread([this] { run(); });
}

void FileChecks::when_checked(const std::filesystem::path& file, Done done) {
  start();
  std::unique_lock lock(mutex_);
  if (auto it = verdicts_.find(file); it != verdicts_.end()) {
    const FileVerdict verdict = it->second;
    // Released first, so that `done` may call when_checked again without deadlock.
    lock.unlock();
    done(verdict);
    return;
  }
  waiting_[file].push_back(std::move(done));
}

void FileChecks::run() {
  const bool may_open = may_open_();
  for (const auto& file : files_) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    FileVerdict verdict{FileVerdict::State::Unchecked, "not opened"};
    if (may_open) {
      verdict = quick_check_file(file, [this](sqlite3* db) {
        std::lock_guard lock(mutex_);
        running_ = db;
        if (db && stopping_) sqlite3_interrupt(db);
      });
    }
    std::vector<Done> waiting;
    {
      std::lock_guard lock(mutex_);
      verdicts_[file] = verdict;
      waiting.swap(waiting_[file]);
    }
    for (auto& done : waiting) done(verdict);
  }
}

}  // namespace webshell
