/*
 * Replaces a program file by writing a complete new file beside it and renaming that over the old
 * name. The steps depend on their order: write, set the mode, flush, close, rename, then flush the
 * folder. A failure up to the rename removes the temporary file and leaves the old program in
 * place.
 */
#include "src/webshell/services/replace_executable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "src/webshell/unique_fd.hpp"

namespace webshell {

namespace {

std::string refused(const std::string& step, int error) {
  return "cannot replace executable: " + step + " (" + std::strerror(error) + ")";
}

}  // namespace

std::optional<std::string> check_replaceable(const std::filesystem::path& target) {
  if (target.empty()) return "cannot replace executable: the program file is unknown";
  // The folder matters because the rename changes its entries. errno is read at once, before
  // another call can change it.
  if (access(target.parent_path().c_str(), W_OK) != 0) return refused("its folder is not writable", errno);
  if (access(target.c_str(), W_OK) != 0) return refused("the program file is not writable", errno);
  return std::nullopt;
}

std::optional<std::string> replace_executable(const std::filesystem::path& target, std::string_view bytes) {
  if (auto refusal = check_replaceable(target)) return refusal;
  const std::filesystem::path folder = target.parent_path();
  // In the target's own folder because rename cannot cross file systems. mkostemp writes the final
  // name over the X's in this string, which the later steps then use.
  std::string temporary = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return refused("the new file cannot be created", errno);

  // Takes the error as a value, since closing and unlinking may change errno before the message is
  // built.
  auto fail = [&](const std::string& step, int error) -> std::optional<std::string> {
    file.close();
    unlink(temporary.c_str());
    std::cerr << "[updater] " << step << " failed for " << target << "\n";
    return refused(step, error);
  };
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t n = write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("writing the new file", errno);
    // write may take fewer bytes than asked: of 10 bytes it may take 4, and the next turn offers
    // the other 6.
    written += static_cast<size_t>(n);
  }
  // mkostemp creates the file with mode 0600, which could not be executed.
  if (fchmod(file.get(), 0755) != 0) return fail("making the new file executable", errno);
  // Before the rename, so that after a crash the program's name does not lead to a file whose
  // content had not reached the disk.
  if (fsync(file.get()) != 0) return fail("flushing the new file", errno);
  if (const int error = file.close()) return fail("closing the new file", error);
  // Swaps the name in one step; a process running the old file keeps it open and is not disturbed.
  if (rename(temporary.c_str(), target.c_str()) != 0) return fail("putting the new file in place", errno);

  // The rename itself reaches the disk with the folder's entry.
  UniqueFd directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Just logged, because the new file is already in place and reporting a failure would be
  // misleading.
  if (directory.get() < 0 || fsync(directory.get()) != 0) {
    std::cerr << "[updater] the folder of " << target << " could not be flushed: " << std::strerror(errno) << "\n";
  }
  return std::nullopt;
}

}  // namespace webshell
