/*
 * Turns the page's "exit" and "restart" into calls on the App that attach stored, so attach must
 * come before handle. Exit is answered first and then posted to the main loop, while restart is
 * asked for at once because its result decides the answer.
 */
#include "src/webshell/services/process_service.hpp"

#include "src/webshell/app.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/args.hpp"

namespace webshell {

namespace {

class ProcessService : public Service {
 public:
  std::string name() const override { return "process"; }
  void attach(App& app) override { app_ = &app; }

  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override {
    // A local copy, so the posted function captures the App pointer and does not depend on this
    // service.
    App* app = app_;
    if (command == "exit") {
      int code = 0;
      // A missing or null code means 0. A text or a fraction throws before anything is answered,
      // and the application goes on running.
      if (invocation.args.contains("code") && !invocation.args["code"].is_null()) {
        if (!invocation.args["code"].is_number_integer()) throw InvalidArgs(command, "code", "expected an integer");
        code = invocation.args["code"].get<int>();
      }
      responder.resolve(nullptr);
      post_to_main([app, code] { app->exit(code); });
    } else if (command == "restart") {
      // Refused at once when the program file cannot be run; otherwise answered before the loop ends.
      if (auto refused = app->restart()) {
        responder.reject(*refused);
      } else {
        responder.resolve(nullptr);
      }
    } else {
      return false;
    }
    return true;
  }

 private:
  App* app_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }

}  // namespace webshell
