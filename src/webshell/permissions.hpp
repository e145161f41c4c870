// The permission check every "plugin:" invocation passes before a service sees it.
#pragma once

#include <optional>
#include <string>

#include "src/webshell/invocation.hpp"

namespace webshell {

class PermissionCheck {
 public:
  virtual ~PermissionCheck() = default;
  // Authorises `invocation`: std::nullopt when it may run (its scope lists are filled in for the
  // service), otherwise the refusal text.
  virtual std::optional<std::string> authorize(Invocation& invocation) const = 0;
};

}  // namespace webshell
