// The "updater" service: built from the application's "updater" plugin settings, which must name
// https endpoints and a minisign public key. It has no commands yet.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "src/webshell/config.hpp"
#include "src/webshell/service.hpp"

namespace webshell {

// The service, or the reason its settings are refused (English, names the service).
std::variant<std::unique_ptr<Service>, std::string> make_updater_service(const AppConfig& config);

}  // namespace webshell
