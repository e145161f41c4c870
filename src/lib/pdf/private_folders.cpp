/*
 * Makes temporary folders whose names carry the id of the process that made them, and later uses
 * that id to decide which leftovers can go. The name is the only record of the owner:
 * make_private_folder composes it and owner_of parses it back, so the two must change together.
 * The sweep skips names that do not parse and owners that still exist.
 */
#include "src/lib/pdf/private_folders.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>

#include "src/lib/os_error.hpp"

namespace velmora::pdf {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "velmora-pdf-";
// Each entry is a kind given to make_private_folder plus the dash added there; folders of a kind
// not listed here are never swept.
constexpr std::string_view kKinds[] = {"document-", "profile-"};

// The process id in a private folder's name, or 0 for any other name.
pid_t owner_of(std::string_view name) {
  if (!name.starts_with(kPrefix)) return 0;
  name.remove_prefix(kPrefix.size());
  for (auto kind : kKinds) {
    if (!name.starts_with(kind)) continue;
    name.remove_prefix(kind.size());
    pid_t pid = 0;
    // With "velmora-pdf-profile-4242-a1B2c3", pid becomes 4242 and end stops at "-a1B2c3", seven
    // characters. The length is tested before *end is read, so a name ending in digits is not read
    // past its end.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // mkdtemp's six characters follow the id.
    if (error != std::errc() || pid <= 0 || std::string_view(end, name.data() + name.size()).size() != 7 ||
        *end != '-') {
      return 0;
    }
    return pid;
  }
  return 0;
}

// Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but may
// not be signalled.
bool running(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::variant<fs::path, std::string> make_private_folder(std::string_view kind) {
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  if (error) return os_error_text(error);
  std::string pattern =
      (temp / (std::string(kPrefix) + std::string(kind) + "-" + std::to_string(getpid()) + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern itself, so the path is built from it only afterwards.
  if (!mkdtemp(pattern.data())) return os_error_text(errno);
  return fs::path(pattern);
}

int remove_abandoned_folders(const fs::path& temp_folder) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(temp_folder, error), end; !error && it != end; it.increment(error)) {
    const pid_t owner = owner_of(it->path().filename().string());
    if (owner == 0 || running(owner)) continue;
    // Only a real folder of this user: never a link, never another user's.
    struct stat info {};
    if (lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    std::error_code ignored;
    if (fs::remove_all(it->path(), ignored) > 0) ++removed;
  }
  return removed;
}

void remove_abandoned_folders() {
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  if (error) return;
  if (const int removed = remove_abandoned_folders(temp); removed > 0) {
    std::cerr << "[pdf] removed " << removed << " temporary folder(s) left by an earlier run" << std::endl;
  }
}

std::optional<std::string> write_file(const fs::path& path, const std::string& content) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return os_error_text(errno);
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file.get()) != content.size()) {
    return os_error_text(errno);
  }
  // fwrite may leave bytes in the buffer; flushing here reports a full disk, whereas the result of
  // the closing fclose is dropped.
  if (std::fflush(file.get()) != 0) return os_error_text(errno);
  return std::nullopt;
}

}  // namespace velmora::pdf
