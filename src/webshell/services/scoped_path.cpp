#include "src/webshell/services/scoped_path.hpp"

#include <glib.h>

#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/services/args.hpp"

namespace webshell {

namespace {

// The requested path as text: absolute, a file address, or relative to a base directory.
std::string requested_path(const std::string& command, const json& args, const PathVariables& variables,
                           const std::string& key, const std::string& base_key) {
  std::string path = required_string(args, command, key);
  if (path.starts_with("file://")) {
    GError* error = nullptr;
    GCharPtr local(g_filename_from_uri(path.c_str(), nullptr, &error));
    if (!local) throw InvalidArgs(command, key, take_error_message(error));
    path = local.get();
  }
  const json options = optional_object(args, command, "options");
  if (auto base = optional_string(options, command, base_key)) {
    auto folder = base_directory(variables, *base);
    if (!folder) throw InvalidArgs(command, "options." + base_key, "unknown base directory " + *base);
    path = (*folder / path).string();
  }
  return path;
}

}  // namespace

std::variant<std::filesystem::path, std::string> scoped_path(const std::string& command, const Invocation& invocation,
                                                             const PathVariables& variables,
                                                             const PathAllowance& allowance, const std::string& key,
                                                             const std::string& base_key) {
  const std::string path = requested_path(command, invocation.args, variables, key, base_key);
  return check_scoped_path(path, invocation.command_scopes, invocation.global_scopes, variables, allowance);
}

}  // namespace webshell
