#include "src/lib/setup_hook.hpp"

#include "src/lib/installation_settings.hpp"

namespace velmora {

void register_start_services(webshell::AppBuilder&) {}

std::optional<std::string> setup_hook(webshell::App&) {
  install_installation_settings();
  return std::nullopt;
}

}  // namespace velmora
