// The grants of the window "main": which host-service commands it may invoke, within which scopes.
#pragma once

#include <memory>

#include "src/webshell/permissions.hpp"

namespace manifest {

std::shared_ptr<const webshell::PermissionCheck> build_permission_authority();

}  // namespace manifest
