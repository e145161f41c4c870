#include "src/webshell/app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/http_server.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/app_service.hpp"
#include "src/webshell/services/dialogs.hpp"
#include "src/webshell/services/path_service.hpp"
#include "src/webshell/window_gtk.hpp"

namespace webshell {

namespace {

// The arguments this process was started with, without the program's name.
std::vector<std::string> own_arguments() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
  if (!args.empty()) args.erase(args.begin());
  return args;
}

// Starts `program` with `arguments`, detached (GLib reaps it through an intermediate child), with
// only the standard descriptors inherited.
void launch_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_text = {program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_CHILD_INHERITS_STDIN, nullptr, nullptr, nullptr, &error)) {
    std::cerr << "restart failed: " << take_error_message(error) << std::endl;
  }
}

// Connections, database files and the PDF browser's pipes all take descriptors, and the usual soft
// limit (1024) is far below what the system lets this process have: it is raised to the hard limit,
// so a flood of local connections cannot use up every descriptor.
void raise_open_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (limit.rlim_cur == RLIM_INFINITY) {
    // The kernel's own ceiling stands for "unlimited".
    std::ifstream ceiling("/proc/sys/fs/nr_open");
    if (rlim_t most = 0; ceiling >> most) limit.rlim_cur = most;
  }
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    std::cerr << "cannot raise the open files limit: " << std::strerror(errno) << std::endl;
  }
}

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
    : context_(std::move(context)), options_(options), loop_(std::make_unique<Loop>()), arguments_(own_arguments()) {
  router_.set_permissions(context_.permissions);
  std::error_code error;
  executable_ = std::filesystem::read_symlink("/proc/self/exe", error);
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

std::optional<std::string> App::restart() {
  if (executable_.empty() || access(executable_.c_str(), X_OK) != 0) {
    return "cannot restart: the program file cannot be run (" + std::string(std::strerror(errno)) + ")";
  }
  restart_ = true;
  // After the current answers are on their way.
  post_to_main([this] { exit(0); });
  return std::nullopt;
}

uint64_t App::begin_page() {
  const uint64_t page = router_.begin_page();
  dialogs::close_superseded(page);
  return page;
}

void App::invoke(Invocation invocation, Responder responder) {
  invocation.app = this;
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
  // Lets the answers already given reach the page (the restart's own answer, for one) before the
  // transports close.
  const gint64 deadline = g_get_monotonic_time() + 300 * G_TIME_SPAN_MILLISECOND;
  while (g_main_context_pending(nullptr) && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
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

}  // namespace

int AppBuilder::run(AppContext context, const RunOptions& options) {
  mark_main_thread();
  raise_open_file_limit();
  if (!options.serve && !gtk_init_check(nullptr, nullptr)) {
    return fatal("error while running application: cannot open the display (use --serve for browser mode)");
  }
  if (options.serve) gtk_init_check(nullptr, nullptr);  // dialogs still need GTK where a display exists

  std::optional<std::pair<std::filesystem::path, std::vector<std::string>>> relaunch;
  const int code = [&] {
    App app(std::move(context), options);
    const int loop_code = start_and_loop(app, options);
    if (app.restart_) relaunch.emplace(app.executable_, app.arguments_);
    return loop_code;
  }();
  // The application is closed (databases, loopback port, window): the new program finds the files
  // free and can listen where this one did.
  if (relaunch) launch_detached(relaunch->first, relaunch->second);
  return code;
}

int AppBuilder::start_and_loop(App& app, const RunOptions& options) {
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
  return app.run_loop();
}

}  // namespace webshell
