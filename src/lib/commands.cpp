#include "src/lib/commands.hpp"

namespace velmora {

bool invoke_dispatch(webshell::Invocation&, webshell::Responder&) { return false; }

}  // namespace velmora
