// The native command table: every invoked name that does not begin with "plugin:".
#pragma once

#include <string_view>
#include <vector>

#include "src/webshell/router.hpp"

namespace velmora {

// The names of the ten native commands.
std::vector<std::string_view> native_commands();

// Routes a native command; returns false for a name that is no command.
bool invoke_dispatch(webshell::Invocation& invocation, webshell::Responder& responder);

}  // namespace velmora
