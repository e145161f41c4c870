#include "src/webshell/services/sql_service.hpp"

#include <cstring>
#include <iostream>
#include <set>
#include <string_view>
#include <system_error>

#include "src/webshell/app.hpp"
#include "src/webshell/private_folders.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/args.hpp"
#include "src/webshell/services/scoped_path.hpp"
#include "src/webshell/services/sql_backup.hpp"

namespace webshell {

namespace {

constexpr std::string_view kScheme = "sqlite:";

std::optional<std::string> text_argument(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Answer missing(const char* key) { return Answer::reject(std::string("Missing text argument ") + key); }

// The refusal of a database path ("db", or an entry of "dbs") that holds a control character.
std::optional<std::string> database_path_refusal(const json& args) {
  if (auto db = text_argument(args, "db")) return control_character_refusal(*db, ReceivedText::Path);
  auto dbs = args.find("dbs");
  if (dbs == args.end() || !dbs->is_array()) return std::nullopt;
  for (const auto& db : *dbs) {
    if (!db.is_string()) continue;
    if (auto refusal = control_character_refusal(db.get<std::string>(), ReceivedText::Path)) return refusal;
  }
  return std::nullopt;
}

// Runs `task`, which answers `responder`; an exception it throws is answered as the service's failure.
void answering_failures(Responder& responder, const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    responder.reject(std::string("SQL service failure: ") + e.what());
  }
}

// The folders that hold the books (AppConfig::private_folders), none before the service is attached.
std::vector<std::string> private_folders(const App* app) {
  return app ? app->context().config.private_folders : std::vector<std::string>();
}

std::vector<std::filesystem::path> database_files(const SqlOptions& options) {
  std::vector<std::filesystem::path> files;
  for (const auto& name : options.databases) files.push_back(options.data_dir / name);
  return files;
}

}  // namespace

SqlService::SqlService(SqlOptions options)
    : options_(std::move(options)),
      // No file of the books is opened while an entry of another account lies among them.
      checks_(database_files(options_), [this] { return !foreign_entry_refusal(private_folders(app_), variables_); }),
      worker_([this] { work(); }) {}

SqlService::~SqlService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  worker_.join();
}

std::optional<std::filesystem::path> SqlService::resolve(const std::string& path) const {
  if (!path.starts_with(kScheme)) return std::nullopt;
  const std::string name = path.substr(kScheme.size());
  if (!options_.databases.contains(name)) return std::nullopt;
  return options_.data_dir / name;
}

void SqlService::attach(App& app) {
  app_ = &app;
  open_files_ = app.open_database_files();
  variables_ = resolve_path_variables(app.context().config.identifier);
  // Once the loop runs: after the set-up, which may still move the files into the data folder.
  post_to_main([this] { checks_.start(); });
}

bool SqlService::handle(const std::string& command, Invocation& invocation, Responder& responder) {
  static const std::set<std::string_view> commands = {"backup", "check", "close", "execute", "load", "select"};
  if (!commands.contains(command)) return false;
  if (auto refusal = database_path_refusal(invocation.args)) {
    responder.reject(*refusal);
    return true;
  }
  std::function<Answer(const json&)> work;
  if (command == "check") return check(invocation, responder);
  if (command == "backup") {
    // The target is checked here, against the scopes that came with the invocation; the backup
    // then reaches it without following a link swapped in meanwhile.
    std::variant<std::filesystem::path, std::string> target = std::string("no application to check the path against");
    std::vector<std::string> paths;
    try {
      auto dbs = invocation.args.find("dbs");
      if (dbs == invocation.args.end() || !dbs->is_array())
        throw InvalidArgs(command, "dbs", "expected a list of texts");
      for (const auto& db : *dbs) {
        if (!db.is_string()) throw InvalidArgs(command, "dbs", "expected a list of texts");
        paths.push_back(db.get<std::string>());
      }
      if (app_) {
        auto checked = scoped_path(command, invocation, variables_, app_->path_allowance());
        if (auto* held = std::get_if<HeldPath>(&checked)) {
          target = std::move(held->path);
        } else {
          target = std::get<std::string>(std::move(checked));
        }
      }
    } catch (const InvalidArgs& invalid) {
      target = std::string(invalid.what());
    }
    if (auto* refusal = std::get_if<std::string>(&target)) {
      responder.reject(*refusal);
      return true;
    }
    auto shared = std::make_shared<Responder>(std::move(responder));
    enqueue([this, paths = std::move(paths), target = std::get<std::filesystem::path>(std::move(target)), shared] {
      answering_failures(*shared, [&] { backup(paths, target, shared); });
    });
    return true;
  } else if (command == "load") {
    work = [this](const json& args) {
      auto path = text_argument(args, "db");
      return path ? load(*path) : missing("db");
    };
  } else if (command == "execute" || command == "select") {
    work = [this, select = command == "select"](const json& args) { return run(args, select); };
  } else if (command == "close") {
    work = [this](const json& args) {
      auto path = text_argument(args, "db");
      return path ? close(*path) : missing("db");
    };
  } else {
    return false;
  }
  auto shared = std::make_shared<Responder>(std::move(responder));
  enqueue([work = std::move(work), args = std::move(invocation.args), shared] {
    answering_failures(*shared, [&] { shared->answer(work(args)); });
  });
  return true;
}

void SqlService::page_replaced() {
  // Queued behind whatever the previous page already sent, so its statements finish first.
  enqueue([this] {
    for (auto& [name, opened] : connections_) opened.connection->reset_for_new_page();
  });
}

void SqlService::enqueue(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void SqlService::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  connections_.clear();
}

Answer SqlService::load(const std::string& path) {
  auto file = resolve(path);
  if (!file) return invalid_path(path);
  const std::string key = file->filename().string();
  if (connections_.contains(key)) return Answer::resolve(path);
  if (auto refusal = prepare_private_books(options_.data_dir, private_folders(app_), variables_)) {
    return Answer::reject(*refusal);
  }
  // Registered before SQLite opens it, so that no other service opens it meanwhile, and known by its
  // identity once SQLite has opened or created it.
  OpenFile opened{open_files_->hold(*file), nullptr};
  // SQLite gives its -wal and -shm files the mode of the database file: that file is private before
  // SQLite opens it, and what SQLite makes beside it is private too.
  if (const int error = make_private_file(*file)) {
    std::cerr << "[sql] " << file->string() << " could not be made private: " << std::strerror(error) << std::endl;
  }
  if (auto failure = SqlConnection::open(*file, opened.connection)) return Answer::reject(*failure);
  opened.hold.record_identity();
  connections_.emplace(key, std::move(opened));
  return Answer::resolve(path);
}

Answer SqlService::invalid_path(const std::string& path) const {
  std::string names;
  for (const auto& name : options_.databases) names += (names.empty() ? "" : ", ") + std::string(kScheme) + name;
  return Answer::reject("Invalid database path \"" + path + "\": expected one of " + names);
}

Answer SqlService::run(const json& args, bool select) {
  auto path = text_argument(args, "db");
  if (!path) return missing("db");
  auto query = text_argument(args, "query");
  if (!query) return missing("query");
  auto file = resolve(*path);
  auto it = file ? connections_.find(file->filename().string()) : connections_.end();
  if (it == connections_.end()) return Answer::reject("Database " + *path + " is not loaded");
  const json& values = args.contains("values") ? args["values"] : json::array();
  SqlConnection& connection = *it->second.connection;
  return select ? connection.select(*query, values) : connection.execute(*query, values);
}

Answer SqlService::close(const std::string& path) {
  auto file = resolve(path);
  if (!file || connections_.erase(file->filename().string()) == 0) {
    return Answer::reject("Database " + path + " is not loaded");
  }
  return Answer::resolve();
}

bool SqlService::check(const Invocation& invocation, Responder& responder) {
  auto path = text_argument(invocation.args, "db");
  auto file = path ? resolve(*path) : std::nullopt;
  if (!file) {
    responder.reject((path ? invalid_path(*path) : missing("db")).value.get<std::string>());
    return true;
  }
  auto shared = std::make_shared<Responder>(std::move(responder));
  checks_.when_checked(*file, [shared](const FileVerdict& verdict) {
    const bool damaged = verdict.state == FileVerdict::State::Damaged;
    shared->resolve(json{{"damaged", damaged}, {"detail", verdict.detail}});
  });
  return true;
}

void SqlService::backup(const std::vector<std::string>& paths, const std::filesystem::path& target,
                        const std::shared_ptr<Responder>& responder) {
  std::vector<std::filesystem::path> sources;
  for (const auto& path : paths) {
    auto source = resolve(path);
    if (!source) return responder->answer(invalid_path(path));
    sources.push_back(*source);
  }
  // The files are SQLite's for the time of the copy.
  auto holds = std::make_shared<std::vector<OpenDatabaseFiles::Hold>>();
  for (const auto& source : sources) holds->push_back(open_files_->hold(source));
  // Taken in the statements' turn, so that each copy holds every commit answered before it; copied
  // and checked on the blocking pool, while the statements that follow run.
  auto states = std::make_shared<std::vector<SourceState>>(take_source_states(sources));
  answer_from_blocking(
      "SQL service failure: ",
      [holds, states, target] {
        if (auto failure = back_up_into_new_folder(std::move(*states), target)) return Answer::reject(*failure);
        return Answer::resolve();
      },
      std::move(*responder));
}

}  // namespace webshell
