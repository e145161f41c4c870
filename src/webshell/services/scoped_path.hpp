// The path a command of a file-handling service names, checked against the invocation's scopes.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "src/webshell/invocation.hpp"
#include "src/webshell/path_scope.hpp"

namespace webshell {

// The path that the member `key` of the command's arguments names: absolute, a "file://" address,
// or relative to the base directory that the member `base_key` of its "options" names ("AppData",
// "Config", ...). Checked against the invocation's path scopes and the paths the user picked in a
// dialog; a path or base name holding a control character is refused before anything else. Throws
// InvalidArgs for a malformed argument; answers the path held by its folder, or the refusal text.
std::variant<HeldPath, std::string> scoped_path(const std::string& command, const Invocation& invocation,
                                                const PathVariables& variables, const PathAllowance& allowance,
                                                const std::string& key = "path",
                                                const std::string& base_key = "baseDir");

}  // namespace webshell
