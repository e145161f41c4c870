#include "src/lib/setup_hook.hpp"

#include <glib.h>

#include "manifest/app_config.hpp"
#include "src/lib/installation_settings.hpp"
#include "src/webshell/services/dialog_service.hpp"
#include "src/webshell/services/fs_service.hpp"
#include "src/webshell/services/opener_service.hpp"
#include "src/webshell/services/os_service.hpp"
#include "src/webshell/services/sql_service.hpp"

namespace velmora {

namespace {

// The application's two database files, in its data folder ($XDG_DATA_HOME/<identifier>).
webshell::SqlOptions sql_options() {
  return {std::filesystem::path(g_get_user_data_dir()) / std::string(manifest::kIdentifier),
          {"gestion_commercial.db", "gestion_commercial_consommables.db"}};
}

}  // namespace

void register_start_services(webshell::AppBuilder& builder) {
  builder.plugin(webshell::make_dialog_service());
  builder.plugin(std::make_unique<webshell::SqlService>(sql_options()));
  builder.plugin(webshell::make_opener_service());
  builder.plugin(webshell::make_fs_service());
  builder.plugin(webshell::make_os_service());
}

std::optional<std::string> setup_hook(webshell::App&) {
  install_installation_settings();
  return std::nullopt;
}

}  // namespace velmora
