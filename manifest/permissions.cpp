#include "manifest/permissions.hpp"

#include <set>
#include <string>

namespace manifest {

namespace {

// Allows the listed keys to the window "main" on pages of the application's own front end.
class GrantTable : public webshell::PermissionCheck {
 public:
  std::optional<std::string> authorize(webshell::Invocation& invocation) const override {
    const bool granted = allowed_.contains(invocation.command) && invocation.window_label == "main" &&
                         invocation.origin.kind == webshell::OriginKind::Local;
    if (!granted) return "Command " + invocation.command + " not allowed by ACL";
    return std::nullopt;
  }

 private:
  std::set<std::string, std::less<>> allowed_ = {
      "plugin:app|identifier", "plugin:app|name", "plugin:app|version", "plugin:sql|close",
      "plugin:sql|execute",    "plugin:sql|load", "plugin:sql|select",
  };
};

}  // namespace

std::shared_ptr<const webshell::PermissionCheck> build_permission_authority() { return std::make_shared<GrantTable>(); }

}  // namespace manifest
