// The installation settings file (default passwords of the two protections, in hashed form). It is
// shipped beside the executable and placed in the data folder at start-up, where the page reads it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

inline constexpr char kInstallationSettingsFile[] = "installation.json";

// $VELMORA_INSTALLATION_SETTINGS when set, else "installation.json" beside the executable.
std::filesystem::path installation_settings_source();

// Copies `source` to `data_folder`/installation.json unless that file already exists (an installed
// copy is kept as it is). Returns an English error text on failure.
std::optional<std::string> place_installation_settings(const std::filesystem::path& source,
                                                       const std::filesystem::path& data_folder);

// Start-up step: places the file in the application's data folder; a failure is logged, not fatal
// (without the file the default passwords cannot be checked, so the locks stay shut).
void install_installation_settings();

}  // namespace velmora
