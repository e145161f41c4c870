/*
 * Gathers the constant configuration, package data, permission authority and default icon into one
 * context; the assets are held by address, so they must outlive the context.
 */
#include "manifest/app_context.hpp"

#include "manifest/app_config.hpp"
#include "manifest/permissions.hpp"

namespace manifest {

webshell::AppContext build_app_context(const webshell::EmbeddedAssets& assets) {
  webshell::AppContext context;
  context.config = app_config();
  context.assets = &assets;
  context.package = package_info();
  context.permissions = build_permission_authority();
  const auto& icon = default_window_icon();
  context.default_window_icon.assign(icon.begin(), icon.end());
  return context;
}

}  // namespace manifest
