// The "os" service: getters of the operating system (arch, exe_extension, family, hostname,
// locale, os_type, platform, version).
#pragma once

#include <memory>

#include "src/webshell/service.hpp"

namespace webshell {

std::unique_ptr<Service> make_os_service();

}  // namespace webshell
