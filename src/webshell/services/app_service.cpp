/*
 * Answers the "app" commands at once from the application's context, which is read before the
 * command is looked at, so attach() must come before the first handle().
 */
#include "src/webshell/services/app_service.hpp"

#include "src/webshell/app.hpp"

namespace webshell {

namespace {
constexpr const char* kShellVersion = "1.0.0";
}

bool AppService::handle(const std::string& command, Invocation&, Responder& responder) {
  const auto& context = app_->context();
  if (command == "version") {
    responder.resolve(context.package.version.to_string());
  } else if (command == "name") {
    responder.resolve(context.package.name);
  } else if (command == "identifier") {
    responder.resolve(context.config.identifier);
  } else if (command == "shell_version") {
    responder.resolve(kShellVersion);
  } else if (command == "bundle_type") {
    responder.resolve(nullptr);
  } else if (command == "register_listener" || command == "remove_listener") {
    // Accepted without doing anything, so the page's call succeeds with null instead of being
    // rejected as not found.
    responder.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace webshell
