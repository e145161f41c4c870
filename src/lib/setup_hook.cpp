#include "src/lib/setup_hook.hpp"

#include "src/webshell/services/dialog_service.hpp"
#include "src/webshell/services/fs_service.hpp"
#include "src/webshell/services/opener_service.hpp"
#include "src/webshell/services/os_service.hpp"

namespace velmora {

void register_start_services(webshell::AppBuilder& builder) {
  builder.plugin(webshell::make_dialog_service());
  // sql: registered here, between dialog and opener.
  builder.plugin(webshell::make_opener_service());
  builder.plugin(webshell::make_fs_service());
  builder.plugin(webshell::make_os_service());
}

std::optional<std::string> setup_hook(webshell::App&) { return std::nullopt; }

}  // namespace velmora
