// Folders reached by descriptor: a path walked one component at a time without following any link,
// so that a link swapped in after a path was checked is refused, never followed.
#pragma once

#include <filesystem>
#include <optional>

#include "src/webshell/unique_fd.hpp"

namespace webshell {

// Opens the existing folder `folder` (absolute) from the root, following no link on the way, as an
// O_PATH descriptor. An invalid descriptor on failure, with errno set (ELOOP or ENOTDIR where a link
// or a file took the place of a folder).
UniqueFd open_folder_without_links(const std::filesystem::path& folder);

// Where the file or folder open as `fd` really is, as the system names it now.
std::optional<std::filesystem::path> real_path(int fd);

}  // namespace webshell
