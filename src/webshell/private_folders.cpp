#include "src/webshell/private_folders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <random>

#include "src/webshell/unique_fd.hpp"

namespace webshell {

namespace fs = std::filesystem;

namespace {

// The folder open as `fd` (O_PATH) given `mode`, through its /proc name: no descriptor of it is
// opened for writing.
void chmod_held(int fd, mode_t mode) { chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode); }

void tighten_tree(int folder, int depth) {
  chmod_held(folder, kPrivateFolderMode);
  // Deeper than the data ever goes: a loop of bind mounts, not the books.
  if (depth > 16) return;
  UniqueFd listed(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listed.valid() ? fdopendir(listed.get()) : nullptr;
  if (!entries) return;
  const int dir = listed.release();
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      UniqueFd below(openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (below.valid()) tighten_tree(below.get(), depth + 1);
    } else if (S_ISREG(info.st_mode) && (info.st_mode & 07777) != kPrivateFileMode) {
      fchmodat(dir, name.c_str(), kPrivateFileMode, 0);
    }
  }
  closedir(entries);
}

}  // namespace

bool in_private_folder(const std::vector<std::string>& patterns, const fs::path& path, const PathVariables& variables) {
  for (const auto& pattern : patterns) {
    if (pattern_admits(pattern, path, variables) || pattern_admits(pattern + "/**", path, variables)) return true;
  }
  return false;
}

std::error_code make_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  if (error) return error;
  if (mkdir(folder.c_str(), kPrivateFolderMode) != 0) {
    struct stat info {};
    if (errno != EEXIST) return {errno, std::system_category()};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {EEXIST, std::system_category()};
  }
  // mkdir's mode passes through the umask.
  if (chmod(folder.c_str(), kPrivateFolderMode) != 0) return {errno, std::system_category()};
  return {};
}

int make_private_file(const fs::path& file) {
  struct stat info {};
  if (lstat(file.c_str(), &info) == 0) return chmod(file.c_str(), kPrivateFileMode) == 0 ? 0 : errno;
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

void tighten_private_folders(const std::vector<std::string>& patterns, const PathVariables& variables) {
  for (const auto& pattern : patterns) {
    const UniqueFd folder = open_named_folder(pattern, variables);
    if (folder.valid()) tighten_tree(folder.get(), 0);
  }
}

}  // namespace webshell
