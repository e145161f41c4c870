/*
 * Takes a call from the page to the code that answers it. A call from a superseded page is refused
 * first; then the prefix of the name sends it to the application's handler or, past the permission
 * check, to a service. An exception thrown on the way becomes a rejection with its text.
 */
#include "src/webshell/router.hpp"

#include <exception>

namespace webshell {

// A second service with the same name replaces the first.
void Router::add_service(std::unique_ptr<Service> service) {
  auto name = service->name();
  services_[name] = std::move(service);
}

// The number rises before the services are told, so current_page() already names the new page
// inside page_replaced().
uint64_t Router::begin_page() {
  ++page_;
  for (auto& [name, service] : services_) service->page_replaced();
  return page_;
}

void Router::invoke(Invocation invocation, Responder responder) {
  const std::string not_found = "Command " + invocation.command + " not found";
  if (invocation.page != page_) {
    responder.reject("Page superseded by a newer page load");
    return;
  }
  try {
    constexpr std::string_view prefix = "plugin:";
    if (!invocation.command.starts_with(prefix)) {
      if (!handler_ || !handler_(invocation, responder)) responder.reject(not_found);
      return;
    }
    // Without a permission check set, every plugin command is refused.
    if (!permissions_) {
      responder.reject("Command " + invocation.command + " not allowed by ACL");
      return;
    }
    if (auto refusal = permissions_->authorize(invocation)) {
      responder.reject(*refusal);
      return;
    }
    // "plugin:app|version" leaves "app|version", split into service "app" and command "version".
    const std::string_view rest = std::string_view(invocation.command).substr(prefix.size());
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) {
      responder.reject(not_found);
      return;
    }
    auto it = services_.find(rest.substr(0, bar));
    const std::string command(rest.substr(bar + 1));
    if (it == services_.end() || !it->second->handle(command, invocation, responder)) responder.reject(not_found);
  } catch (const std::exception& e) {
    responder.reject(e.what());
  } catch (...) {
    responder.reject("Command " + invocation.command + " failed");
  }
}

}  // namespace webshell
