#include "src/lib/setup_hook.hpp"

#include <glib.h>

#include "manifest/app_config.hpp"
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
  builder.plugin(std::make_unique<webshell::SqlService>(sql_options()));
}

std::optional<std::string> setup_hook(webshell::App&) { return std::nullopt; }

}  // namespace velmora
