// The real window of the application run inside a test (as the executable assembles it, from the
// embedded front end), and the page inside it driven through scripts and the page's own bridge.
#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/test_support.hpp"

namespace webshell {
class App;
}

namespace testing_support {

// Every wait is for a state, with a bound generous enough for a machine shared with parallel test
// runs; the bound only decides how long a failing test takes.
inline constexpr auto kStateBound = std::chrono::seconds(120);

// Runs the main loop until `done` holds or the time runs out.
template <class Done>
bool spin_until(Done done, std::chrono::seconds limit = kStateBound) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return done();
}

// The window's web view; null while the window holds none (no page yet, or the host's message).
WebKitWebView* page_view(webshell::App& app);

// What the body of an async function run in the page answers, as text; nothing when it could not
// run (no page yet, its process gone) or threw.
std::optional<std::string> in_page(webshell::App& app, const std::string& body);

// Invokes `command` through the page's own bridge and answers the envelope {"ok", "value"}.
nlohmann::json invoke_from_page(webshell::App& app, const std::string& command, const nlohmann::json& args);

// One statement on the main database through the page's bridge ("plugin:sql|execute" or "|select").
nlohmann::json sql(webshell::App& app, const char* command, const std::string& query);

bool lock_screen_shown(webshell::App& app);

struct WindowRun {
  int exit_code = -1;
  std::string err;
};

// Runs the real window of the application in this process, in a HOME of its own, with `env` added
// to the environment (the real dialogs unless it names a dialog script), and `scenario` on its
// main loop once it is set up; answers the loop's exit code and what was written to standard error
// meanwhile. The window closes once the scenario has run.
WindowRun run_window(const std::function<void(webshell::App&)>& scenario, const Env& env = {});

}  // namespace testing_support
