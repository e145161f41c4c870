/*
 * Finds a newer version of the program at configured endpoints and, on request, downloads it,
 * verifies it and writes it over the program file. A check files what it found under a number; the
 * installation looks that number up, so the page hands over neither address nor signature. Both
 * run as blocking tasks on one shared state, whose mutex guards the found updates and their
 * counter, while an atomic flag admits one installation at a time. attach() has to supply the
 * running version and the target path before a command is handled.
 */
#include "src/webshell/services/updater_service.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "src/webshell/app.hpp"
#include "src/webshell/invocation.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/args.hpp"
#include "src/webshell/services/https_get.hpp"
#include "src/webshell/services/minisign.hpp"
#include "src/webshell/services/replace_executable.hpp"

namespace webshell {

namespace {

#if defined(__x86_64__)
constexpr const char* kPlatform = "linux-x86_64";
#elif defined(__aarch64__)
constexpr const char* kPlatform = "linux-aarch64";
#else
constexpr const char* kPlatform = "linux-unknown";
#endif

constexpr uint64_t kMaxDescriptionBytes = 1024 * 1024;
// The package is held in memory as one string until it is verified, so this bounds memory as well
// as the download.
constexpr uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// What an installation needs from an earlier check. The signature is the text as announced;
// nothing has been verified yet.
struct PendingUpdate {
  std::string version;
  std::string url;
  std::string signature;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  MinisignPublicKey key;
};

std::string invalid(const std::string& reason) { return "update description invalid: " + reason; }

// A member of another type counts as absent: "notes": 5 reaches the page as null instead of
// failing the check.
std::optional<std::string> text_member(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// What the page gets from a check, or the failure text. `pending` is filled for a newer version.
std::variant<json, std::string> read_description(const std::string& body, const SemanticVersion& current,
                                                 std::optional<PendingUpdate>& pending) {
  // With exceptions off, malformed JSON gives a discarded value, which is no object and so fails
  // the next test.
  const json description = json::parse(body, nullptr, false);
  if (!description.is_object()) return invalid("not a JSON object");
  const auto version_text = text_member(description, "version");
  if (!version_text) return invalid("no `version` text");
  SemanticVersion version;
  try {
    version = SemanticVersion::parse(*version_text);
  } catch (const std::invalid_argument&) {
    return invalid("`version` " + *version_text + " is not a semantic version");
  }
  // Compared before the package is looked up, so a description without one for this platform is
  // still a plain "no update" when its version is equal or older: 1.4.0 against 1.4.0 answers null
  // and leaves `pending` empty.
  if (precedence(version, current) <= 0) return json(nullptr);

  const auto platforms = description.find("platforms");
  // The order matters: operator[] on a const object is undefined for a missing key, so contains()
  // has to come first.
  if (platforms == description.end() || !platforms->is_object() || !platforms->contains(kPlatform) ||
      !(*platforms)[kPlatform].is_object()) {
    return invalid(std::string("no package for ") + kPlatform);
  }
  const json& package = (*platforms)[kPlatform];
  const auto url = text_member(package, "url");
  const auto signature = text_member(package, "signature");
  // Named without the member's own name, so this text never reads as a refused verification.
  if (!url || !url->starts_with("https://"))
    return invalid(std::string("the package address for ") + kPlatform + " is not https");
  if (!signature || signature->empty()) return invalid(std::string("no minisign text for ") + kPlatform);
  pending = PendingUpdate{version.to_string(), *url, *signature};

  auto optional_text = [&](const char* name) -> json {
    auto text = text_member(description, name);
    return text ? json(*text) : json(nullptr);
  };
  return json{{"currentVersion", current.to_string()},
              {"version", version.to_string()},
              {"date", optional_text("pub_date")},
              {"notes", optional_text("notes")},
              {"rawJson", description}};
}

// Shared by the service and its running tasks, which may outlive a page (an installation goes on).
struct UpdaterState {
  // These first three members are set by the constructor and attach(), then read by tasks without
  // the lock, so they must not change once commands run.
  UpdaterSettings settings;
  SemanticVersion current;
  std::filesystem::path target;
  std::mutex mutex;
  std::map<uint64_t, PendingUpdate> pending;
  // Keeps counting when the page is replaced, so a number held by an earlier page cannot name a
  // later update.
  uint64_t next_rid = 1;
  std::atomic<bool> installing{false};

  Answer check() {
    std::string failure = "network error: no endpoint";
    // Endpoints are tried in order until one gives a readable description, even one that announces
    // nothing new. When all fail, the page gets the failure of the last.
    for (const auto& endpoint : settings.endpoints) {
      HttpsGetOptions options;
      options.max_bytes = kMaxDescriptionBytes;
      options.total_timeout = std::chrono::seconds(30);
      auto fetched = https_get(endpoint, options);
      if (auto* refused = std::get_if<HttpsGetFailure>(&fetched)) {
        failure = refused->kind == HttpsGetFailure::Kind::Transport ? "network error: " + refused->detail
                                                                    : invalid(refused->detail);
        continue;
      }
      std::optional<PendingUpdate> update;
      auto read = read_description(std::get<std::string>(fetched), current, update);
      if (auto* text = std::get_if<std::string>(&read)) {
        failure = *text;
        continue;
      }
      json answer = std::get<json>(std::move(read));
      // Without a newer version the answer stays null and gets no `rid`. The lock is taken after
      // the network work, so a slow endpoint does not hold up other commands.
      if (update) {
        std::lock_guard lock(mutex);
        const uint64_t rid = next_rid++;
        pending[rid] = std::move(*update);
        answer["rid"] = rid;
      }
      return Answer::resolve(std::move(answer));
    }
    return Answer::reject(failure);
  }

  Answer install(const PendingUpdate& update, const Channel& channel) {
    // Asked before the download, so a program file that cannot be replaced is reported without
    // fetching the package.
    if (auto refused = check_replaceable(target)) return Answer::reject(*refused);

    using Clock = std::chrono::steady_clock;
    auto last_report = Clock::now();
    uint64_t unreported = 0;
    auto report_progress = [&] {
      if (unreported == 0) return;
      channel.send(json{{"event", "Progress"}, {"data", {{"chunkLength", unreported}}}});
      unreported = 0;
      last_report = Clock::now();
    };
    HttpsGetOptions options;
    options.max_bytes = kMaxPackageBytes;
    options.on_start = [&](std::optional<uint64_t> length) {
      channel.send(json{{"event", "Started"}, {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
      last_report = Clock::now();
    };
    // Pieces are summed until the interval has passed: with 16384 bytes arriving at 40, 80 and 120
    // ms, the third sends one event of 49152.
    options.on_piece = [&](size_t length) {
      unreported += length;
      if (Clock::now() - last_report >= kProgressInterval) report_progress();
    };
    auto fetched = https_get(update.url, options);
    if (auto* refused = std::get_if<HttpsGetFailure>(&fetched)) {
      return Answer::reject("network error during download: " + refused->detail);
    }
    // Sends the bytes counted since the last event, so the lengths add up to the whole download.
    // "Finished" closes the download, not the installation, whose outcome is the answer.
    report_progress();
    channel.send(json{{"event", "Finished"}});

    // The bytes checked are the bytes written: nothing is read back from a file in between.
    const std::string& package = std::get<std::string>(fetched);
    if (auto mismatch = verify_minisign(settings.key, update.signature, package, update.version)) {
      return Answer::reject(*mismatch);
    }
    if (auto refused = replace_executable(target, package)) return Answer::reject(*refused);
    return Answer::resolve(nullptr);
  }
};

class UpdaterService : public Service {
 public:
  explicit UpdaterService(UpdaterSettings settings) : state_(std::make_shared<UpdaterState>()) {
    state_->settings = std::move(settings);
  }
  std::string name() const override { return "updater"; }

  void attach(App& app) override {
    state_->current = app.context().package.version;
    state_->target = app.executable_path();
  }

  // The new page has to check again. An installation under way goes on with its own copy of the
  // update.
  void page_replaced() override {
    std::lock_guard lock(state_->mutex);
    state_->pending.clear();
  }

  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override {
    // Tasks capture this pointer instead of `this`, so the state lives as long as they do.
    auto state = state_;
    if (command == "check") {
      answer_from_blocking(
          "update check failed: ", [state] { return state->check(); }, std::move(responder));
    } else if (command == "download_and_install") {
      const uint64_t rid = required_unsigned(invocation.args, command, "rid");
      Channel channel = required_channel(invocation, command, "channel");
      std::optional<PendingUpdate> update;
      {
        std::lock_guard lock(state->mutex);
        // Copied and left in the map, so a failed installation can be tried again under the same
        // number.
        if (auto it = state->pending.find(rid); it != state->pending.end()) update = it->second;
      }
      if (!update) {
        responder.reject("update handle " + std::to_string(rid) + " not found: check again");
      } else if (state->installing.exchange(true)) {
        responder.reject("cannot replace executable: an installation is already under way");
      } else {
        answer_from_blocking(
            "installation failed: ",
            [state, update = std::move(*update), channel = std::move(channel)] {
              // Clears the flag however install() ends, by return or exception; otherwise later
              // installations would be refused until the program restarts.
              struct Done {
                UpdaterState& state;
                ~Done() { state.installing = false; }
              } done{*state};
              return state->install(update, channel);
            },
            std::move(responder));
      }
    } else {
      return false;
    }
    return true;
  }

 private:
  std::shared_ptr<UpdaterState> state_;
};

std::string refused(const std::string& reason) { return "plugin updater failed to initialize: " + reason; }

}  // namespace

std::variant<std::unique_ptr<Service>, std::string> make_updater_service(const json& plugin) {
  if (!plugin.is_object()) return refused("missing plugin configuration");
  UpdaterSettings settings;
  const auto endpoints = plugin.find("endpoints");
  // An empty list is refused here, so check() has an endpoint to ask.
  if (endpoints == plugin.end() || !endpoints->is_array() || endpoints->empty()) {
    return refused("`endpoints` must be a non-empty list of URLs");
  }
  for (const auto& endpoint : *endpoints) {
    // Update descriptions decide what gets installed: they are read over https only.
    if (!endpoint.is_string() || !endpoint.get<std::string>().starts_with("https://")) {
      return refused("every endpoint must be an https URL, got " + endpoint.dump());
    }
    settings.endpoints.push_back(endpoint.get<std::string>());
  }
  const auto pubkey = plugin.find("pubkey");
  if (pubkey == plugin.end() || !pubkey->is_string()) return refused("`pubkey` is missing");
  auto key = parse_minisign_public_key(pubkey->get<std::string>());
  if (!key) return refused("`pubkey` is not a minisign public key");
  settings.key = *key;
  return std::make_unique<UpdaterService>(std::move(settings));
}

std::variant<std::unique_ptr<Service>, std::string> make_updater_service(const AppConfig& config) {
  const auto it = config.plugins.find("updater");
  if (it == config.plugins.end()) return refused("missing plugin configuration");
  return make_updater_service(it->second);
}

}  // namespace webshell
