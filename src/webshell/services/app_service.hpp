// The shell's own "app" service: the application's name, identifier and version.
#pragma once

#include "src/webshell/service.hpp"

namespace webshell {

class AppService : public Service {
 public:
  std::string name() const override { return "app"; }
  void attach(App& app) override { app_ = &app; }
  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override;

 private:
  App* app_ = nullptr;
};

}  // namespace webshell
