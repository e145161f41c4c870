/*
 * Carries an address from a link click or a page's own call to the desktop's default handler.
 * attach puts the click script in the pages; the script sends open_url, which arrives in
 * OpenerService::handle. There the texts are checked for control characters, then url_allowed
 * weighs the address against the scopes, and GIO launches it last. The service keeps no state of
 * its own, so each request is judged by the scopes that come with its invocation.
 */
#include "src/webshell/services/opener_service.hpp"

#include <gio/gio.h>

#include <algorithm>

#include "src/webshell/app.hpp"
#include "src/webshell/glob.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/services/args.hpp"

namespace webshell {

// The page's own invoke (when the page set one up) keeps the transport's session; the window's
// message handler is the fallback.
const char* const kOpenLinksScript = R"JS((function () {
  var schemes = ["http:", "https:", "mailto:", "tel:"];
  function send(url) {
    var args = { url: url };
    if (typeof window.__webshellInvoke === "function") {
      window.__webshellInvoke("plugin:opener|open_url", args).catch(function () {});
      return;
    }
    var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora;
    if (handler) handler.postMessage(JSON.stringify({ cmd: "plugin:opener|open_url", args: args }));
  }
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var node = event.target;
    while (node && !(node.tagName === "A" && node.href)) node = node.parentElement;
    if (!node) return;
    if (!(node.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    var address;
    try { address = new URL(node.href); } catch (e) { return; }
    if (schemes.indexOf(address.protocol) < 0) return;
    event.preventDefault();
    send(address.href);
  });
})();)JS";

namespace {

// An entry that is not an object with a text under "url" matches nothing. The tests must stay in
// this order, since reading a missing key of a const json is undefined.
bool any_url_matches(const std::vector<json>& entries, const std::string& url) {
  return std::any_of(entries.begin(), entries.end(), [&](const json& entry) {
    return entry.is_object() && entry.contains("url") && entry["url"].is_string() &&
           glob_matches(entry["url"].get<std::string>(), url);
  });
}

class OpenerService : public Service {
 public:
  std::string name() const override { return "opener"; }
  void attach(App& app) override { app.add_page_script(kOpenLinksScript); }

  // False means the command is not one of this service; true means it has been answered, a
  // rejection included.
  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override {
    if (command != "open_url") return false;
    const std::string url = required_string(invocation.args, command, "url");
    const auto program = optional_string(invocation.args, command, "with");
    // The launcher ends the address at a NUL: the address checked must be the one opened.
    auto refusal = control_character_refusal(url, ReceivedText::Address);
    // Runs when the address itself passed, so the address's refusal is the one reported if both
    // texts are bad.
    if (!refusal && program) refusal = control_character_refusal(*program, ReceivedText::Name);
    if (refusal) {
      responder.reject(*refusal);
      return true;
    }
    // Scope entries name no program, so a request for a particular one matches none of them.
    const bool names_program = program.has_value();
    if (names_program || !url_allowed(url, invocation.command_scopes, invocation.global_scopes)) {
      responder.reject("Not allowed to open url " + url);
      return true;
    }
    // GLib requires the error pointer to be null on entry; it is filled when the launch answers
    // false.
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      responder.reject("Impossible d'ouvrir l'adresse " + url + ": " + take_error_message(error));
      return true;
    }
    // Tells the page that the launch succeeded, not that the other program has shown the address.
    responder.resolve(nullptr);
    return true;
  }
};

}  // namespace

// Both deny lists are read before either allow list, so a global deny outweighs a command's own
// allow. With allow "tel:*" and deny "tel:1*", "tel:12" is refused and "tel:23" admitted;
// "mailto:a" is refused because no entry matches it, and empty lists admit nothing.
bool url_allowed(const std::string& url, const ScopeLists& command_scopes, const ScopeLists& global_scopes) {
  if (any_url_matches(command_scopes.deny, url) || any_url_matches(global_scopes.deny, url)) return false;
  return any_url_matches(command_scopes.allow, url) || any_url_matches(global_scopes.allow, url);
}

std::unique_ptr<Service> make_opener_service() { return std::make_unique<OpenerService>(); }

}  // namespace webshell
