// The application: builder, the live application handle, and the run loop in its two modes
// (the desktop window, or loopback HTTP for a browser).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/webshell/config.hpp"
#include "src/webshell/open_database_files.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/router.hpp"
#include "src/webshell/service.hpp"

namespace webshell {

class WebWindow;
class HttpServer;

struct RunOptions {
  bool serve = false;  // loopback HTTP instead of the window
  uint16_t port = 0;   // 0: any free port
};

class App {
 public:
  App(AppContext context, RunOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppContext& context() const { return context_; }
  const RunOptions& options() const { return options_; }
  Router& router() { return router_; }
  void register_service(std::unique_ptr<Service> service);

  // Scripts that run at the start of every page, before the page's own script.
  void add_page_script(std::string script) { page_scripts_.push_back(std::move(script)); }
  const std::vector<std::string>& page_scripts() const { return page_scripts_; }

  // Paths the user picked in a file dialog during this run; the file-system service admits them.
  PathAllowance& path_allowance() { return path_allowance_; }

  // The database files the SQL service has open; no other service opens them.
  const std::shared_ptr<OpenDatabaseFiles>& open_database_files() const { return open_database_files_; }

  // The GTK window of the page, or nullptr in browser mode (dialogs then have no parent).
  void* native_window() const;

  // Ends the event loop; run() then returns `code`.
  void exit(int code);
  // Ends the event loop; once the application is closed, run() starts the program at
  // `executable_path()` again, detached, with the same arguments. Answers why it cannot (and then
  // does nothing).
  std::optional<std::string> restart();

  // The program's file, resolved when the application starts: an update replaces it in place, and
  // a restart runs what is there then.
  const std::filesystem::path& executable_path() const { return executable_; }

  // Used by the transports: a new page load takes over, or the page is gone (its web process ended).
  // What earlier pages left is dropped, the dialogs they asked for included.
  uint64_t begin_page();
  void invoke(Invocation invocation, Responder responder);

  int run_loop();

 private:
  friend class AppBuilder;
  AppContext context_;
  RunOptions options_;
  Router router_;
  std::unique_ptr<WebWindow> window_;
  std::unique_ptr<HttpServer> server_;
  struct Loop;
  std::unique_ptr<Loop> loop_;
  std::vector<std::string> page_scripts_;
  PathAllowance path_allowance_;
  std::shared_ptr<OpenDatabaseFiles> open_database_files_ = std::make_shared<OpenDatabaseFiles>();
  int exit_code_ = 0;
  bool restart_ = false;
  std::filesystem::path executable_;
  std::vector<std::string> arguments_;  // those after the program's name
};

// Returns an error text to stop the start, or std::nullopt.
using SetupHook = std::function<std::optional<std::string>(App&)>;

class AppBuilder {
 public:
  AppBuilder& plugin(std::unique_ptr<Service> service);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(CommandHandler handler);
  // Builds the application, creates its windows (or starts the loopback server), runs the setup hook
  // and the event loop. Returns the process exit code; fatal start failures are reported on standard
  // error and answered with 101.
  int run(AppContext context, const RunOptions& options);

 private:
  int start_and_loop(App& app, const RunOptions& options);

  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  CommandHandler handler_;
};

}  // namespace webshell
