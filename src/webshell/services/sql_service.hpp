// The "sql" service: SQLite files of the data folder, reached as "sqlite:<name>" through
// "plugin:sql|load", "|execute", "|select" and "|close". One connection per file; every statement
// runs on the service's own worker thread, strictly in arrival order, so the main loop never waits.
// "plugin:sql|backup" {dbs, path, options: {baseDir}} makes the new folder `path` (within the
// command's path scopes) holding a copy of each database of `dbs` that exists, of its state taken in
// its turn among the statements, so that each copy holds every commit answered before it and none
// answered after; the copy itself runs on the blocking pool, and the statements go on meanwhile. The
// folder holds every copy whole or does not exist (see sql_backup.hpp). "plugin:sql|check" {db} answers the
// verdict of the file's check at start, {damaged, detail} (see sql_file_checks.hpp). The files it has
// open are registered with the application's OpenDatabaseFiles while they are open.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/webshell/open_database_files.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/service.hpp"
#include "src/webshell/services/sql_connection.hpp"
#include "src/webshell/services/sql_file_checks.hpp"

namespace webshell {

struct SqlOptions {
  std::filesystem::path data_dir;   // created on the first load
  std::set<std::string> databases;  // the bare file names a path may name
};

class SqlService : public Service {
 public:
  explicit SqlService(SqlOptions options);
  ~SqlService() override;  // runs what is queued, then closes every file

  std::string name() const override { return "sql"; }
  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override;
  void attach(App& app) override;
  void page_replaced() override;

  // The file a path names, or std::nullopt when the path is not "sqlite:" and an allowed name.
  std::optional<std::filesystem::path> resolve(const std::string& path) const;

 private:
  void enqueue(std::function<void()> task);
  void work();
  Answer load(const std::string& path);
  Answer run(const json& args, bool select);
  Answer close(const std::string& path);
  void backup(const std::vector<std::string>& paths, const std::filesystem::path& target,
              const std::shared_ptr<Responder>& responder);
  bool check(const Invocation& invocation, Responder& responder);
  Answer invalid_path(const std::string& path) const;

  // A connection and the registration of its file, released once the connection is closed.
  struct OpenFile {
    OpenDatabaseFiles::Hold hold;
    std::unique_ptr<SqlConnection> connection;
  };

  SqlOptions options_;
  // The application's, once attached.
  std::shared_ptr<OpenDatabaseFiles> open_files_ = std::make_shared<OpenDatabaseFiles>();
  App* app_ = nullptr;
  PathVariables variables_;
  // Owned by the worker thread.
  std::map<std::string, OpenFile> connections_;

  FileChecks checks_;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace webshell
