/*
 * Runs the application's window inside the test process and lets a scenario question its page.
 * run_window sets up the environment, builds the application and posts the scenario to the main
 * loop. The scenario then calls sql or invoke_from_page, which go through in_page and wait by
 * turning that same main loop from inside the posted callback. The view is looked up afresh for
 * each script, since the window or its page may be gone by then.
 */
#include "support/window_run.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

#include "manifest/app_context.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/setup_hook.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/assets.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/runtime.hpp"

namespace testing_support {

using nlohmann::json;

WebKitWebView* page_view(webshell::App& app) {
  auto* window = static_cast<GtkWidget*>(app.native_window());
  GtkWidget* child = window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

std::optional<std::string> in_page(webshell::App& app, const std::string& body) {
  WebKitWebView* view = page_view(app);
  if (!view) return std::nullopt;
  struct Outcome {
    bool done = false;
    std::optional<std::string> text;
  };
  // Shared with the callback because spin_until can give up at its bound while the call is still
  // pending; a late answer then still finds a live Outcome. The callback deletes the heap copy of
  // the pointer.
  auto outcome = std::make_shared<Outcome>();
  auto* held = new std::shared_ptr<Outcome>(outcome);
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> outcome(static_cast<std::shared_ptr<Outcome>*>(data));
        GError* error = nullptr;
        webshell::GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
        if (error) g_error_free(error);
        // A result that is not a string counts as no answer, so scripts wrap theirs in
        // String(...).
        if (value && jsc_value_is_string(value.get())) {
          webshell::GCharPtr text(jsc_value_to_string(value.get()));
          (*outcome)->text = text.get();
        }
        (*outcome)->done = true;
      },
      held);
  spin_until([&] { return outcome->done; });
  return outcome->text;
}

json invoke_from_page(webshell::App& app, const std::string& command, const json& args) {
  const json request = {{"cmd", command}, {"args", args}};
  // Dumped twice: first into the request's JSON text, then into a quoted and escaped JavaScript
  // string holding that text.
  const auto text = in_page(app, "return String(await window.__webshellPost(" + json(request.dump()).dump() + "));");
  return text ? json::parse(*text, nullptr, false) : json();
}

json sql(webshell::App& app, const char* command, const std::string& query) {
  return invoke_from_page(app, command,
                          {{"db", "sqlite:gestion_commercial.db"}, {"query", query}, {"values", json::array()}});
}

bool lock_screen_shown(webshell::App& app) {
  // An empty optional never equals "true", so a missing page counts as not shown.
  return in_page(app, "return String(document.getElementById('app-password') !== null);") == "true";
}

WindowRun run_window(const std::function<void(webshell::App&)>& scenario, const Env& env) {
  TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "share").c_str(), 1);
  setenv("VELMORA_INSTALLATION_SETTINGS", VELMORA_SOURCE_DIR "/config/installation.json", 1);
  unsetenv("VELMORA_DIALOG_SCRIPT");  // the real dialogs, which wait for their answer
  // Applied last, so that env can override the values above.
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  webshell::AppBuilder builder;
  velmora::register_start_services(builder);
  builder.setup([&scenario](webshell::App& app) {
    auto error = velmora::setup_hook(app);
    webshell::post_to_main([&scenario, &app] {
      try {
        scenario(app);
      } catch (const std::exception& error) {
        ADD_FAILURE() << "the scenario threw: " << error.what();
      }
      // A failed ASSERT only returns from the scenario, so this still runs; the scenario may have
      // closed the window itself.
      if (auto* window = app.native_window()) gtk_window_close(GTK_WINDOW(window));
      app.exit(0);
    });
    return error;
  });
  builder.invoke_handler(velmora::invoke_dispatch);
  testing::internal::CaptureStderr();
  WindowRun run;
  run.exit_code = builder.run(manifest::build_app_context(webshell::embedded_assets()), {});
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

}  // namespace testing_support
