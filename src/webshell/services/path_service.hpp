// The shell's own "path" service: path arithmetic and the base directories of the page.
//   join {paths} / resolve {paths} -> the joined (resolve: absolute) normalised path
//   normalize {path}, dirname {path}, basename {path, ext}, extname {path}, is_absolute {path}
//   resolve_directory {directory: "AppData" | "Config" | "Home" | "Desktop" | "Document" | "Download", path}
#pragma once

#include <memory>

#include "src/webshell/service.hpp"

namespace webshell {

std::unique_ptr<Service> make_path_service();

}  // namespace webshell
