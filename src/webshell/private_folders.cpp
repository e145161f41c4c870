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

// What an existing entry keeps once private: its owner's own rights, never more (a folder or file
// the user made read-only stays read-only), and none for the group or others.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// The folder open as `fd` (O_PATH) tightened, through its /proc name: no descriptor of it is
// opened for writing.
void tighten_held(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || (info.st_mode & kOthersBits) == 0) return;
  chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), info.st_mode & kPrivateFolderMode);
}

void tighten_tree(int folder, int depth) {
  tighten_held(folder);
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
    } else if (S_ISREG(info.st_mode) && (info.st_mode & kOthersBits) != 0) {
      fchmodat(dir, name.c_str(), info.st_mode & kPrivateFileMode, 0);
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
    if ((info.st_mode & kOthersBits) == 0) return {};
    if (chmod(folder.c_str(), info.st_mode & kPrivateFolderMode) != 0) return {errno, std::system_category()};
    return {};
  }
  // mkdir's mode passes through the umask.
  if (chmod(folder.c_str(), kPrivateFolderMode) != 0) return {errno, std::system_category()};
  return {};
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

void tighten_private_folders(const std::vector<std::string>& patterns, const PathVariables& variables) {
  for (const auto& pattern : patterns) {
    const UniqueFd folder = open_named_folder(pattern, variables);
    if (folder.valid()) tighten_tree(folder.get(), 0);
  }
}

}  // namespace webshell
