// Choice of the headless browser executable: CHROME_PATH, then the usual install locations, then PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::pdf {

struct BrowserLookup {
  std::optional<std::string> chrome_path;          // the value of CHROME_PATH, when set
  std::vector<std::filesystem::path> fixed_paths;  // tried in order
  std::optional<std::string> search_path;          // the value of PATH, when set

  // CHROME_PATH and PATH of this process, with the usual Chromium, Chrome and Edge locations.
  static BrowserLookup from_environment();
};

// The usual Linux locations of Chromium, Google Chrome and Microsoft Edge, in that order.
const std::vector<std::filesystem::path>& usual_browser_paths();

// CHROME_PATH (trimmed) when something exists there; else the first fixed path that exists; else the
// first Chromium-family executable found on the search path; else nothing.
std::optional<std::filesystem::path> choose_browser(const BrowserLookup& lookup);

}  // namespace velmora::pdf
