/*
 * Gives the user's data folder its first copy of the settings file at start-up; the copying step
 * returns a failure as text, which the start-up step prints to standard error.
 */
#include "src/lib/installation_settings.hpp"

#include <glib.h>

#include <cstdlib>
#include <iostream>
#include <system_error>

#include "manifest/app_config.hpp"
#include "src/webshell/private_folders.hpp"

namespace velmora {

namespace fs = std::filesystem;

fs::path installation_settings_source() {
  // A variable set to an empty text counts as unset.
  if (const char* path = std::getenv("VELMORA_INSTALLATION_SETTINGS"); path && *path) return path;
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  // Without the link, the bare name is resolved against the working directory.
  if (error) return kInstallationSettingsFile;
  return executable.parent_path() / kInstallationSettingsFile;
}

std::optional<std::string> place_installation_settings(const fs::path& source, const fs::path& data_folder) {
  const fs::path target = data_folder / kInstallationSettingsFile;
  std::error_code error;
  // Tested before the source, so a missing source is no error once the target exists.
  if (fs::exists(target, error)) return std::nullopt;
  if (!fs::is_regular_file(source, error)) return "installation settings not found: " + source.string();
  error = webshell::make_private_folder(data_folder);
  if (error) return "cannot create the data folder: " + error.message();
  // Copy under a temporary name first, so a half-written file is never taken for the real one.
  const fs::path partial = data_folder / (std::string(kInstallationSettingsFile) + ".partial");
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
  // Narrowed to mode 0600 before the rename, so the final name never appears with the source's
  // wider permissions.
  if (!error) fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, error);
  if (!error) fs::rename(partial, target, error);
  if (error) {
    // A separate code keeps the first failure for the message below.
    std::error_code ignored;
    fs::remove(partial, ignored);
    return "cannot copy the installation settings: " + error.message();
  }
  return std::nullopt;
}

void install_installation_settings() {
  const fs::path data_folder = fs::path(g_get_user_data_dir()) / std::string(manifest::kIdentifier);
  if (auto error = place_installation_settings(installation_settings_source(), data_folder)) {
    std::cerr << "[installation] " << *error << "\n";
  }
}

}  // namespace velmora
