/*
 * Lays out real folders for a scoped path check, then replaces one of them by a link to another.
 */
#include "support/swapped_folder.hpp"

namespace testing_support {

namespace fs = std::filesystem;

SwappedFolder::SwappedFolder(const std::string& name)
    : name_(name), base_(fs::canonical(dir_.path())), data_(base_ / "data"), variables_{{"$APPDATA", data_}} {
  scopes_.allow.push_back(webshell::json{{"path", "$APPDATA/**"}});
  fs::create_directories(folder());
  fs::create_directories(elsewhere());
}

std::variant<webshell::HeldPath, std::string> SwappedFolder::check(const fs::path& path) const {
  return webshell::open_scoped_path(path.string(), scopes_, {}, variables_, none_);
}

void SwappedFolder::swap() const {
  // symlink_status looks at the entry itself, not at a link's target; the rename frees the name
  // for the new link.
  if (fs::exists(fs::symlink_status(folder()))) fs::rename(folder(), moved());
  fs::create_directory_symlink(elsewhere(), folder());
}

}  // namespace testing_support
