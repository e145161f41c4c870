// Reading the arguments of a service command. A missing or mistyped argument is refused with
// "invalid args `<name>` for command `<command>`: <reason>".
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "src/webshell/invocation.hpp"

namespace webshell {

class InvalidArgs : public std::runtime_error {
 public:
  InvalidArgs(const std::string& command, const std::string& name, const std::string& reason)
      : std::runtime_error("invalid args `" + name + "` for command `" + command + "`: " + reason) {}
};

// The member `name` of `args` as text; throws InvalidArgs when it is absent or not a text.
inline std::string required_string(const json& args, const std::string& command, const std::string& name) {
  if (!args.is_object() || !args.contains(name)) throw InvalidArgs(command, name, "missing required key");
  if (!args[name].is_string()) throw InvalidArgs(command, name, "expected a string");
  return args[name].get<std::string>();
}

// The member `name` as text, std::nullopt when absent or null; throws InvalidArgs for another type.
inline std::optional<std::string> optional_string(const json& args, const std::string& command,
                                                  const std::string& name) {
  if (!args.is_object() || !args.contains(name) || args[name].is_null()) return std::nullopt;
  if (!args[name].is_string()) throw InvalidArgs(command, name, "expected a string");
  return args[name].get<std::string>();
}

inline bool optional_bool(const json& args, const std::string& command, const std::string& name, bool fallback) {
  if (!args.is_object() || !args.contains(name) || args[name].is_null()) return fallback;
  if (!args[name].is_boolean()) throw InvalidArgs(command, name, "expected a boolean");
  return args[name].get<bool>();
}

// The record `name` (for example "options"), an empty object when absent or null.
inline json optional_object(const json& args, const std::string& command, const std::string& name) {
  if (!args.is_object() || !args.contains(name) || args[name].is_null()) return json::object();
  if (!args[name].is_object()) throw InvalidArgs(command, name, "expected a record");
  return args[name];
}

// The member `name` as a whole number of at least 0; throws InvalidArgs otherwise.
inline uint64_t required_unsigned(const json& args, const std::string& command, const std::string& name) {
  if (!args.is_object() || !args.contains(name)) throw InvalidArgs(command, name, "missing required key");
  if (!args[name].is_number_unsigned()) throw InvalidArgs(command, name, "expected a whole number");
  return args[name].get<uint64_t>();
}

// The page's channel whose number is the member `name`.
inline Channel required_channel(const Invocation& invocation, const std::string& command, const std::string& name) {
  return Channel(invocation.channel_sink, required_unsigned(invocation.args, command, name));
}

}  // namespace webshell
