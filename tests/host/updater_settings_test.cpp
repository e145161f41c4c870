// The test seam of the updater settings: only an https loopback endpoint replaces the configured
// one (and only then the key), so the environment cannot send an installed copy elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "manifest/app_config.hpp"
#include "src/lib/updater_settings.hpp"
#include "support/test_support.hpp"

namespace {

TEST(UpdaterSettings, OnlyAnHttpsLoopbackEndpointReplacesTheConfiguredOne) {
  const auto config = manifest::app_config();
  const std::string configured = std::string(manifest::kUpdateEndpoint);
  const std::pair<const char*, std::string> cases[] = {
      {"https://127.0.0.1:4443/updates/latest.json", "https://127.0.0.1:4443/updates/latest.json"},
      {"https://localhost:4443/u.json", "https://localhost:4443/u.json"},
      {"https://[::1]:4443/u.json", "https://[::1]:4443/u.json"},
      {"http://127.0.0.1:4443/u.json", configured},
      {"https://updates.example.com/latest.json", configured},
      {"https://127.0.0.1.example.com/latest.json", configured},
  };
  setenv("VELMORA_UPDATE_PUBKEY", "other key", 1);
  for (const auto& [endpoint, expected] : cases) {
    setenv("VELMORA_UPDATE_ENDPOINT", endpoint, 1);
    const auto settings = velmora::updater_settings(config);
    EXPECT_EQ(settings["endpoints"], nlohmann::json::array({expected})) << endpoint;
    EXPECT_EQ(settings["pubkey"] == "other key", expected != configured) << endpoint;
  }
  unsetenv("VELMORA_UPDATE_PUBKEY");
  setenv("VELMORA_UPDATE_ENDPOINT", testing_support::kClosedUpdateEndpoint, 1);
}

}  // namespace
