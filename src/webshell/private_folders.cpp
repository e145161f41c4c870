#include "src/webshell/private_folders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <random>

#include "src/webshell/held_folder.hpp"
#include "src/webshell/unique_fd.hpp"

namespace webshell {

namespace fs = std::filesystem;

namespace {

// What an existing entry keeps once private: its owner's own rights, never more (a folder or file
// the user made read-only stays read-only), and none for the group or others.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// An entry that belongs to another account, where it really is.
struct ForeignEntry {
  fs::path path;
  bool folder = false;
};

bool of_another_account(const struct stat& info) { return info.st_uid != geteuid(); }

// The folder open as `fd` (O_PATH) tightened, through its /proc name: no descriptor of it is
// opened for writing.
void tighten_held(int fd, const struct stat& info) {
  if ((info.st_mode & kOthersBits) == 0) return;
  chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), info.st_mode & kPrivateFolderMode);
}

// Walks the folder held as `folder`, at `where`, and everything below it, following no link, and
// answers the first entry found that belongs to another account, which is left as it is. With
// `tighten`, what is the user's is given the private modes on the way and the walk goes on to the
// end; without, nothing is changed and the walk stops at that entry.
std::optional<ForeignEntry> walk_tree(int folder, const fs::path& where, int depth, bool tighten) {
  struct stat held {};
  if (fstat(folder, &held) != 0) return std::nullopt;
  if (of_another_account(held)) return ForeignEntry{where, true};
  if (tighten) tighten_held(folder, held);
  // Deeper than the data ever goes: a loop of bind mounts, not the books.
  if (depth > 16) return std::nullopt;
  UniqueFd listed(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listed.valid() ? fdopendir(listed.get()) : nullptr;
  if (!entries) return std::nullopt;
  const int dir = listed.release();
  std::optional<ForeignEntry> found;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::optional<ForeignEntry> below;
    if (of_another_account(info)) {
      below = ForeignEntry{where / name, S_ISDIR(info.st_mode)};
    } else if (S_ISDIR(info.st_mode)) {
      UniqueFd next(openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (next.valid()) below = walk_tree(next.get(), where / name, depth + 1, tighten);
    } else if (tighten && S_ISREG(info.st_mode) && (info.st_mode & kOthersBits) != 0) {
      fchmodat(dir, name.c_str(), info.st_mode & kPrivateFileMode, 0);
    }
    if (!found) found = std::move(below);
    if (found && !tighten) break;
  }
  closedir(entries);
  return found;
}

// Walks each folder that `patterns` name (see walk_tree); answers the first entry of another
// account found.
std::optional<ForeignEntry> walk_private_folders(const std::vector<std::string>& patterns,
                                                 const PathVariables& variables, bool tighten) {
  std::optional<ForeignEntry> found;
  for (const auto& pattern : patterns) {
    const UniqueFd folder = open_named_folder(pattern, variables);
    const auto where = folder.valid() ? real_path(folder.get()) : std::nullopt;
    if (!where) continue;
    auto foreign = walk_tree(folder.get(), *where, 0, tighten);
    if (!found) found = std::move(foreign);
    if (found && !tighten) break;
  }
  return found;
}

// What the start says of an entry of another account, and what to do.
std::optional<std::string> refusal_of(const std::optional<ForeignEntry>& entry) {
  if (!entry) return std::nullopt;
  return std::string(entry->folder ? "Le dossier « " : "Le fichier « ") + entry->path.string() +
         " » appartient à un autre compte de cet ordinateur : l'application ne l'ouvre pas et s'arrête avant "
         "d'écrire quoi que ce soit. Déplacez-le ailleurs, ou demandez à l'administrateur de l'ordinateur de le "
         "faire, puis relancez l'application.";
}

}  // namespace

bool in_private_folder(const std::vector<std::string>& patterns, const fs::path& path, const PathVariables& variables) {
  for (const auto& pattern : patterns) {
    if (pattern_admits(pattern, path, variables) || pattern_admits(pattern + "/**", path, variables)) return true;
  }
  return false;
}

std::error_code make_private_folder(const fs::path& folder) {
  // The folders on the way that are missing are made 0700 too: made under umask 000 they would let
  // another account put its own folder in the data folder's place.
  std::vector<fs::path> missing;
  struct stat info {};
  for (fs::path above = folder.parent_path(); !above.empty() && lstat(above.c_str(), &info) != 0;
       above = above.parent_path()) {
    if (errno != ENOENT) return {errno, std::system_category()};
    missing.push_back(above);
    if (above == above.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return {errno, std::system_category()};
  }
  if (mkdir(folder.c_str(), kPrivateFolderMode) != 0) {
    if (errno != EEXIST) return {errno, std::system_category()};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {EEXIST, std::system_category()};
    if (of_another_account(info)) return {EPERM, std::system_category()};
    if ((info.st_mode & kOthersBits) == 0) return {};
    if (chmod(folder.c_str(), info.st_mode & kPrivateFolderMode) != 0) return {errno, std::system_category()};
    return {};
  }
  // mkdir's mode passes through the umask.
  if (chmod(folder.c_str(), kPrivateFolderMode) != 0) return {errno, std::system_category()};
  return {};
}

std::optional<std::string> prepare_private_books(const fs::path& folder, const std::vector<std::string>& patterns,
                                                 const PathVariables& variables) {
  if (auto refusal = foreign_entry_refusal(patterns, variables)) return refusal;
  const std::error_code error = make_private_folder(folder);
  if (!error) return std::nullopt;
  struct stat info {};
  if (lstat(folder.c_str(), &info) == 0 && of_another_account(info)) {
    return refusal_of(ForeignEntry{folder, S_ISDIR(info.st_mode)});
  }
  return "Impossible de créer le dossier des données « " + folder.string() + " » : " + error.message() + " (os error " +
         std::to_string(error.value()) + ")";
}

int make_private_file(const fs::path& file) {
  struct stat info {};
  if (lstat(file.c_str(), &info) == 0) {
    if ((info.st_mode & kOthersBits) == 0) return 0;
    return chmod(file.c_str(), info.st_mode & kPrivateFileMode) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  const fs::path made =
      file.parent_path() / ("." + file.filename().string() + ".new-" + std::to_string(std::random_device()()));
  UniqueFd fd(open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (!fd.valid()) return errno;
  int error = fchmod(fd.get(), kPrivateFileMode) == 0 ? 0 : errno;
  if (const int closed = fd.close(); !error) error = closed;
  // A file that appeared meanwhile is kept: it is the one SQLite opens.
  if (!error && link(made.c_str(), file.c_str()) != 0 && errno != EEXIST) error = errno;
  unlink(made.c_str());
  return error;
}

std::optional<std::string> tighten_private_folders(const std::vector<std::string>& patterns,
                                                   const PathVariables& variables) {
  return refusal_of(walk_private_folders(patterns, variables, true));
}

std::optional<std::string> foreign_entry_refusal(const std::vector<std::string>& patterns,
                                                 const PathVariables& variables) {
  return refusal_of(walk_private_folders(patterns, variables, false));
}

}  // namespace webshell
