// Routes every invocation: "plugin:" names pass the permission check and go to their service; any
// other name goes to the application's command handler. Every invocation is answered exactly once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "src/webshell/invocation.hpp"
#include "src/webshell/permissions.hpp"
#include "src/webshell/service.hpp"

namespace webshell {

// Handles a native command; returns false, leaving the responder untouched, for an unknown name.
using CommandHandler = std::function<bool(Invocation&, Responder&)>;

class Router {
 public:
  void add_service(std::unique_ptr<Service> service);
  bool has_service(const std::string& name) const { return services_.contains(name); }
  void set_command_handler(CommandHandler handler) { handler_ = std::move(handler); }
  void set_permissions(std::shared_ptr<const PermissionCheck> permissions) { permissions_ = std::move(permissions); }

  // A new page load owns the host from now on; invocations of earlier pages are refused.
  uint64_t begin_page();
  uint64_t current_page() const { return page_; }

  // Main thread only.
  void invoke(Invocation invocation, Responder responder);

 private:
  std::map<std::string, std::unique_ptr<Service>, std::less<>> services_;
  CommandHandler handler_;
  std::shared_ptr<const PermissionCheck> permissions_;
  uint64_t page_ = 0;
};

}  // namespace webshell
