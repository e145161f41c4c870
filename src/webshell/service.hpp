// A host service: the commands reached as "plugin:<name>|<command>".
#pragma once

#include <string>

#include "src/webshell/invocation.hpp"

namespace webshell {

class App;

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string name() const = 0;
  // Handles `command` (the part after "|"). Returns false, leaving the responder untouched, when the
  // service has no such command.
  virtual bool handle(const std::string& command, Invocation& invocation, Responder& responder) = 0;
  // Called once when the application that owns the service is built.
  virtual void attach(App& /*app*/) {}
  // A new page load took over: drop what the previous page left open.
  virtual void page_replaced() {}
};

}  // namespace webshell
