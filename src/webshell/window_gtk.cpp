#include "src/webshell/window_gtk.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "src/webshell/app.hpp"
#include "src/webshell/callback_guard.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/json_text.hpp"
#include "src/webshell/print_gtk.hpp"
#include "src/webshell/reload_guard.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/dialogs.hpp"
#include "src/webshell/text_layout_gtk.hpp"

namespace webshell {

namespace {

// The page posts {"cmd", "args"} as JSON text through the bridge, which wraps it with the frame key,
// and receives {"ok", "value"} as JSON text.
constexpr const char* kHandlerName = "velmora";

void finish_not_found(WebKitURISchemeRequest* request);

void serve_scheme_asset(App& app, WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = serve_asset(*app.context().assets, path ? path : "/");
  if (!asset) {
    finish_not_found(request);
    return;
  }
  const auto size = static_cast<gint64>(asset->body.size());
  GBytes* bytes = g_bytes_new(asset->body.data(), asset->body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), asset->mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // The page loads its script and style sheet with `crossorigin`, so answers name our origin.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  soup_message_headers_append(headers, "Content-Type", asset->mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The frame key proves that a message comes from the top frame: only the bridge script, injected
// into the top frame alone, knows it, and a frame of another origin cannot read that frame's script.
// The script sets `window.__webshellPost(text)`, through which the page posts its invocations.
std::string bridge_script(const std::string& frame_key) {
  return "(() => { const handler = window.webkit && window.webkit.messageHandlers && "
         "window.webkit.messageHandlers." +
         std::string(kHandlerName) + "; if (!handler) return; const key = \"" + frame_key +
         "\"; Object.defineProperty(window, \"__webshellPost\", { value: (text) => "
         "handler.postMessage(JSON.stringify({ frame: key, request: text })) }); })();";
}

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<App*>(data);
  const bool served = guarded("the asset scheme", false, [&] {
    serve_scheme_asset(*app, request);
    return true;
  });
  if (!served) finish_not_found(request);
}

// The web processes' memory-pressure handler, on the scale of one application page. WebKit's own
// limit is the machine's memory (at most 3 GB), a third of which a page never reaches: the web
// process then keeps the code its script engine compiled for every page shown and grows all day
// (+19 MB of its own memory over the second half of an hour of rounds, bench/windowDay.ts). Past
// the strict threshold (100 MB) it throws that code away with its caches and compiles again what
// the next pages run. The conservative threshold, where it would empty its caches alone every poll,
// sits just below: emptied every 30 s from a third of the limit on, they cost the page walk 4–5 %.
constexpr unsigned kWebProcessMemoryLimitMb = 200;
constexpr double kWebProcessStrictFraction = 0.5;
constexpr double kWebProcessConservativeFraction = 0.49;

WebKitWebContext* new_web_context() {
  std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> pressure(
      webkit_memory_pressure_settings_new(), webkit_memory_pressure_settings_free);
  webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kWebProcessMemoryLimitMb);
  // The strict threshold first: the conservative one must stay below it.
  webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), kWebProcessStrictFraction);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(), kWebProcessConservativeFraction);
  // The context keeps a copy of the settings.
  return WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure.get(), nullptr));
}

// The configured start page of the embedded front end; with `fragment`, in place of its own.
std::string start_address(const WindowConfig& config, const char* fragment = nullptr) {
  std::string url = config.url;
  if (!url.starts_with("/")) url.insert(url.begin(), '/');
  if (fragment) url = url.substr(0, url.find('#')) + "#" + fragment;
  return std::string(kAppOrigin) + url;
}

// How long a page loaded again after its web process ended must last, from the last sign of its
// load (reload_guard.hpp), for a later end to be loaded again rather than stop the window.
constexpr std::chrono::seconds kReloadSurvival(30);

const char* termination_reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "terminated by an API call";
  }
  return "ended for an unknown reason";
}

// What the window shows in place of the page once its web process ended again soon after a reload:
// no script can run there any more, so the text is the host's own.
constexpr const char* kDisplayStoppedTitle = "L'affichage s'est de nouveau arrêté";
constexpr const char* kDisplayStoppedLines[] = {
    "L'affichage de l'application s'est arrêté une nouvelle fois peu après avoir été redémarré : il ne sera pas "
    "redémarré à nouveau.",
    "Ce qui a été enregistré avant l'arrêt est conservé. Une opération en cours à ce moment-là peut ne pas avoir été "
    "enregistrée : vérifiez-la une fois l'application redémarrée.",
    "Fermez cette fenêtre, puis démarrez l'application à nouveau.",
};
constexpr const char* kDisplayStoppedClose = "Fermer";

GtkWidget* new_display_stopped_message(GtkWindow* window) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_container_set_border_width(GTK_CONTAINER(box), 24);
  GtkWidget* title = gtk_label_new(kDisplayStoppedTitle);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(attributes, pango_attr_scale_new(PANGO_SCALE_X_LARGE));
  gtk_label_set_attributes(GTK_LABEL(title), attributes);
  pango_attr_list_unref(attributes);
  gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
  for (const char* line : kDisplayStoppedLines) {
    GtkWidget* label = gtk_label_new(line);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
  }
  GtkWidget* close = gtk_button_new_with_label(kDisplayStoppedClose);
  gtk_widget_set_halign(close, GTK_ALIGN_CENTER);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_window_close), window);
  gtk_box_pack_start(GTK_BOX(box), close, FALSE, FALSE, 0);
  return box;
}

}  // namespace

struct WebWindow::Impl {
  App& app;
  WindowConfig config;
  GtkWidget* window = nullptr;  // owned by GTK; destroyed in ~Impl
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  std::string frame_key = random_secret();
  bool closing = false;
  // The page load the view shows, from its commit on: what the view sends comes from it.
  uint64_t page = 0;
  // Whether the page is loaded again when its web process ends.
  ReloadGuard reload_guard{kReloadSurvival};
  // Cleared when the window goes: channel messages still queued then are dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  explicit Impl(App& a, const WindowConfig& c) : app(a), config(c) {}
  ~Impl() {
    *alive = false;
    if (window && !closing) {
      g_signal_handlers_disconnect_by_data(window, this);
      if (view) g_signal_handlers_disconnect_by_data(view, this);
      if (content) g_signal_handlers_disconnect_by_data(content.get(), this);
      gtk_widget_destroy(window);
    }
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<Impl*>(data);
    webkit_script_message_reply_ref(reply);
    GObjectPtr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))));
    auto deliver = [reply, js = std::shared_ptr<JSCContext>(js.release(), GObjectUnref())](Answer answer) {
      // In ASCII the answer stays one byte per character through the engine's string, the copy to
      // the web process and the page's parse (about a third less time for 10,000 rows of French).
      const std::string text = json_text::ascii_only(envelope_text(std::move(answer)));
      GObjectPtr<JSCValue> value(jsc_value_new_string(js.get(), text.c_str()));
      webkit_script_message_reply_return_value(reply, value.get());
      webkit_script_message_reply_unref(reply);
    };
    Responder responder(std::move(deliver));
    guarded("the window's message handler", [&] { self->receive(message, responder); });
    responder.reject("invalid invocation");  // ignored when the invocation went on its way
    return TRUE;
  }

  void receive(JSCValue* message, Responder& responder) {
    if (!view) return;
    GCharPtr text(jsc_value_to_string(message));
    const json envelope = json::parse(text ? text.get() : "", nullptr, false);
    // Only the top frame's bridge knows the frame key, so the top-level address is the sender's.
    if (!envelope.is_object() || !envelope.contains("frame") || envelope["frame"] != frame_key ||
        !envelope.contains("request") || !envelope["request"].is_string()) {
      return;
    }
    const json request = json::parse(envelope["request"].get<std::string>(), nullptr, false);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) return;
    Invocation invocation;
    invocation.window_label = config.label;
    invocation.webview_label = config.label;
    const char* uri = webkit_web_view_get_uri(view);
    invocation.origin.url = uri ? uri : "";
    invocation.origin.kind =
        invocation.origin.url.starts_with(std::string(kAppOrigin) + "/") ? OriginKind::Local : OriginKind::Remote;
    invocation.page = page;
    invocation.command = request["cmd"].get<std::string>();
    if (request.contains("args")) invocation.args = request["args"];
    invocation.channel_sink = [self = this, alive = alive, page = invocation.page](uint64_t id, const json& message) {
      if (*alive) self->send_to_channel(page, id, message);
    };
    app.invoke(std::move(invocation), std::move(responder));
  }

  // Channel messages reach the page by evaluating a call of the page's channel entry point; a page
  // loaded since the invocation does not receive them.
  void send_to_channel(uint64_t page, uint64_t id, const json& message) {
    if (closing || !view || app.router().current_page() != page) return;
    const std::string script = "window.__webshellChannel && window.__webshellChannel(" + std::to_string(id) + ", " +
                               message.dump(-1, ' ', true, json::error_handler_t::replace) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // A new page owns the host from its commit on: the services drop what the page before left
    // (the SQL service rolls back its open transaction, the dialogs it asked for close).
    if (event == WEBKIT_LOAD_COMMITTED)
      guarded("the page-load handler", [self] { self->page = self->app.begin_page(); });
    // Every event of a load counts (a failed load ends with one too), not one foreseen sequence.
    self->reload_guard.page_loading(std::chrono::steady_clock::now());
  }

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    guarded("the web-process handler", [data, reason] { static_cast<Impl*>(data)->web_process_ended(reason); });
  }

  // The page is gone with its process and the window would keep its last frame for good: it loads
  // the start page again, unless the page it loaded again the last time did not last.
  void web_process_ended(WebKitWebProcessTerminationReason reason) {
    const bool again = !reload_guard.reload_after_end(std::chrono::steady_clock::now());
    std::cerr << "[webshell] the web process of window \"" << config.label << "\" " << termination_reason_text(reason)
              << (again ? "; it ended again soon after the page was loaded again, so the window stops reloading it"
                        : "; loading the page again")
              << std::endl;
    // Not from inside the view's own handling of the end.
    post_to_main([this, alive = alive, again] {
      if (!*alive || closing) return;
      // The page is gone with its process: what it asked for (a dialog on screen, or one still to be
      // shown) and what it left open go now, whether a page follows it or not. WebKit's print dialog
      // too, which would otherwise stay over the page loaded again until answered.
      app.begin_page();
      dialogs::close_dialogs_over(window);
      if (again) {
        show_display_stopped();
      } else {
        webkit_web_view_load_uri(view, start_address(config, kWebProcessEndedMarker).c_str());
      }
    });
  }

  // Puts the host's message in the window in place of the web view, which goes.
  void show_display_stopped() {
    if (!view) return;
    g_signal_handlers_disconnect_by_data(view, this);
    // The window holds the view's only reference.
    gtk_container_remove(GTK_CONTAINER(window), GTK_WIDGET(view));
    view = nullptr;
    GtkWidget* message = new_display_stopped_message(GTK_WINDOW(window));
    gtk_container_add(GTK_CONTAINER(window), message);
    gtk_widget_show_all(message);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    // The window shows only the embedded front end; outside addresses go through the opener service.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    const bool allowed = guarded("the navigation policy", false, [decision] {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string address = uri ? uri : "";
      return address.starts_with(std::string(kAppOrigin) + "/") || address == "about:blank";
    });
    if (allowed) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->closing = true;
    self->window = nullptr;
    guarded("the window's destroy handler", [self] { self->app.exit(0); });
  }
};

WebWindow::WebWindow(App& app, const WindowConfig& config) : impl_(std::make_unique<Impl>(app, config)) {
  auto& s = *impl_;
  s.context.reset(new_web_context());
  webkit_web_context_register_uri_scheme(s.context.get(), kAppScheme, serve_scheme_request, &app, nullptr);
  auto* security = webkit_web_context_get_security_manager(s.context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_local(security, kAppScheme);

  s.content.reset(webkit_user_content_manager_new());
  g_signal_connect(s.content.get(), "script-message-with-reply-received::velmora", G_CALLBACK(Impl::on_message), &s);
  webkit_user_content_manager_register_script_message_handler_with_reply(s.content.get(), kHandlerName, nullptr);
  std::vector<std::string> scripts = {bridge_script(s.frame_key)};
  scripts.insert(scripts.end(), app.page_scripts().begin(), app.page_scripts().end());
  for (const auto& script : scripts) {
    // A user script is a boxed type, released with its own unref (not a GObject).
    std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> user_script(
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
        webkit_user_script_unref);
    webkit_user_content_manager_add_script(s.content.get(), user_script.get());
  }

  // Before the view exists, so that its first layout already has it.
  use_outline_advances();
  s.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context.get(), "user-content-manager",
                                        s.content.get(), nullptr));
  auto* settings = webkit_web_view_get_settings(s.view);
  webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
  // The page is drawn by the processor in the web process and handed to the window, without an
  // OpenGL compositor: on the dashboard that halves the web process's memory (about 100 MB less
  // under a software OpenGL).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Developer tools only when asked for, and never in release builds.
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
#endif
  // Page console lines reach standard output when invocations are traced (diagnostics only).
  if (const char* trace = std::getenv("VELMORA_TRACE_INVOKE"); trace && *trace && std::string(trace) != "0") {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  g_signal_connect(s.view, "load-changed", G_CALLBACK(Impl::on_load_changed), &s);
  g_signal_connect(s.view, "decide-policy", G_CALLBACK(Impl::on_decide_policy), &s);
  g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(Impl::on_web_process_terminated), &s);
  attach_print_handler(s.view);

  s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!s.window) throw std::runtime_error("the window could not be created");
  gtk_window_set_title(GTK_WINDOW(s.window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(s.window), static_cast<int>(config.width), static_cast<int>(config.height));
  gtk_window_set_resizable(GTK_WINDOW(s.window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(s.window), config.decorations);
  gtk_window_set_deletable(GTK_WINDOW(s.window), config.closable);
  gtk_window_set_keep_above(GTK_WINDOW(s.window), config.always_on_top);
  gtk_window_set_keep_below(GTK_WINDOW(s.window), config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(s.window), config.skip_taskbar);
  gtk_window_set_accept_focus(GTK_WINDOW(s.window), config.focusable);
  if (config.center) gtk_window_set_position(GTK_WINDOW(s.window), GTK_WIN_POS_CENTER);
  if (config.x && config.y)
    gtk_window_move(GTK_WINDOW(s.window), static_cast<int>(*config.x), static_cast<int>(*config.y));
  if (config.min_width || config.min_height) {
    gtk_widget_set_size_request(s.window, static_cast<int>(config.min_width.value_or(-1)),
                                static_cast<int>(config.min_height.value_or(-1)));
  }
  gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.view));
  g_signal_connect(s.window, "destroy", G_CALLBACK(Impl::on_destroy), &s);
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(s.window));
  if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(s.window));

  webkit_web_view_load_uri(s.view, start_address(config).c_str());
  if (config.visible) {
    gtk_widget_show_all(s.window);
    if (config.focus) gtk_window_present(GTK_WINDOW(s.window));
  }
}

WebWindow::~WebWindow() = default;

void* WebWindow::gtk_window() const { return impl_->window; }

}  // namespace webshell
