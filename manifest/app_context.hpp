#pragma once

#include "src/webshell/config.hpp"

namespace manifest {

// Builds the read-only application context from constants and the embedded front-end table.
webshell::AppContext build_app_context(const webshell::EmbeddedAssets& assets);

}  // namespace manifest
