/*
 * Opens a folder by stepping down from "/" with one openat per component, and reads a descriptor's
 * present path back from /proc.
 */
#include "src/webshell/held_folder.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace webshell {

namespace fs = std::filesystem;

UniqueFd open_folder_without_links(const fs::path& folder) {
  if (!folder.is_absolute()) {
    errno = EINVAL;
    return UniqueFd();
  }
  UniqueFd current(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const auto& part : folder.relative_path()) {
    // A failed openat leaves `current` invalid; stopping here keeps its errno for the caller.
    if (!current.valid()) break;
    if (part.empty() || part == ".") continue;
    current = UniqueFd(openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return current;
}

std::optional<fs::path> real_path(int fd) {
  std::error_code error;
  fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error || !real.is_absolute()) return std::nullopt;
  return real;
}

}  // namespace webshell
