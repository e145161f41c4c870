/*
 * Makes folders and replaces files through directory descriptors, so each step works inside a
 * folder that is already open. make_held_folders moves a HeldPath's descriptor down through the
 * names still to be made; replace_held_file then writes in the folder that descriptor holds. Both
 * report failure as an errno value.
 */
#include "src/webshell/held_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "src/webshell/private_folders.hpp"
#include "src/webshell/unique_fd.hpp"

namespace webshell {

namespace fs = std::filesystem;

int make_held_folders(HeldPath& path, size_t count, bool existing,
                      const std::function<bool(const fs::path&)>& is_private) {
  if (count > path.below.size()) return EINVAL;
  fs::path made = path.path;
  // One step up for each name in `below` leads back to the held folder: /a/b/c with two names
  // below gives /a, from which is_private receives full paths.
  for (size_t i = 0; i < path.below.size(); ++i) made = made.parent_path();
  for (size_t i = 0; i < count; ++i) {
    const char* name = path.below[i].c_str();
    made /= path.below[i];
    const bool private_folder = is_private(made);
    if (mkdirat(path.folder.get(), name, private_folder ? kPrivateFolderMode : 0777) == 0) {
      // mkdirat's mode passes through the umask.
      if (private_folder && fchmodat(path.folder.get(), name, kPrivateFolderMode, 0) != 0) return errno;
    } else if (errno != EEXIST || !existing) {
      return errno;
    }
    UniqueFd next(openat(path.folder.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return errno == ENOTDIR ? EEXIST : errno;
    path.folder = std::move(next);
  }
  path.below.erase(path.below.begin(), path.below.begin() + static_cast<std::ptrdiff_t>(count));
  return 0;
}

int replace_held_file(const HeldPath& target, std::string_view bytes, mode_t mode, bool private_file) {
  if (!target.in_its_folder()) return ENOENT;
  const int folder = target.folder.get();
  std::string temporary;
  UniqueFd file;
  // O_EXCL refuses a name already taken, so a collision draws a new suffix, up to eight times; any
  // other error ends the loop.
  for (int attempt = 0; !file.valid() && attempt < 8; ++attempt) {
    temporary = "." + target.name() + "." + std::to_string(std::random_device()());
    file = UniqueFd(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           private_file ? kPrivateFileMode : mode));
    if (!file.valid() && errno != EEXIST) break;
  }
  if (!file.valid()) return errno;
  int error = private_file && fchmod(file.get(), kPrivateFileMode) != 0 ? errno : 0;
  // write may take fewer bytes than offered, so the loop continues behind those written; EINTR
  // changes neither count nor error and is tried again.
  for (size_t written = 0; !error && written < bytes.size();) {
    const ssize_t n = write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<size_t>(n);
  }
  // Flushed before the rename, so that after a crash the target's name does not stand for contents
  // that never reached the disk.
  if (!error && fsync(file.get()) != 0) error = errno;
  if (const int closed = file.close(); !error) error = closed;
  if (!error && renameat(folder, temporary.c_str(), folder, target.name().c_str()) != 0) error = errno;
  if (error) unlinkat(folder, temporary.c_str(), 0);
  return error;
}

}  // namespace webshell
