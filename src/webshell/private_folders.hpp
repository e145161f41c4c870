// The folders that hold the user's books, as the application names them (AppConfig::private_folders:
// the data folder, the backup root): every folder in them is 0700 and every file 0600, whatever the
// umask, so that no other local account can read them; an entry there that belongs to another account
// is refused and told, never used.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "src/webshell/path_scope.hpp"

namespace webshell {

inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// True when the resolved `path` is one of the folders that `patterns` name ("$APPDATA",
// "$CONFIG/data.velmora.sauvegarde") or lies below one, through the user's own link included.
bool in_private_folder(const std::vector<std::string>& patterns, const std::filesystem::path& path,
                       const PathVariables& variables);

// Makes `folder` with its missing parents, the parents 0700 whatever the umask, and gives the folder
// itself, new or not, the private mode. An existing folder that belongs to another account is
// refused (EPERM), never used.
std::error_code make_private_folder(const std::filesystem::path& folder);

// The start's one check of the books before anything opens them: no entry of the folders that
// `patterns` name, nor anything below them, belongs to another account; then `folder`, the data
// folder, is made (make_private_folder). Answers the French refusal to show (the entry of another
// account, which is never opened, and what to do; or the folder that could not be made),
// std::nullopt when the books may be opened.
std::optional<std::string> prepare_private_books(const std::filesystem::path& folder,
                                                 const std::vector<std::string>& patterns,
                                                 const PathVariables& variables);

// The French refusal of the first entry of another account at or below the folders that `patterns`
// name, std::nullopt when every entry is the user's. Opens no file and changes nothing.
std::optional<std::string> foreign_entry_refusal(const std::vector<std::string>& patterns,
                                                 const PathVariables& variables);

// Creates `file`, when it does not exist, as an empty private file (an empty file is an empty
// database). It is made under a temporary name and linked into place, so that no descriptor ever
// opened under the file's own name is closed here: that would drop the locks of a connection that
// opened it meanwhile. An existing file is given the private mode by its path. Answers the errno, 0.
int make_private_file(const std::filesystem::path& file);

// Gives the private modes to each folder that `patterns` name and to everything in them: the folders
// and files that an earlier start made with the umask's modes. Modes are set by name, never by
// opening a file; links are not followed, but for a named folder that is the user's own link (as the
// path rules follow it). Never fails: what cannot be changed stays as it is, and an entry of another
// account is left as it is and answered, as foreign_entry_refusal does.
std::optional<std::string> tighten_private_folders(const std::vector<std::string>& patterns,
                                                   const PathVariables& variables);

}  // namespace webshell
