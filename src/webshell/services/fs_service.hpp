// The "fs" service: file access within the path scopes of each command and the paths the user
// picked in a dialog.
//
// Paths are absolute, "file://" addresses, or relative to `options.baseDir` ("AppData", "Config",
// "Home", "Desktop", "Document", "Download"). Commands and arguments:
//   write_file {path, data: bytes, options}          write_text_file {path, data: text or bytes, options}
//   read_file {path, options} -> bytes               read_text_file {path, options} -> text
//   exists {path, options} -> boolean                mkdir {path, options: {recursive}}
//   copy_file {fromPath, toPath, options: {fromPathBaseDir, toPathBaseDir}}
//   read_dir {path, options} -> [{name, isDirectory, isFile, isSymlink}]
// Writes replace the whole file at once, so a failed write leaves the former content in place.
// A file of a database the SQL service has open is never read, written or copied (OpenDatabaseFiles).
#pragma once

#include <memory>

#include "src/webshell/service.hpp"

namespace webshell {

std::unique_ptr<Service> make_fs_service();

}  // namespace webshell
