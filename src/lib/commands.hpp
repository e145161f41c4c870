// The native command table: every invoked name that does not begin with "plugin:".
#pragma once

#include "src/webshell/router.hpp"

namespace velmora {

// Routes a native command; returns false for a name that is no command.
bool invoke_dispatch(webshell::Invocation& invocation, webshell::Responder& responder);

}  // namespace velmora
