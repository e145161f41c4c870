#include "src/webshell/services/scoped_path.hpp"

#include <glib.h>

#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/services/args.hpp"

namespace webshell {

namespace {

// The requested path as text: absolute, a file address, or relative to the base directory `base`.
std::string requested_path(const std::string& command, std::string path, const std::optional<std::string>& base,
                           const PathVariables& variables, const std::string& key, const std::string& base_key) {
  if (path.starts_with("file://")) {
    GError* error = nullptr;
    GCharPtr local(g_filename_from_uri(path.c_str(), nullptr, &error));
    if (!local) throw InvalidArgs(command, key, take_error_message(error));
    path = local.get();
  }
  if (base) {
    auto folder = base_directory(variables, *base);
    if (!folder) throw InvalidArgs(command, "options." + base_key, "unknown base directory " + *base);
    path = (*folder / path).string();
  }
  return path;
}

}  // namespace

std::variant<HeldPath, std::string> scoped_path(const std::string& command, const Invocation& invocation,
                                                const PathVariables& variables, const PathAllowance& allowance,
                                                const std::string& key, const std::string& base_key) {
  const std::string received = required_string(invocation.args, command, key);
  const auto base = optional_string(optional_object(invocation.args, command, "options"), command, base_key);
  // Before anything reads the texts as a path: GLib's decoding of a file address ends at a NUL.
  if (auto refusal = control_character_refusal(received, ReceivedText::Path)) return *refusal;
  if (auto refusal = base ? control_character_refusal(*base, ReceivedText::Name) : std::nullopt) return *refusal;
  const std::string path = requested_path(command, received, base, variables, key, base_key);
  return open_scoped_path(path, invocation.command_scopes, invocation.global_scopes, variables, allowance);
}

}  // namespace webshell
