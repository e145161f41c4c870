#include "src/webshell/services/fs_service.hpp"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "src/webshell/app.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/services/args.hpp"
#include "src/webshell/services/scoped_path.hpp"

namespace webshell {

namespace {

namespace fs = std::filesystem;

// A refusal or failure of one command, answered as its text.
struct Refusal {
  std::string text;
};

std::string quoted(const std::string& path) { return "« " + path + " »"; }

const std::string kCannotRead = "Impossible de lire le fichier ";
const std::string kCannotWrite = "Impossible d'écrire le fichier ";

std::string system_error(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

class FsService : public Service {
 public:
  std::string name() const override { return "fs"; }

  void attach(App& app) override {
    app_ = &app;
    variables_ = resolve_path_variables(app.context().config.identifier);
  }

  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override {
    using Handler = json (FsService::*)(const std::string&, const Invocation&);
    static const std::map<std::string, Handler, std::less<>> handlers = {
        {"write_file", &FsService::write_file}, {"write_text_file", &FsService::write_text_file},
        {"read_file", &FsService::read_file},   {"read_text_file", &FsService::read_text_file},
        {"exists", &FsService::exists},         {"mkdir", &FsService::mkdir},
        {"copy_file", &FsService::copy_file},   {"read_dir", &FsService::read_dir},
    };
    auto it = handlers.find(command);
    if (it == handlers.end()) return false;
    try {
      responder.resolve((this->*(it->second))(command, invocation));
    } catch (const Refusal& refusal) {
      responder.reject(refusal.text);
    }
    return true;
  }

 private:
  // Checks the path against the invocation's scopes; answers the resolved path to act on.
  fs::path permitted(const std::string& command, const Invocation& invocation, const std::string& key = "path",
                     const std::string& base_key = "baseDir") const {
    auto checked = scoped_path(command, invocation, variables_, app_->path_allowance(), key, base_key);
    if (auto* refusal = std::get_if<std::string>(&checked)) throw Refusal{*refusal};
    return std::get<fs::path>(checked);
  }

  // True when `path` is a file of a database the SQL service has open: opening and closing it here
  // would drop SQLite's locks on it (see OpenDatabaseFiles).
  bool of_open_database(const fs::path& path) const { return app_->open_database_files()->holding(path).has_value(); }

  // A file permitted to be read or written, and not one of an open database.
  fs::path permitted_file(const std::string& command, const Invocation& invocation, const std::string& refused) const {
    fs::path path = permitted(command, invocation);
    if (of_open_database(path)) throw Refusal{refused + quoted(path.string()) + ": " + open_database_reason("il")};
    return path;
  }

  static void write_all(const fs::path& path, const std::string& bytes) {
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), &error)) {
      throw Refusal{kCannotWrite + quoted(path.string()) + ": " + take_error_message(error)};
    }
  }

  static std::string read_all(const fs::path& path) {
    gchar* contents = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &size, &error)) {
      throw Refusal{kCannotRead + quoted(path.string()) + ": " + take_error_message(error)};
    }
    GCharPtr owned(contents);
    return std::string(contents, size);
  }

  json write_file(const std::string& command, const Invocation& invocation) {
    const fs::path path = permitted_file(command, invocation, kCannotWrite);
    if (!invocation.args.contains("data")) throw InvalidArgs(command, "data", "missing required key");
    auto bytes = bytes_from_json(invocation.args["data"]);
    if (!bytes) throw InvalidArgs(command, "data", "expected bytes");
    write_all(path, *bytes);
    return nullptr;
  }

  json write_text_file(const std::string& command, const Invocation& invocation) {
    const fs::path path = permitted_file(command, invocation, kCannotWrite);
    if (!invocation.args.contains("data")) throw InvalidArgs(command, "data", "missing required key");
    const json& data = invocation.args["data"];
    std::optional<std::string> bytes =
        data.is_string() ? std::optional(data.get<std::string>()) : bytes_from_json(data);
    if (!bytes) throw InvalidArgs(command, "data", "expected a text or bytes");
    write_all(path, *bytes);
    return nullptr;
  }

  json read_file(const std::string& command, const Invocation& invocation) {
    return bytes_to_json(read_all(permitted_file(command, invocation, kCannotRead)));
  }

  json read_text_file(const std::string& command, const Invocation& invocation) {
    return read_all(permitted_file(command, invocation, kCannotRead));
  }

  json exists(const std::string& command, const Invocation& invocation) {
    std::error_code error;
    return fs::exists(permitted(command, invocation), error);
  }

  json mkdir(const std::string& command, const Invocation& invocation) {
    const fs::path path = permitted(command, invocation);
    const bool recursive =
        optional_bool(optional_object(invocation.args, command, "options"), command, "recursive", false);
    std::error_code error;
    if (recursive) {
      fs::create_directories(path, error);
    } else if (!fs::create_directory(path, error) && !error) {
      error = std::make_error_code(std::errc::file_exists);
    }
    if (error) throw Refusal{"Impossible de créer le dossier " + quoted(path.string()) + ": " + system_error(error)};
    return nullptr;
  }

  json copy_file(const std::string& command, const Invocation& invocation) {
    const fs::path from = permitted(command, invocation, "fromPath", "fromPathBaseDir");
    const fs::path to = permitted(command, invocation, "toPath", "toPathBaseDir");
    for (const auto& end : {from, to}) {
      if (of_open_database(end)) {
        throw Refusal{"Impossible de copier " + quoted(from.string()) + " vers " + quoted(to.string()) + ": " +
                      open_database_reason(quoted(end.string()))};
      }
    }
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
      throw Refusal{"Impossible de copier " + quoted(from.string()) + " vers " + quoted(to.string()) + ": " +
                    system_error(error)};
    }
    return nullptr;
  }

  json read_dir(const std::string& command, const Invocation& invocation) {
    const fs::path path = permitted(command, invocation);
    std::error_code error;
    json entries = json::array();
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      std::error_code ignored;
      entries.push_back({{"name", it->path().filename().string()},
                         {"isDirectory", it->is_directory(ignored)},
                         {"isFile", it->is_regular_file(ignored)},
                         {"isSymlink", it->is_symlink(ignored)}});
    }
    if (error) throw Refusal{"Impossible de lire le dossier " + quoted(path.string()) + ": " + system_error(error)};
    return entries;
  }

  App* app_ = nullptr;
  PathVariables variables_;
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<FsService>(); }

}  // namespace webshell
