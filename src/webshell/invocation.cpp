/*
 * Brings answers and channel messages to the main thread and converts values between JSON, bytes
 * and base64. Responder and Channel call their sink directly when already on the main thread and
 * post it there otherwise. An empty sink is what marks a Responder as answered, so each path that
 * uses or moves the sink also clears it.
 */
#include "src/webshell/invocation.hpp"

#include <sodium.h>

#include <stdexcept>

#include "src/webshell/runtime.hpp"

namespace webshell {

Responder::Responder(Sink sink) : sink_(std::move(sink)) {}

// A moved-from std::function has an unspecified value, so it is cleared by hand; otherwise the old
// object's destructor could answer as well.
Responder::Responder(Responder&& other) noexcept : sink_(std::move(other.sink_)) { other.sink_ = nullptr; }

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The invocation still open here would lose its sink unanswered, so it is rejected before the
    // new one takes its place.
    if (sink_) answer(Answer::reject("Command did not answer"));
    sink_ = std::move(other.sink_);
    other.sink_ = nullptr;
  }
  return *this;
}

Responder::~Responder() {
  if (sink_) answer(Answer::reject("Command did not answer"));
}

void Responder::answer(Answer result) {
  if (!sink_) return;
  // Taken out of the member before the call, so a second answer made from within the sink finds it
  // empty and returns.
  Sink sink = std::move(sink_);
  sink_ = nullptr;
  if (on_main_thread()) {
    sink(std::move(result));
  } else {
    post_to_main([sink = std::move(sink), result = std::move(result)]() mutable { sink(std::move(result)); });
  }
}

// The queued call shares ownership of the sink, so it still works when the Channel is gone by
// then.
void Channel::send(json message) const {
  if (!sink_ || !*sink_) return;
  if (on_main_thread()) {
    (*sink_)(id_, message);
  } else {
    // Queued behind what the sender posted before, so messages keep their order and precede an
    // answer given after them.
    post_to_main([sink = sink_, id = id_, message = std::move(message)] { (*sink)(id, message); });
  }
}

std::string random_secret() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string base64_encode(const std::string& bytes) {
  if (sodium_init() < 0) return {};
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // terminating NUL
  return out;
}

std::optional<std::string> base64_decode(const std::string& text) {
  if (sodium_init() < 0) return std::nullopt;
  // Three bytes for every four characters, plus three for a remainder: "TWE=" reserves 6 and uses
  // 2.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

json answer_value(const Answer& answer) {
  // Ready text must be valid JSON, since parse throws on anything else.
  return answer.raw_json.empty() ? answer.value : json::parse(answer.raw_json);
}

std::string envelope_text(Answer answer) {
  if (answer.ok && !answer.raw_json.empty()) {
    // Wrapped where it lies: an answer of megabytes is not copied into a second buffer.
    std::string text = std::move(answer.raw_json);
    text.insert(0, "{\"ok\":true,\"value\":");
    text.push_back('}');
    return text;
  }
  const json envelope{{"ok", answer.ok}, {"value", answer.value}};
  // Invalid UTF-8 in a value is replaced, where dump would by default throw.
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

json bytes_to_json(const std::string& bytes) { return json{{"$bytes", base64_encode(bytes)}}; }

std::optional<std::string> bytes_from_json(const json& value) {
  if (value.is_object() && value.size() == 1 && value.contains("$bytes") && value["$bytes"].is_string()) {
    return base64_decode(value["$bytes"].get<std::string>());
  }
  if (value.is_array()) {
    std::string out;
    out.reserve(value.size());
    for (const auto& item : value) {
      // The type test keeps out negative numbers and fractions before the range test: [72, 105]
      // gives "Hi", while a single 256 or -1 refuses the whole array.
      if (!item.is_number_unsigned() || item.get<uint64_t>() > 255) return std::nullopt;
      out.push_back(static_cast<char>(item.get<uint64_t>()));
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace webshell
