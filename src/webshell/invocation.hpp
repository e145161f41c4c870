// One invocation of the page and its answer. An invocation is answered exactly once,
// from any thread: the answer is handed back to the main loop before it reaches the transport.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace webshell {

class App;

using json = nlohmann::json;

enum class OriginKind { Local, Remote };

struct CallerOrigin {
  OriginKind kind = OriginKind::Remote;
  std::string url;  // the page's address
};

// Allow and deny lists of scope values (JSON maps such as {"path": "$APPDATA/**"}).
struct ScopeLists {
  std::vector<json> allow;
  std::vector<json> deny;
};

// Delivers one message to the channel `id` that the invocation's page opened (main thread only).
// A transport that cannot carry messages leaves it empty; messages to it are dropped.
using ChannelSink = std::function<void(uint64_t id, const json& message)>;

struct Invocation {
  std::string command;
  json args = json::object();
  std::string window_label;
  std::string webview_label;
  CallerOrigin origin;
  uint64_t page = 0;   // the page load the invocation came from
  App* app = nullptr;  // the running application, set when the invocation is received
  // Filled in by the permission check for the service that handles the command.
  ScopeLists command_scopes;
  ScopeLists global_scopes;
  ChannelSink channel_sink;  // set by the transport
};

// A page's channel for the events of one invocation (progress, for example). Copyable and usable
// from any thread: messages reach the page in the order they were sent, and before the
// invocation's answer when they are sent before it.
class Channel {
 public:
  Channel() = default;
  Channel(ChannelSink sink, uint64_t id) : sink_(std::make_shared<ChannelSink>(std::move(sink))), id_(id) {}
  void send(json message) const;

 private:
  std::shared_ptr<ChannelSink> sink_;
  uint64_t id_ = 0;
};

struct Answer {
  bool ok = true;
  json value;            // the answered value, or the rejection text as a JSON string
  std::string raw_json;  // when not empty: the answered value as ready JSON text (large answers)

  static Answer resolve(json value = nullptr) { return {true, std::move(value), {}}; }
  static Answer resolve_json_text(std::string text) { return {true, nullptr, std::move(text)}; }
  static Answer reject(std::string message) { return {false, json(std::move(message)), {}}; }
};

// The answered value as JSON, whichever form the answer holds it in.
json answer_value(const Answer& answer);

// The text the page receives for an answer: {"ok": …, "value": …}. Ready JSON text is taken over.
std::string envelope_text(Answer answer);

// Delivers the answer of one invocation. Move-only; answering twice is ignored, and a responder
// dropped without an answer rejects, so every invocation is answered exactly once.
class Responder {
 public:
  using Sink = std::function<void(Answer)>;

  Responder() = default;
  explicit Responder(Sink sink);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void answer(Answer answer);
  void resolve(json value = nullptr) { answer(Answer::resolve(std::move(value))); }
  void reject(std::string message) { answer(Answer::reject(std::move(message))); }
  bool answered() const { return !sink_; }

 private:
  Sink sink_;
};

// Binary payloads cross the transports as {"$bytes": "<base64>"}; plain arrays of byte numbers are
// accepted too.
json bytes_to_json(const std::string& bytes);
std::optional<std::string> bytes_from_json(const json& value);

std::string base64_encode(const std::string& bytes);

// 64 hexadecimal digits from the system's secure random source (per-run secrets).
std::string random_secret();
std::optional<std::string> base64_decode(const std::string& text);

}  // namespace webshell
