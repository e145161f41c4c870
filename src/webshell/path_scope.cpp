#include "src/webshell/path_scope.hpp"

#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "src/webshell/glob.hpp"
#include "src/webshell/held_folder.hpp"

namespace webshell {

namespace fs = std::filesystem;

namespace {

// The path rules of the platform. On Windows "\\" separates components too and names ignore the
// case of ASCII letters; on Linux "/" is the only separator ("\\" is a character of a name) and
// case counts, so that "$HOME/**" cannot admit "/home/U/…" beside "/home/u" nor a name holding "\\".
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
constexpr bool kIgnoreCase = true;
#else
constexpr std::string_view kSeparators = "/";
constexpr bool kIgnoreCase = false;
#endif

// Splits a path into its components on the platform's separators, dropping empty ones.
std::vector<std::string> components(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || kSeparators.find(text[i]) != std::string_view::npos) {
      if (i > start) out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

bool same_component(std::string_view a, std::string_view b) {
  if (!kIgnoreCase) return a == b;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Glob components against path components; "**" takes any number of components.
bool match_components(const std::vector<std::string>& glob, size_t g, const std::vector<std::string>& path, size_t p) {
  if (g == glob.size()) return p == path.size();
  if (glob[g] == "**") {
    for (size_t skip = p; skip <= path.size(); ++skip) {
      if (match_components(glob, g + 1, path, skip)) return true;
    }
    return false;
  }
  if (p == path.size()) return false;
  return component_glob_matches(glob[g], path[p], kIgnoreCase) && match_components(glob, g + 1, path, p + 1);
}

fs::path resolved_folder(const fs::path& folder) {
  std::error_code error;
  auto resolved = fs::weakly_canonical(folder, error);
  return error ? folder.lexically_normal() : resolved;
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

fs::path user_folder(GUserDirectory which, const fs::path& home, const char* fallback) {
  const char* dir = g_get_user_special_dir(which);
  // GLib answers the home folder itself for a folder that the user-dirs file does not name.
  if (dir && *dir && fs::path(dir) != home) return dir;
  return home / fallback;
}

bool pattern_entry(const json& entry, std::string& pattern) {
  if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) return false;
  pattern = entry["path"].get<std::string>();
  return true;
}

bool is_at_or_below(const fs::path& path, const fs::path& folder) {
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// Matches `path` against `glob` from the folder whose components are `base`.
bool matches_from(const std::vector<std::string>& base, std::string_view glob, const fs::path& path) {
  const auto target = components(path.string());
  if (target.size() < base.size()) return false;
  for (size_t i = 0; i < base.size(); ++i) {
    if (!same_component(base[i], target[i])) return false;
  }
  const auto glob_parts = components(glob);
  // "$X/**" names what lies below the folder, not the folder itself.
  if (!glob_parts.empty() && target.size() == base.size()) return false;
  return match_components(glob_parts, 0, target, base.size());
}

// The folder that a pattern names by plain names below its variable ("$CONFIG/data.velmora.sauvegarde/**"
// names that folder of $CONFIG), and the rest of its glob.
struct NamedFolder {
  fs::path folder;
  std::string rest;
};

std::optional<NamedFolder> named_folder(std::string_view pattern, const PathVariables& variables) {
  if (!pattern.starts_with("$")) return std::nullopt;
  const size_t end = pattern.find_first_of(kSeparators);
  auto it = variables.find(pattern.substr(0, end));
  if (it == variables.end() || end == std::string_view::npos) return std::nullopt;
  const auto parts = components(pattern.substr(end + 1));
  size_t plain = 0;
  while (plain < parts.size() && parts[plain].find('*') == std::string::npos) ++plain;
  if (plain == 0) return std::nullopt;
  NamedFolder named{it->second, {}};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i < plain) {
      named.folder /= parts[i];
    } else {
      named.rest += (named.rest.empty() ? "" : "/") + parts[i];
    }
  }
  return named;
}

// The held folder that a followed link leads to, and where it really is.
struct FollowedFolder {
  UniqueFd fd;
  fs::path real;
};

// A folder that a pattern names may be a symbolic link the user made, the one way to move that
// folder elsewhere (onto another disk, for example): the pattern then stands for the folder the link
// leads to. Only the named folder itself may be the link (none on the way to it), and the link and
// the folder it leads to must both belong to the user running the program; that folder may not lie
// in the data folder. The link is followed by one open, and the folder is checked by the descriptor
// it gives, so that a link turned elsewhere meanwhile is checked where it then leads. Answers that
// folder; the French refusal of a link that may not be followed; std::nullopt for a named folder
// that is no link, matched as any other path.
std::optional<std::variant<FollowedFolder, std::string>> followed_link(const fs::path& named,
                                                                       const PathVariables& variables) {
  const UniqueFd parent = open_folder_without_links(named.parent_path());
  const std::string name = named.filename().string();
  struct stat link {};
  if (!parent.valid() || name.empty() || fstatat(parent.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(link.st_mode)) {
    return std::nullopt;
  }
  const std::string refused = "Chemin refusé : ";
  if (link.st_uid != geteuid()) {
    return refused + "le lien « " + named.string() + " » ne vous appartient pas : l'application ne le suit pas.";
  }
  std::string written(PATH_MAX, '\0');
  const ssize_t length = readlinkat(parent.get(), name.c_str(), written.data(), written.size());
  written.resize(length > 0 ? static_cast<size_t>(length) : 0);
  fs::path shown = written;
  if (shown.is_relative()) shown = (named.parent_path() / shown).lexically_normal();
  const std::string leads = refused + "« " + named.string() + " » est un lien vers « ";
  UniqueFd folder(openat(parent.get(), name.c_str(), O_PATH | O_CLOEXEC));
  if (!folder.valid()) {
    if (errno == ENOENT) {
      return leads + shown.string() + " », qui n'existe pas : branchez le disque qui le porte, ou refaites le lien.";
    }
    return leads + shown.string() + " », qui ne peut pas être atteint.";
  }
  struct stat held {};
  const auto real = real_path(folder.get());
  if (fstat(folder.get(), &held) != 0 || !real) return leads + shown.string() + " », qui ne peut pas être atteint.";
  if (!S_ISDIR(held.st_mode)) return leads + real->string() + " », qui n'est pas un dossier.";
  if (held.st_uid != geteuid()) {
    return leads + real->string() + " », un dossier qui ne vous appartient pas : l'application n'y écrit pas.";
  }
  // Backups kept among the files they copy would be lost with them.
  if (const auto data = variables.find("$APPDATA"); data != variables.end() && is_at_or_below(*real, data->second)) {
    return leads + real->string() +
           " » : le dossier des sauvegardes ne peut pas se trouver dans le dossier des données.";
  }
  return FollowedFolder{std::move(folder), *real};
}

}  // namespace

bool pattern_admits(const std::string& pattern, const fs::path& path, const PathVariables& variables) {
  if (path_pattern_matches(pattern, path, variables)) return true;
  const auto named = named_folder(pattern, variables);
  const auto followed = named ? followed_link(named->folder, variables) : std::nullopt;
  const auto* folder = followed ? std::get_if<FollowedFolder>(&*followed) : nullptr;
  return folder && matches_from(components(folder->real.string()), named->rest, path);
}

UniqueFd open_named_folder(std::string_view pattern, const PathVariables& variables) {
  fs::path folder;
  if (const auto named = named_folder(pattern, variables)) {
    if (!named->rest.empty()) return UniqueFd();
    folder = named->folder;
  } else if (const auto it = variables.find(pattern); it != variables.end()) {
    folder = it->second;
  } else {
    return UniqueFd();
  }
  if (auto followed = followed_link(folder, variables)) {
    auto* held = std::get_if<FollowedFolder>(&*followed);
    return held ? std::move(held->fd) : UniqueFd();
  }
  return open_folder_without_links(folder);
}

namespace {

bool any_pattern_admits(const std::vector<json>& entries, const fs::path& path, const PathVariables& variables) {
  std::string pattern;
  return std::any_of(entries.begin(), entries.end(), [&](const json& entry) {
    return pattern_entry(entry, pattern) && pattern_admits(pattern, path, variables);
  });
}

// The refusal of the link on the way to `requested` (as written) that a pattern names and that may
// not be followed: it says what to mend, where "forbidden path" would not.
std::optional<std::string> refused_link(const std::vector<json>& entries, const std::string& requested,
                                        const PathVariables& variables) {
  const fs::path written = fs::path(requested).lexically_normal();
  std::string pattern;
  for (const auto& entry : entries) {
    if (!pattern_entry(entry, pattern)) continue;
    const auto named = named_folder(pattern, variables);
    if (!named || !is_at_or_below(written, named->folder)) continue;
    const auto followed = followed_link(named->folder, variables);
    if (const auto* refusal = followed ? std::get_if<std::string>(&*followed) : nullptr) return *refusal;
  }
  return std::nullopt;
}

// The code point of the control character that starts at `text[i]`, and its length in bytes; a
// C1 character is the two bytes C2 80 to C2 9F in UTF-8.
std::optional<std::pair<uint32_t, size_t>> control_at(std::string_view text, size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20 || byte == 0x7F) return std::pair<uint32_t, size_t>{byte, 1};
  if (byte == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return std::pair<uint32_t, size_t>{next, 2};
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> first_control_character(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (auto control = control_at(text, i)) return control->first;
  }
  return std::nullopt;
}

std::optional<std::string> control_character_refusal(std::string_view text, ReceivedText kind) {
  const auto first = first_control_character(text);
  if (!first) return std::nullopt;
  // Shown with each control character as U+FFFD, so that the sentence stays one plain line.
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    if (auto control = control_at(text, i)) {
      shown += "\xEF\xBF\xBD";
      i += control->second;
    } else {
      shown += text[i++];
    }
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*first));
  const char* what = kind == ReceivedText::Path   ? "Chemin refusé"
                     : kind == ReceivedText::Name ? "Nom refusé"
                                                  : "Adresse refusée";
  return std::string(what) + " : « " + shown + " » contient un caractère de contrôle (" + code + ").";
}

PathVariables resolve_path_variables(const std::string& identifier) {
  const fs::path home = env_or("HOME", g_get_home_dir());
  const fs::path data = env_or("XDG_DATA_HOME", (home / ".local/share").string());
  PathVariables variables;
  variables["$APPDATA"] = resolved_folder(data / identifier);
  variables["$CONFIG"] = resolved_folder(data);
  variables["$HOME"] = resolved_folder(home);
  variables["$DESKTOP"] = resolved_folder(user_folder(G_USER_DIRECTORY_DESKTOP, home, "Desktop"));
  variables["$DOCUMENT"] = resolved_folder(user_folder(G_USER_DIRECTORY_DOCUMENTS, home, "Documents"));
  variables["$DOWNLOAD"] = resolved_folder(user_folder(G_USER_DIRECTORY_DOWNLOAD, home, "Downloads"));
  return variables;
}

std::optional<fs::path> base_directory(const PathVariables& variables, std::string_view name) {
  static const std::pair<std::string_view, std::string_view> names[] = {
      {"AppData", "$APPDATA"}, {"Config", "$CONFIG"},     {"Home", "$HOME"},
      {"Desktop", "$DESKTOP"}, {"Document", "$DOCUMENT"}, {"Download", "$DOWNLOAD"},
  };
  for (const auto& [base, variable] : names) {
    if (base == name) {
      auto it = variables.find(variable);
      if (it != variables.end()) return it->second;
    }
  }
  return std::nullopt;
}

bool path_pattern_matches(std::string_view pattern, const fs::path& path, const PathVariables& variables) {
  std::vector<std::string> base;
  std::string_view glob = pattern;
  if (pattern.starts_with("$")) {
    const size_t end = pattern.find_first_of(kSeparators);
    auto it = variables.find(pattern.substr(0, end));
    if (it == variables.end()) return false;
    base = components(it->second.string());
    glob = end == std::string_view::npos ? std::string_view() : pattern.substr(end + 1);
  }
  return matches_from(base, glob, path);
}

std::optional<fs::path> resolve_requested_path(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  const auto parts = components(path.string());
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return std::nullopt;

  // The longest prefix that exists (a link counts, even one that leads nowhere) is resolved; the
  // rest does not exist yet and so holds no link.
  std::vector<std::string> missing;
  fs::path existing = path.lexically_normal();
  std::error_code error;
  while (!fs::exists(fs::symlink_status(existing, error)) && existing.has_relative_path()) {
    if (!existing.filename().empty()) missing.push_back(existing.filename().string());
    existing = existing.parent_path();
  }
  fs::path resolved = fs::canonical(existing, error);
  if (error) return std::nullopt;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) resolved /= *it;
  return resolved;
}

void PathAllowance::allow_file(const fs::path& resolved) {
  std::lock_guard lock(mutex_);
  files_.push_back(resolved);
}

void PathAllowance::allow_directory(const fs::path& resolved) {
  std::lock_guard lock(mutex_);
  directories_.push_back(resolved);
}

bool PathAllowance::allows(const fs::path& resolved) const {
  std::lock_guard lock(mutex_);
  if (std::find(files_.begin(), files_.end(), resolved) != files_.end()) return true;
  return std::any_of(directories_.begin(), directories_.end(),
                     [&](const fs::path& folder) { return is_at_or_below(resolved, folder); });
}

namespace {

// Holds the folder of the resolved path `resolved`: the deepest existing folder above its last
// component, reached without following any link (the path was resolved, so a link met now was
// swapped in since: refused), and named where that folder really is.
std::optional<HeldPath> hold_resolved(const fs::path& resolved) {
  const auto parts = components(resolved.string());
  if (parts.empty()) return std::nullopt;
  UniqueFd folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  size_t depth = 0;
  for (; folder.valid() && depth + 1 < parts.size(); ++depth) {
    UniqueFd next(openat(folder.get(), parts[depth].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Missing, or a file in a folder's place: the command fails on it with its own words.
    if (!next.valid() && (errno == ENOENT || errno == ENOTDIR)) break;
    folder = std::move(next);
  }
  const auto real = folder.valid() ? real_path(folder.get()) : std::nullopt;
  if (!real) return std::nullopt;
  HeldPath held{*real, std::move(folder), {parts.begin() + static_cast<std::ptrdiff_t>(depth), parts.end()}};
  for (const auto& name : held.below) held.path /= name;
  return held;
}

}  // namespace

std::variant<HeldPath, std::string> open_scoped_path(const std::string& requested, const ScopeLists& command_scopes,
                                                     const ScopeLists& global_scopes, const PathVariables& variables,
                                                     const PathAllowance& allowance) {
  if (auto refusal = control_character_refusal(requested, ReceivedText::Path)) return *refusal;
  // A request on the way through a link that may not be followed is refused whatever else would
  // admit where the link leads (another user's folder below $HOME, the data folder below $CONFIG).
  if (auto link = refused_link(command_scopes.allow, requested, variables)) return *link;
  if (auto link = refused_link(global_scopes.allow, requested, variables)) return *link;
  const std::string refusal = "forbidden path: " + requested;
  const auto resolved = resolve_requested_path(requested);
  // The rules are matched against where the held folder is, not against the path resolved before.
  auto held = resolved ? hold_resolved(*resolved) : std::nullopt;
  if (!held || any_pattern_admits(command_scopes.deny, held->path, variables) ||
      any_pattern_admits(global_scopes.deny, held->path, variables)) {
    return refusal;
  }
  if (any_pattern_admits(command_scopes.allow, held->path, variables) ||
      any_pattern_admits(global_scopes.allow, held->path, variables) || allowance.allows(held->path)) {
    return std::move(*held);
  }
  return refusal;
}

std::variant<fs::path, std::string> check_scoped_path(const std::string& requested, const ScopeLists& command_scopes,
                                                      const ScopeLists& global_scopes, const PathVariables& variables,
                                                      const PathAllowance& allowance) {
  auto held = open_scoped_path(requested, command_scopes, global_scopes, variables, allowance);
  if (auto* refusal = std::get_if<std::string>(&held)) return *refusal;
  return std::get<HeldPath>(std::move(held)).path;
}

}  // namespace webshell
