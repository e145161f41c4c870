#include "src/lib/setup_hook.hpp"

#include <glib.h>

#include "manifest/app_config.hpp"
#include "src/lib/installation_settings.hpp"
#include "src/lib/legacy_data_folder.hpp"
#include "src/lib/pdf/private_folders.hpp"
#include "src/lib/updater_settings.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/private_folders.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/dialog_service.hpp"
#include "src/webshell/services/fs_service.hpp"
#include "src/webshell/services/opener_service.hpp"
#include "src/webshell/services/os_service.hpp"
#include "src/webshell/services/process_service.hpp"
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

std::optional<std::string> setup_hook(webshell::App& app) {
  // Runs before the loop dispatches the page's first invocation, so its first database load finds
  // the moved files. The move never fails the start; a service that refuses its settings does.
  migrate_legacy_data_folder(app);
  // The books of an earlier start were made with the umask's modes. An entry of another account
  // among them stops the start at the first database load, which tells the user; nothing is written
  // into the folder before that.
  const auto foreign = webshell::tighten_private_folders(
      app.context().config.private_folders, webshell::resolve_path_variables(app.context().config.identifier));
  // Placing the installation settings creates the data folder.
  if (!foreign) install_installation_settings();
  auto updater = make_application_updater(app.context().config);
  if (auto* refused = std::get_if<std::string>(&updater)) return *refused;
  app.register_service(std::move(std::get<std::unique_ptr<webshell::Service>>(updater)));
  app.register_service(webshell::make_process_service());
  // The conversions of a run that was killed left their temporary folders (the document, the
  // browser's profile) behind.
  webshell::spawn_blocking([] { pdf::remove_abandoned_folders(); });
  return std::nullopt;
}

}  // namespace velmora
