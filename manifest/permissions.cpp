/*
 * Builds the table that says which host-service commands the window "main" may invoke, and on
 * which path and URL patterns. One constant list names every granted command, and a second names
 * those with other than a single unscoped grant. resolved_capability() first gives each listed
 * command one unscoped grant, then replaces the grants of the special keys, and last fills in the
 * patterns. A number in special_grants() is tied to its patterns only by being the same index in
 * command_scopes, so the two must change together.
 */
#include "manifest/permissions.hpp"

#include <string>
#include <utility>
#include <vector>

namespace manifest {

namespace {

using webshell::CommandGrant;
using webshell::json;
using webshell::ScopeLists;

struct ServiceCommands {
  const char* service;
  std::vector<const char*> commands;
};

// Every granted command, by service; each key is "plugin:" + service + "|" + command.
const std::vector<ServiceCommands>& granted_commands() {
  // Built once, at the first call, and kept until the program ends, so the returned reference
  // stays valid. A command added to a row here gets an unscoped grant unless special_grants() also
  // names its key.
  static const std::vector<ServiceCommands> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version", "version"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"copy_file", "exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "scope-app-index", "scope-app-recursive", "write", "write_file",
        "write_text_file"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"os", {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"sql", {"backup", "check", "close", "execute", "load", "select"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "theme",
        "title"}},
  };
  return table;
}

using ScopeIds = std::vector<std::optional<uint64_t>>;

// Keys whose grants differ from the single unscoped grant: their scope ids, in grant order.
const std::vector<std::pair<const char*, ScopeIds>>& special_grants() {
  // Each id becomes one grant, and std::nullopt an unscoped one: {std::nullopt, 4} makes two
  // grants for fs|exists, while {6} leaves fs|copy_file with scope 6 alone.
  static const std::vector<std::pair<const char*, ScopeIds>> table = {
      {"plugin:fs|copy_file", {6}},
      {"plugin:fs|exists", {std::nullopt, 4}},
      {"plugin:fs|mkdir", {std::nullopt, 5}},
      {"plugin:fs|open", {2}},
      {"plugin:fs|read_dir", {8}},
      {"plugin:fs|read_text_file", {std::nullopt, 1}},
      {"plugin:fs|write", {2}},
      {"plugin:fs|write_file", {2}},
      {"plugin:fs|write_text_file", {3}},
      {"plugin:dialog|open", {std::nullopt, std::nullopt}},
      {"plugin:dialog|save", {std::nullopt, std::nullopt}},
      {"plugin:process|restart", {std::nullopt, std::nullopt}},
      {"plugin:sql|backup", {7}},
      {"plugin:sql|load", {std::nullopt, std::nullopt}},
      {"plugin:sql|select", {std::nullopt, std::nullopt}},
      {"plugin:updater|check", {std::nullopt, std::nullopt}},
      {"plugin:updater|download_and_install", {std::nullopt, std::nullopt}},
  };
  return table;
}

// Every grant: the window "main", no web-view pattern, pages of our own front end.
CommandGrant main_window_grant(std::optional<uint64_t> scope_id) {
  return CommandGrant{.scope_id = scope_id, .window_patterns = {"main"}, .webview_patterns = {}, .context = {}};
}

// Turns both lists into one allow list of {"path": pattern} objects, the first list's before the
// second's. A pattern in both would be entered twice.
ScopeLists path_scope(std::initializer_list<const char*> patterns,
                      std::initializer_list<const char*> more = std::initializer_list<const char*>()) {
  ScopeLists scope;
  for (const auto& list : {patterns, more}) {
    for (const char* pattern : list) scope.allow.push_back(json{{"path", pattern}});
  }
  return scope;
}

}  // namespace

webshell::ResolvedCapability resolved_capability() {
  webshell::ResolvedCapability capability;
  for (const auto& [service, commands] : granted_commands()) {
    for (const char* command : commands) {
      // std::string comes first because two character pointers cannot be added. "app" and "name"
      // make the key "plugin:app|name".
      capability.allowed[std::string("plugin:") + service + "|" + command] = {main_window_grant(std::nullopt)};
    }
  }
  for (const auto& [key, ids] : special_grants()) {
    // at() needs the key to exist already, so a key in special_grants() that granted_commands()
    // lacks throws instead of quietly granting a new command.
    auto& grants = capability.allowed.at(key);
    // Without this the unscoped grant of the first pass would stay beside the scoped ones, and
    // fs|copy_file would no longer be bound to scope 6 alone.
    grants.clear();
    for (const auto& id : ids) grants.push_back(main_window_grant(id));
  }

  // auto makes these std::initializer_list<const char*>, whose arrays live as long as the
  // variables, so each can go to path_scope() more than once.
  const auto data_and_config = {"$APPDATA/*", "$APPDATA/**", "$CONFIG/*", "$CONFIG/**"};
  const auto everywhere = {"$APPDATA/*",  "$APPDATA/**",  "$CONFIG/*",    "$CONFIG/**",
                           "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$HOME/**"};
  // The backup root named as itself, so that the user may make it a link to a folder elsewhere
  // (another disk): the backup looks for it, makes it, reads its old marker and lists it there.
  const auto backup_root = {"$CONFIG/data.velmora.sauvegarde", "$CONFIG/data.velmora.sauvegarde/**"};
  // Scope 1, for fs|read_text_file, holds six patterns: the four of data_and_config, then the two
  // of the backup root.
  capability.command_scopes[1] = path_scope(data_and_config, backup_root);
  capability.command_scopes[2] =
      path_scope({"$APPDATA/*", "$APPDATA/**", "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$HOME/**"});
  capability.command_scopes[3] = path_scope(everywhere);
  capability.command_scopes[4] = path_scope(everywhere, backup_root);
  capability.command_scopes[5] = path_scope(
      {"$APPDATA", "$APPDATA/*", "$CONFIG", "$CONFIG/*", "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$HOME/**"},
      backup_root);
  capability.command_scopes[6] = path_scope(data_and_config);
  // The copies of the databases go only below the backup root, beside the data folder.
  capability.command_scopes[7] = path_scope({"$CONFIG/data.velmora.sauvegarde/**"});
  // The backup folders are listed to name the last whole backup to the user.
  capability.command_scopes[8] = path_scope(backup_root);

  // fs gets a global entry without a pattern: its paths are listed by command, while the opener's
  // URL patterns are global.
  capability.global_scopes["fs"] = {};
  ScopeLists opener;
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) opener.allow.push_back(json{{"url", url}});
  capability.global_scopes["opener"] = opener;
  return capability;
}

// Each call makes a new authority from a freshly built table. It is handed out as const, so its
// holders can share it but not change the grants through it.
std::shared_ptr<const webshell::PermissionAuthority> build_permission_authority() {
  return std::make_shared<webshell::PermissionAuthority>(resolved_capability());
}

}  // namespace manifest
