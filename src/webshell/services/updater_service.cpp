#include "src/webshell/services/updater_service.hpp"

#include <array>
#include <sstream>
#include <vector>

#include "src/webshell/invocation.hpp"

namespace webshell {

namespace {

// A minisign public key: the algorithm "Ed", an 8-byte key id and a 32-byte Ed25519 key.
constexpr size_t kMinisignKeySize = 2 + 8 + 32;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;  // the 42 decoded bytes
};

class UpdaterService : public Service {
 public:
  explicit UpdaterService(UpdaterSettings settings) : settings_(std::move(settings)) {}
  std::string name() const override { return "updater"; }
  bool handle(const std::string&, Invocation&, Responder&) override { return false; }

 private:
  UpdaterSettings settings_;
};

std::string refused(const std::string& reason) { return "plugin updater failed to initialize: " + reason; }

// The setting is the base64 of a minisign public-key file ("untrusted comment: …" then the key
// line); the bare key line is accepted too.
std::optional<std::string> decode_public_key(const std::string& setting) {
  std::string text = setting;
  if (auto file = base64_decode(setting); file && file->find('\n') != std::string::npos) text = *file;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.starts_with("untrusted comment:")) continue;
    auto key = base64_decode(line);
    if (key && key->size() == kMinisignKeySize && key->starts_with("Ed")) return key;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::variant<std::unique_ptr<Service>, std::string> make_updater_service(const AppConfig& config) {
  const auto it = config.plugins.find("updater");
  if (it == config.plugins.end() || !it->second.is_object()) return refused("missing plugin configuration");
  const auto& plugin = it->second;

  UpdaterSettings settings;
  const auto endpoints = plugin.find("endpoints");
  if (endpoints == plugin.end() || !endpoints->is_array() || endpoints->empty()) {
    return refused("`endpoints` must be a non-empty list of URLs");
  }
  for (const auto& endpoint : *endpoints) {
    // Update manifests decide what gets installed: they are fetched over https only.
    if (!endpoint.is_string() || !endpoint.get<std::string>().starts_with("https://")) {
      return refused("every endpoint must be an https URL, got " + endpoint.dump());
    }
    settings.endpoints.push_back(endpoint.get<std::string>());
  }

  const auto pubkey = plugin.find("pubkey");
  if (pubkey == plugin.end() || !pubkey->is_string()) return refused("`pubkey` is missing");
  auto key = decode_public_key(pubkey->get<std::string>());
  if (!key) return refused("`pubkey` is not a minisign public key");
  settings.public_key = std::move(*key);
  return std::make_unique<UpdaterService>(std::move(settings));
}

}  // namespace webshell
