// One HTTPS GET with libcurl into memory: https only (redirects too), peer and host name always
// verified against the system store or the bundle named by SSL_CERT_FILE, time limits and a size
// cap. Loopback addresses never go through a proxy.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace webshell {

struct HttpsGetOptions {
  uint64_t max_bytes = 0;
  std::chrono::milliseconds connect_timeout{10000};
  std::optional<std::chrono::milliseconds> total_timeout;  // none: only a stalled transfer is ended
  std::chrono::seconds stall_timeout{30};                  // no byte for that long ends the transfer
  // Once the answer's headers are in: the announced size, std::nullopt when not announced.
  std::function<void(std::optional<uint64_t>)> on_start;
  // Each piece of the body as it arrives (its size).
  std::function<void(size_t)> on_piece;
};

struct HttpsGetFailure {
  enum class Kind { Transport, Status, TooLarge };
  Kind kind = Kind::Transport;
  std::string detail;  // English, from the client library or the status line
  long status = 0;
};

// The body of a 2xx answer, or why there is none.
std::variant<std::string, HttpsGetFailure> https_get(const std::string& url, const HttpsGetOptions& options);

}  // namespace webshell
