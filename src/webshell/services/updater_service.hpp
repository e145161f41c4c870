// The "updater" service, built from the "updater" plugin settings (https endpoints and a minisign
// public key).
//   check {}: reads the update description at the endpoint, JSON {version, notes?, pub_date?,
//     platforms: {"<os>-<arch>": {url (https), signature (the .minisig text)}}}; answers null when
//     its version does not come after the running one, else {rid, currentVersion, version, date,
//     notes, rawJson}, the update kept under `rid` for the page that asked.
//   download_and_install {rid, channel}: the program file and its folder must be writable; the
//     package is downloaded with the events {event: "Started", data: {contentLength}}, {event:
//     "Progress", data: {chunkLength}} (at most every 100 ms) and {event: "Finished"} on the page's
//     channel, verified in memory against the signature and the announced version, then written in
//     place of the program file. The restart is the process service's.
// Failure texts: "network error: …", "update description invalid: …" (check); "network error during
// download: …", "signature mismatch: …", "cannot replace executable: …" (installation).
#pragma once

#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "src/webshell/config.hpp"
#include "src/webshell/service.hpp"

namespace webshell {

// The service, or the reason its settings are refused (English, names the service).
std::variant<std::unique_ptr<Service>, std::string> make_updater_service(const nlohmann::json& settings);
std::variant<std::unique_ptr<Service>, std::string> make_updater_service(const AppConfig& config);

}  // namespace webshell
