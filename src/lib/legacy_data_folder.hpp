// The move of the former data folder ("com.lumacraft.desk-app", beside the data folder) into the
// application data folder, run at every start before the page can open its databases.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>

namespace webshell {
class App;
}

namespace velmora {

inline constexpr const char* kLegacyDataFolderName = "com.lumacraft.desk-app";

// The application data folder: the user data folder ($XDG_DATA_HOME, default ~/.local/share) joined
// with `identifier`; "unknown path" when no user data folder can be found.
std::variant<std::filesystem::path, std::string> resolve_app_data_dir(const std::string& identifier);

// Moves every entry of the former folder into the application data folder and removes the former
// folder once nothing in it failed. An entry whose name the data folder already holds is left in the
// former folder (which is then kept), never removed. Never fails: progress goes to `out`, failures to `err`, one
// "[migration] " line each.
void migrate_legacy_data_folder(const std::variant<std::filesystem::path, std::string>& app_data_dir, std::ostream& out,
                                std::ostream& err);

// The same for the running application, on standard output and error.
void migrate_legacy_data_folder(webshell::App& app);

// Copies a folder tree; stops at the first error and returns it (what was copied stays).
std::error_code copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination);

// A path in its quoted form: between double quotes, backslashes and quotes escaped, control
// characters escaped.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace velmora
