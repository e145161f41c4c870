/*
 * Carries out the page's file commands: reading, writing, copying and listing files, testing for
 * them and making folders. `handle` looks the command up in a table and turns the member's return
 * value into the answer, or a thrown Refusal into a rejection. Each handler first has its paths
 * checked against the invocation's scopes; it gets back an open folder and works relative to that.
 * Contents are not read or replaced while the file belongs to an open database. `attach` must run
 * before the first command.
 */
#include "src/webshell/services/fs_service.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "src/webshell/app.hpp"
#include "src/webshell/held_files.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/private_folders.hpp"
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

std::string system_error(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

class FsService : public Service {
 public:
  std::string name() const override { return "fs"; }

  void attach(App& app) override {
    // The application is borrowed, not owned, so it must outlive the service. The path variables
    // are worked out once, here, and used for each later check.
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
    // Only Refusal becomes a rejection here; InvalidArgs, thrown for missing or malformed
    // arguments, goes on to the caller of `handle`.
    try {
      responder.resolve((this->*(it->second))(command, invocation));
    } catch (const Refusal& refusal) {
      responder.reject(refusal.text);
    }
    return true;
  }

 private:
  // Checks the path against the invocation's scopes; answers it held by its folder, to act on
  // relative to that folder.
  HeldPath permitted(const std::string& command, const Invocation& invocation, const std::string& key = "path",
                     const std::string& base_key = "baseDir") const {
    auto checked = scoped_path(command, invocation, variables_, app_->path_allowance(), key, base_key);
    if (auto* refusal = std::get_if<std::string>(&checked)) throw Refusal{*refusal};
    return std::get<HeldPath>(std::move(checked));
  }

  // True when `path` is a file of a database the SQL service has open: opening and closing it here
  // would drop SQLite's locks on it (see OpenDatabaseFiles).
  bool of_open_database(const fs::path& path) const { return app_->open_database_files()->holding(path).has_value(); }

  bool is_private(const fs::path& path) const {
    return in_private_folder(app_->context().config.private_folders, path, variables_);
  }

  // A file permitted to be read or written, and not one of an open database.
  HeldPath permitted_file(const std::string& command, const Invocation& invocation, const std::string& refused) const {
    HeldPath path = permitted(command, invocation);
    if (of_open_database(path.path)) {
      throw Refusal{refused + quoted(path.path.string()) + ": " + open_database_reason("il")};
    }
    return path;
  }

  // Replaces the file `target` with `bytes` at once, in its held folder. A file in a private folder
  // is 0600 whatever the umask; another takes `mode` through the umask.
  void write_all(const HeldPath& target, const std::string& bytes, mode_t mode = 0666) const {
    // A result other than zero is the system's error number. With the default mode 0666 and a
    // umask of 022, a file outside the private folders ends as 0644.
    if (const int error = replace_held_file(target, bytes, mode, is_private(target.path))) {
      throw Refusal{kCannotWrite + quoted(target.path.string()) + ": " + system_error(error)};
    }
  }

  // The whole content of the file `source`, opened in its held folder without following a link;
  // its mode in `mode` when asked.
  static std::string read_all(const HeldPath& source, mode_t* mode = nullptr) {
    const auto failed = [&](int error) {
      return Refusal{kCannotRead + quoted(source.path.string()) + ": " + system_error(error)};
    };
    // A path that is not directly in the held folder is answered as not found, since the openat
    // below looks for the name in that folder itself.
    if (!source.in_its_folder()) throw failed(ENOENT);
    UniqueFd file(openat(source.folder.get(), source.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) throw failed(errno);
    struct stat info {};
    // The mode comes from the open descriptor, so it belongs to the very file being read even if
    // the name is replaced meanwhile. The mask 07777 drops the file-type bits.
    if (fstat(file.get(), &info) != 0) throw failed(errno);
    if (mode) *mode = info.st_mode & 07777;
    std::string content;
    char buffer[65536];
    // One read may return less than asked, so the loop runs until 0, the end of the file: 100000
    // bytes take at least two reads and then the empty one. An interrupted call is repeated;
    // another error gives up what was read so far.
    for (;;) {
      const ssize_t n = read(file.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw failed(errno);
      if (n == 0) break;
      content.append(buffer, static_cast<size_t>(n));
    }
    return content;
  }

  json write_file(const std::string& command, const Invocation& invocation) {
    const HeldPath path = permitted_file(command, invocation, kCannotWrite);
    if (!invocation.args.contains("data")) throw InvalidArgs(command, "data", "missing required key");
    auto bytes = bytes_from_json(invocation.args["data"]);
    if (!bytes) throw InvalidArgs(command, "data", "expected bytes");
    write_all(path, *bytes);
    return nullptr;
  }

  json write_text_file(const std::string& command, const Invocation& invocation) {
    const HeldPath path = permitted_file(command, invocation, kCannotWrite);
    if (!invocation.args.contains("data")) throw InvalidArgs(command, "data", "missing required key");
    const json& data = invocation.args["data"];
    // A string is written as its own bytes, so an empty one gives an empty file; other data must
    // convert to bytes.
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

  // A link is not followed, so a dangling one exists. A failed stat reads as false, but a path
  // outside the scopes is refused instead. Files of an open database may be asked about, because
  // stat opens nothing.
  json exists(const std::string& command, const Invocation& invocation) {
    const HeldPath path = permitted(command, invocation);
    struct stat info {};
    return path.in_its_folder() && fstatat(path.folder.get(), path.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  }

  // Makes the folders below the held one, each opened without following a link before the next is
  // made in it; those in a private folder are 0700 whatever the umask.
  json mkdir(const std::string& command, const Invocation& invocation) {
    HeldPath path = permitted(command, invocation);
    const bool recursive =
        optional_bool(optional_object(invocation.args, command, "options"), command, "recursive", false);
    const auto failed = [&](int error) {
      return Refusal{"Impossible de créer le dossier " + quoted(path.path.string()) + ": " + system_error(error)};
    };
    // Without `recursive`, the folder that is to contain the new one must already be there.
    if (!recursive && !path.in_its_folder()) throw failed(ENOENT);
    const int error = make_held_folders(path, path.below.size(), recursive,
                                        [this](const fs::path& made) { return is_private(made); });
    if (error) throw failed(error);
    return nullptr;
  }

  json copy_file(const std::string& command, const Invocation& invocation) {
    const HeldPath from = permitted(command, invocation, "fromPath", "fromPathBaseDir");
    const HeldPath to = permitted(command, invocation, "toPath", "toPathBaseDir");
    const std::string failure =
        "Impossible de copier " + quoted(from.path.string()) + " vers " + quoted(to.path.string()) + ": ";
    // Both ends matter: reading would open and close the source, and writing would replace the
    // target.
    for (const auto* end : {&from, &to}) {
      if (of_open_database(end->path)) throw Refusal{failure + open_database_reason(quoted(end->path.string()))};
    }
    // The copy keeps the source's mode, as a copy does; in a private folder it is private.
    mode_t mode = 0644;
    try {
      const std::string bytes = read_all(from, &mode);
      write_all(to, bytes, mode);
      // The mode went through the umask in write_all: a source of 0664 under a umask of 022 came
      // out as 0644, and this sets 0664 again. The result is ignored, so a copy whose mode cannot
      // be set still succeeds. Private copies are skipped, as this would widen their mode.
      if (!is_private(to.path)) fchmodat(to.folder.get(), to.name().c_str(), mode, 0);
    } catch (const Refusal& refusal) {
      // Swaps the read or write wording for the copy's own by keeping what follows the last ": ",
      // such as "No such file or directory (os error 2)". The search runs from the end because a
      // path may itself contain ": ".
      const size_t reason = refusal.text.rfind(": ");
      throw Refusal{failure + (reason == std::string::npos ? refusal.text : refusal.text.substr(reason + 2))};
    }
    return nullptr;
  }

  json read_dir(const std::string& command, const Invocation& invocation) {
    const HeldPath path = permitted(command, invocation);
    const auto failed = [&](int error) {
      return Refusal{"Impossible de lire le dossier " + quoted(path.path.string()) + ": " + system_error(error)};
    };
    if (!path.in_its_folder()) throw failed(ENOENT);
    UniqueFd listed(openat(path.folder.get(), path.name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    DIR* entries = listed.valid() ? fdopendir(listed.get()) : nullptr;
    if (!entries) throw failed(errno);
    // The directory stream now owns the descriptor, so `listed` must let go of it or it would be
    // closed twice. The number stays usable for fstatat until closedir.
    const int folder = listed.release();
    json names = json::array();
    errno = 0;
    while (const dirent* entry = readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat link {
      }, target{};
      // Each name is looked at twice, first as the entry itself and then as what it leads to. A
      // link to a folder is thus reported with both isSymlink and isDirectory true.
      const bool is_link = fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
      const bool reached = fstatat(folder, name.c_str(), &target, 0) == 0;
      names.push_back({{"name", name},
                       {"isDirectory", reached && S_ISDIR(target.st_mode)},
                       {"isFile", reached && S_ISREG(target.st_mode)},
                       {"isSymlink", is_link}});
    }
    const int error = errno;
    closedir(entries);
    if (error) throw failed(error);
    return names;
  }

  App* app_ = nullptr;
  PathVariables variables_;
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<FsService>(); }

}  // namespace webshell
