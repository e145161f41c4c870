#include "src/lib/setup_hook.hpp"

namespace velmora {

void register_start_services(webshell::AppBuilder&) {}

std::optional<std::string> setup_hook(webshell::App&) { return std::nullopt; }

}  // namespace velmora
