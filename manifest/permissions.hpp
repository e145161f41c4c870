// The grants of the window "main": which host-service commands it may invoke, within which scopes.
#pragma once

#include <memory>

#include "src/webshell/permissions.hpp"

namespace manifest {

// The constant grant table: 127 command keys, 137 grants, command scopes 1 to 6, the global scopes
// "fs" and "opener"; nothing denied, the application's own commands unchecked.
webshell::ResolvedCapability resolved_capability();

std::shared_ptr<const webshell::PermissionAuthority> build_permission_authority();

}  // namespace manifest
