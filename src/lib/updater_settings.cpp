/*
 * Takes the configuration's "updater" entry, lets two environment variables replace its endpoints
 * and key when the address passes the loopback check, and builds the service from the result; a
 * string in place of a service makes the setup hook stop the start.
 */
#include "src/lib/updater_settings.hpp"

#include <glib.h>

#include <cstdlib>
#include <iostream>

#include "src/webshell/services/updater_service.hpp"

namespace velmora {

bool is_loopback_https(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  // scheme and host are copies by now; the strings GLib returned belong to the URI.
  g_uri_unref(uri);
  return scheme == "https" && (host == "127.0.0.1" || host == "localhost" || host == "::1");
}

nlohmann::json updater_settings(const webshell::AppConfig& config) {
  const auto it = config.plugins.find("updater");
  nlohmann::json settings = it == config.plugins.end() ? nlohmann::json() : it->second;
  const char* endpoint = std::getenv("VELMORA_UPDATE_ENDPOINT");
  if (!endpoint || !*endpoint) return settings;
  // With no "updater" entry the settings are null, not an object, and the override is dropped too.
  if (!is_loopback_https(endpoint) || !settings.is_object()) {
    std::cerr << "[updater] VELMORA_UPDATE_ENDPOINT ignored: only an https loopback address is taken\n";
    return settings;
  }
  settings["endpoints"] = nlohmann::json::array({std::string(endpoint)});
  // Read after the endpoint is accepted, so a key set alone changes nothing.
  if (const char* key = std::getenv("VELMORA_UPDATE_PUBKEY"); key && *key) settings["pubkey"] = std::string(key);
  return settings;
}

std::variant<std::unique_ptr<webshell::Service>, std::string> make_application_updater(
    const webshell::AppConfig& config) {
  return webshell::make_updater_service(updater_settings(config));
}

}  // namespace velmora
