// The configuration records the web shell runs with. Every member of WindowConfig defaults to the
// value a window record receives when its key is absent; std::nullopt means "not set".
#pragma once

#include <nlohmann/json.hpp>

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/webshell/assets.hpp"

namespace webshell {

class PermissionCheck;

struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<bool> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<std::string> theme;
  std::string title_bar_style = "visible";
  std::optional<std::pair<double, double>> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<std::string> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<std::string> background_color;
  std::optional<std::string> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  std::string scroll_bar_style = "default";

  bool operator==(const WindowConfig&) const = default;
};

struct SemanticVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;
  std::string build_metadata;

  // Parses "MAJOR.MINOR.PATCH[-pre][+build]"; throws std::invalid_argument on anything else.
  static SemanticVersion parse(const std::string& text);
  std::string to_string() const;
  // Equality of every part, build metadata included; `precedence` orders versions.
  bool operator==(const SemanticVersion&) const = default;
};

// Semantic-version precedence: numbers first, a pre-release below its release, pre-release
// identifiers compared one by one (numeric ones as numbers, below alphanumeric ones), build
// metadata ignored.
std::weak_ordering precedence(const SemanticVersion& a, const SemanticVersion& b);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string build_package_name;
};

struct BuildConfig {
  std::string frontend_dist;
  std::string dev_url;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<std::string> csp;  // no policy: pages are served without the header
  bool freeze_prototype = false;
  bool with_global_api = false;
  BuildConfig build;
  std::vector<std::string> icons;
  std::map<std::string, nlohmann::json> plugins;
  // The folders that hold the user's private data, as path patterns ("$APPDATA"): kept 0700, their
  // files 0600 (private_folders.hpp).
  std::vector<std::string> private_folders;
};

// The read-only record the shell runs with, built once at start.
struct AppContext {
  AppConfig config;
  PackageInfo package;
  std::vector<uint8_t> default_window_icon;  // 32 x 32 RGBA
  const EmbeddedAssets* assets = nullptr;
  std::shared_ptr<const PermissionCheck> permissions;
};

}  // namespace webshell
