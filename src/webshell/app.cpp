#include "src/webshell/app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "src/webshell/http_server.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/app_service.hpp"
#include "src/webshell/services/path_service.hpp"
#include "src/webshell/window_gtk.hpp"

namespace webshell {

namespace {

bool env_flag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::string(value) != "0";
}

}  // namespace

struct App::Loop {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  ~Loop() { g_main_loop_unref(loop); }
};

App::App(AppContext context, RunOptions options)
    : context_(std::move(context)), options_(options), loop_(std::make_unique<Loop>()) {
  router_.set_permissions(context_.permissions);
}

App::~App() = default;

void App::register_service(std::unique_ptr<Service> service) {
  service->attach(*this);
  router_.add_service(std::move(service));
}

void* App::native_window() const { return window_ ? window_->gtk_window() : nullptr; }

void App::exit(int code) {
  exit_code_ = code;
  g_main_loop_quit(loop_->loop);
}

void App::restart() {
  restart_ = true;
  exit(0);
}

void App::invoke(Invocation invocation, Responder responder) {
  // VELMORA_TRACE_INVOKE=1 writes one line per answered invocation: its name and outcome only,
  // never its arguments or answer.
  // VELMORA_EXIT_AFTER_FIRST_ANSWER=1 (smoke tests) ends the loop once the first answer is sent.
  static const bool trace = env_flag("VELMORA_TRACE_INVOKE");
  static const bool exit_after_first = env_flag("VELMORA_EXIT_AFTER_FIRST_ANSWER");
  if (trace || exit_after_first) {
    auto inner = std::make_shared<Responder>(std::move(responder));
    responder = Responder([this, command = invocation.command, inner](Answer answer) {
      if (trace) std::cerr << "[invoke] " << command << (answer.ok ? " ok" : " refused") << std::endl;
      inner->answer(std::move(answer));
      if (exit_after_first) exit(0);
    });
  }
  router_.invoke(std::move(invocation), std::move(responder));
}

int App::run_loop() {
  // SIGTERM and SIGINT end the loop normally, so services close their files on the way out.
  auto quit = [](gpointer data) -> gboolean {
    static_cast<App*>(data)->exit(0);
    return G_SOURCE_CONTINUE;
  };
  const guint term = g_unix_signal_add(SIGTERM, quit, this);
  const guint interrupt = g_unix_signal_add(SIGINT, quit, this);
  g_main_loop_run(loop_->loop);
  g_source_remove(term);
  g_source_remove(interrupt);
  return exit_code_;
}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

namespace {

int fatal(const std::string& message) {
  std::cerr << message << std::endl;
  return 101;
}

// Re-executes this program with its original arguments (restart through the process service).
[[noreturn]] void exec_self() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(cmdline, arg, '\0')) args.push_back(arg);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  std::perror("restart failed");
  std::_Exit(1);
}

}  // namespace

int AppBuilder::run(AppContext context, const RunOptions& options) {
  mark_main_thread();
  if (!options.serve && !gtk_init_check(nullptr, nullptr)) {
    return fatal("error while running application: cannot open the display (use --serve for browser mode)");
  }
  if (options.serve) gtk_init_check(nullptr, nullptr);  // dialogs still need GTK where a display exists

  App app(std::move(context), options);
  // The shell's own parts come first; the application's services follow in their given order.
  app.register_service(std::make_unique<AppService>());
  app.register_service(make_path_service());
  for (auto& service : services_) app.register_service(std::move(service));
  services_.clear();
  app.router().set_command_handler(handler_);

  try {
    if (options.serve) {
      app.server_ = std::make_unique<HttpServer>(app, options.port);
    } else {
      for (const auto& window : app.context().config.windows) {
        if (window.create) app.window_ = std::make_unique<WebWindow>(app, window);
      }
    }
  } catch (const std::exception& e) {
    return fatal(std::string("Failed to setup app: ") + e.what());
  }
  if (setup_) {
    if (auto error = setup_(app)) return fatal("Failed to setup app: error encountered during setup hook: " + *error);
  }
  if (app.server_) {
    std::cout << app.server_->start_url() << std::endl;
  }
  const int code = app.run_loop();
  if (app.restart_) exec_self();
  return code;
}

}  // namespace webshell
