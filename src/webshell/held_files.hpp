// Folders made and files written relative to the folder that holds a checked path (HeldPath), never
// through a path looked up again by name: a link swapped in on the way after the check is refused,
// never followed. The file-system service and the application's own commands that write inside the
// path scopes share these.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "src/webshell/path_scope.hpp"

namespace webshell {

// Makes the first `count` names of `path.below` as folders, one inside the other, each opened
// without following a link before the next is made in it, and moves the hold onto the last one:
// `path.folder` then holds it and `path.below` keeps the names that follow. A folder that
// `is_private` names (by its full path) is 0700 whatever the umask, any other 0777 through the
// umask. A folder that exists already is taken as it is when `existing` allows it, else refused.
// Answers 0, or the errno (EEXIST where a file or a link stands in a folder's place).
int make_held_folders(HeldPath& path, size_t count, bool existing,
                      const std::function<bool(const std::filesystem::path&)>& is_private);

// Replaces the held path's file with `bytes` at once: written under a temporary name in the held
// folder, flushed, then renamed over it, so that a failure leaves the former file whole. A private
// file is 0600 whatever the umask; any other takes `mode` through the umask. Answers 0, or the errno
// (ENOENT when folders on the way do not exist).
int replace_held_file(const HeldPath& target, std::string_view bytes, mode_t mode, bool private_file);

}  // namespace webshell
