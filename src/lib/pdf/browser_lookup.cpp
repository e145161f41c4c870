/*
 * Picks the browser executable that will do the PDF conversion. from_environment copies the
 * environment into a BrowserLookup, and choose_browser decides from that struct and the file
 * system alone, so a caller can also fill the struct by hand. CHROME_PATH and the fixed paths only
 * have to exist, while a match on the search path must be an executable regular file.
 */
#include "src/lib/pdf/browser_lookup.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace velmora::pdf {

namespace fs = std::filesystem;

namespace {

// The names under which the browsers install a launcher on the search path.
constexpr std::string_view kSearchNames[] = {
    "chromium", "chromium-browser",      "google-chrome-stable", "google-chrome",
    "chrome",   "microsoft-edge-stable", "microsoft-edge",       "msedge",
};

std::string trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  // Both positions are inclusive, hence the + 1: "  /a " has first 2 and last 3, and keeps 2
  // characters.
  return std::string(text.substr(first, last - first + 1));
}

bool something_exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

bool is_executable_file(const fs::path& path) {
  std::error_code ignored;
  // Folders usually carry the execute bit as well, so access alone would accept a folder named
  // "chromium".
  return fs::is_regular_file(path, ignored) && access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> search(const std::string& search_path) {
  // Names are the outer loop, so their order outranks that of the folders: with "/a:/b",
  // /b/chromium is chosen before /a/msedge.
  for (const auto& name : kSearchNames) {
    std::string_view rest = search_path;
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      if (!dir.empty()) {
        fs::path candidate = fs::path(std::string(dir)) / std::string(name);
        if (is_executable_file(candidate)) return candidate;
      }
      // Must come before the next line: npos + 1 wraps to 0, nothing would be removed and the loop
      // would never end.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

const std::vector<fs::path>& usual_browser_paths() {
  static const std::vector<fs::path> paths = {
      "/usr/bin/chromium",       "/usr/bin/chromium-browser",    "/usr/bin/google-chrome-stable",
      "/usr/bin/google-chrome",  "/opt/google/chrome/chrome",    "/usr/bin/microsoft-edge-stable",
      "/usr/bin/microsoft-edge", "/opt/microsoft/msedge/msedge",
  };
  return paths;
}

BrowserLookup BrowserLookup::from_environment() {
  BrowserLookup lookup;
  if (const char* value = std::getenv("CHROME_PATH")) lookup.chrome_path = value;
  lookup.fixed_paths = usual_browser_paths();
  if (const char* value = std::getenv("PATH")) lookup.search_path = value;
  return lookup;
}

std::optional<fs::path> choose_browser(const BrowserLookup& lookup) {
  if (lookup.chrome_path) {
    // A value that is not valid text is treated as unset, like an empty one.
    const std::string path = trim(*lookup.chrome_path);
    if (!path.empty() && g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr) &&
        something_exists(path)) {
      return fs::path(path);
    }
  }
  for (const auto& path : lookup.fixed_paths) {
    if (something_exists(path)) return path;
  }
  if (lookup.search_path) return search(*lookup.search_path);
  return std::nullopt;
}

}  // namespace velmora::pdf
