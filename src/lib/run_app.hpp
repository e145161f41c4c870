// Process start: builds the application context on its own thread and runs the web shell.
#pragma once

#include <functional>

#include "src/webshell/app.hpp"

namespace velmora {

// Runs `build` on a thread with an 8 MiB stack and hands back its result. A build that throws ends
// the process with one line on standard error and exit code 101.
webshell::AppContext build_context_on_thread(const std::function<webshell::AppContext()>& build);

// Parses the command line ("--serve [--port N]"); returns the options, or exits with usage text.
webshell::RunOptions parse_run_options(int argc, char** argv);

// Assembles the host (services, setup hook, command handler) and runs it; returns the exit code.
int run_app(const webshell::RunOptions& options);

}  // namespace velmora
