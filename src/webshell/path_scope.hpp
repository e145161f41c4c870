// Path scopes of the file-system service: folder variables, glob patterns over path components,
// the resolution of a requested path before it is matched, and the run-time allowance of the paths
// the user picked in a dialog. Also the one rule for every path, file name or address that a host
// command receives: no control character.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/webshell/invocation.hpp"
#include "src/webshell/unique_fd.hpp"

namespace webshell {

// What a received text names, for the wording of its refusal.
enum class ReceivedText { Path, Name, Address };

// The first control character of `text` (U+0000 to U+001F, U+007F to U+009F), std::nullopt when it
// holds none.
std::optional<uint32_t> first_control_character(std::string_view text);

// Every path, file name or address a host command receives passes here before any other check: the
// system ends a path at its first NUL, so a text checked whole would not be the one acted on, and
// no file name holds a line break or another control character. Answers the French refusal
// ("Chemin refusé : « … » contient un caractère de contrôle (U+0000)."), std::nullopt for a clean
// text.
std::optional<std::string> control_character_refusal(std::string_view text, ReceivedText kind);

// Folders named by the variables of path patterns, keyed with their "$": "$APPDATA", "$HOME", ...
using PathVariables = std::map<std::string, std::filesystem::path, std::less<>>;

// Resolves the variables from the environment: $APPDATA is the user data folder ($XDG_DATA_HOME,
// default ~/.local/share) joined with `identifier`, $CONFIG that user data folder itself, $HOME the
// home folder, $DESKTOP, $DOCUMENT and $DOWNLOAD the XDG user folders. Every folder is given with
// its symbolic links resolved, so that it compares with resolved request paths.
PathVariables resolve_path_variables(const std::string& identifier);

// The folder of a base-directory name as pages give it: "AppData", "Config", "Home", "Desktop",
// "Document" or "Download"; std::nullopt for any other name.
std::optional<std::filesystem::path> base_directory(const PathVariables& variables, std::string_view name);

// Matches a resolved absolute `path` against `pattern`: a variable alone ("$APPDATA", the folder
// itself), a variable followed by "/" and a glob, or an absolute glob. In the glob "*" matches
// within one component, "**" any number of components. On Linux "/" alone separates components and
// letter case counts; on Windows "\" separates too and ASCII letters match regardless of case. A
// pattern naming an unknown variable matches nothing.
bool path_pattern_matches(std::string_view pattern, const std::filesystem::path& path, const PathVariables& variables);

// Resolves a requested path before it is matched: it must be absolute and hold no ".." component;
// symbolic links on the way (the last component included) are followed, and the part that does not
// exist yet is kept as written. std::nullopt when the path cannot be resolved safely (relative, "..",
// a link that leads nowhere).
std::optional<std::filesystem::path> resolve_requested_path(const std::filesystem::path& path);

// Paths the user picked in a dialog during this run: files, and folders with everything below them.
// Thread-safe; entries are resolved paths and are never removed.
class PathAllowance {
 public:
  void allow_file(const std::filesystem::path& resolved);
  void allow_directory(const std::filesystem::path& resolved);
  bool allows(const std::filesystem::path& resolved) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> directories_;
};

// True when `pattern` admits the resolved `path`: as written, or below the folder that its named
// folder is a link to (see check_scoped_path).
bool pattern_admits(const std::string& pattern, const std::filesystem::path& path, const PathVariables& variables);

// The folder that `pattern` names by plain names ("$APPDATA", "$CONFIG/data.velmora.sauvegarde"),
// held (O_PATH): through the named folder when it is a link that may be followed (see
// check_scoped_path), else without following any link. An invalid descriptor when there is no such
// folder or the link may not be followed.
UniqueFd open_named_folder(std::string_view pattern, const PathVariables& variables);

// A checked path, held by the folder it lies in: the deepest folder of the path that exists, its last
// component aside, opened without following any link, and the names below that folder (the path's
// own name last; more than one when folders on the way do not exist yet). `path` is where the held
// folder really is, joined with those names: the path the rules admitted.
struct HeldPath {
  std::filesystem::path path;
  UniqueFd folder;
  std::vector<std::string> below;
  const std::string& name() const { return below.back(); }
  // True when the held folder is the one the path's last component lies in.
  bool in_its_folder() const { return below.size() == 1; }
};

// Checks one requested path against the "path" entries of the command's scopes, of the service's
// global scope and the run-time allowance: a control character refuses first, a deny entry refuses, then an allow entry
// or the allowance admits, else the request is refused with "forbidden path: " and the requested path. Answers the
// resolved path to act on, or the refusal text.
// A folder that an entry names by plain names below its variable ("$CONFIG/data.velmora.sauvegarde")
// may itself be a symbolic link to another folder, when the link and that folder both belong to the
// user running the program: the entry then admits that folder in its place. No link on the way to
// the named folder is followed this way, and what lies below the folder it leads to is matched as
// resolved, as any path. A request on the way through such a link that may not be followed (another
// user's, or leading nowhere, or into the data folder) is refused with a French sentence that says
// why, whatever other entry would admit where the link leads.
// The check is made on the folder held: the path is resolved, its folder opened without following
// any link, and the rules matched against where that folder really is, so that a link turned
// elsewhere between the resolution and the use is refused, never followed. A command acts relative
// to the held folder (open_scoped_path); check_scoped_path answers the path alone.
std::variant<HeldPath, std::string> open_scoped_path(const std::string& requested, const ScopeLists& command_scopes,
                                                     const ScopeLists& global_scopes, const PathVariables& variables,
                                                     const PathAllowance& allowance);
std::variant<std::filesystem::path, std::string> check_scoped_path(const std::string& requested,
                                                                   const ScopeLists& command_scopes,
                                                                   const ScopeLists& global_scopes,
                                                                   const PathVariables& variables,
                                                                   const PathAllowance& allowance);

}  // namespace webshell
