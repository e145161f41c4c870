#include "manifest/app_config.hpp"

namespace manifest {

namespace {

// A two-tone rounded square in the brand's blue on a white ground, made at compile time. Every pixel
// is opaque: the rounded corners are drawn in the ground colour, not left transparent.
constexpr std::array<uint8_t, 32 * 32 * 4> make_icon() {
  std::array<uint8_t, 32 * 32 * 4> pixels{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int dx = x < 16 ? 15 - x : x - 16;
      const int dy = y < 16 ? 15 - y : y - 16;
      const bool corner = dx > 11 && dy > 11 && (dx - 11) * (dx - 11) + (dy - 11) * (dy - 11) > 16;
      const bool inner = x >= 9 && x <= 22 && y >= 9 && y <= 22 && (x - y < 4 && y - x < 4);
      const auto i = static_cast<size_t>((y * 32 + x) * 4);
      const bool white = inner || corner;
      pixels[i + 0] = white ? 255 : 29;
      pixels[i + 1] = white ? 255 : 78;
      pixels[i + 2] = white ? 255 : 216;
      pixels[i + 3] = 255;
    }
  }
  return pixels;
}

constexpr auto kDefaultIcon = make_icon();

}  // namespace

webshell::WindowConfig main_window_config() {
  webshell::WindowConfig window;
  window.title = std::string(kProductName);
  return window;
}

webshell::AppConfig app_config() {
  webshell::AppConfig config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  // The books: the data folder and the backup root beside it.
  config.private_folders = {"$APPDATA", "$CONFIG/data.velmora.sauvegarde"};
  config.windows = {main_window_config()};
  config.build.frontend_dist = "../dist";
  config.build.dev_url = "http://localhost:1420/";
  config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  config.plugins["updater"] = nlohmann::json{
      {"endpoints", nlohmann::json::array({std::string(kUpdateEndpoint)})},
      {"pubkey", std::string(kUpdaterPublicKey)},
  };
  return config;
}

webshell::PackageInfo package_info() {
  return webshell::PackageInfo{
      .name = std::string(kProductName),
      .version = webshell::SemanticVersion::parse(std::string(kVersion)),
      .authors = "you",
      .description = "Application",
      .build_package_name = "velmorapp",
  };
}

const std::array<uint8_t, 32 * 32 * 4>& default_window_icon() { return kDefaultIcon; }

}  // namespace manifest
