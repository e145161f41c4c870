// The updater settings the application runs with: those of the configuration, or, for tests, an
// endpoint and key named by VELMORA_UPDATE_ENDPOINT and VELMORA_UPDATE_PUBKEY. The override is taken
// only for an https endpoint on the loopback interface, so no environment can send an installed
// copy to another server or make it trust another key for one.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "src/webshell/config.hpp"
#include "src/webshell/service.hpp"

namespace velmora {

// True for "https://127.0.0.1…", "https://localhost…" and "https://[::1]…" addresses.
bool is_loopback_https(const std::string& url);

nlohmann::json updater_settings(const webshell::AppConfig& config);

std::variant<std::unique_ptr<webshell::Service>, std::string> make_application_updater(
    const webshell::AppConfig& config);

}  // namespace velmora
