// Start-up: the services registered before the loop, and the one-time hook run once the window exists.
#pragma once

#include <optional>
#include <string>

#include "src/webshell/app.hpp"

namespace velmora {

// Registers the host services that exist from the start (dialog, sql, opener, fs, os, in this order).
void register_start_services(webshell::AppBuilder& builder);

// Runs once after the window "main" exists and before any invocation is handled.
std::optional<std::string> setup_hook(webshell::App& app);

}  // namespace velmora
