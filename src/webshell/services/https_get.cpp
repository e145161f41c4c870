/*
 * Runs one blocking GET on a libcurl easy handle and gathers the body in a Transfer on the
 * caller's stack. libcurl hands each piece to Transfer::receive, whose first call goes through
 * start to judge the status and the announced length before a byte is kept. When the callback
 * stops the transfer, libcurl reports just a write error, so the reason is left in Transfer. After
 * curl_easy_perform, https_get therefore looks at those notes first and at the curl code last.
 */
#include "src/webshell/services/https_get.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace webshell {

namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Transfer {
  CURL* curl = nullptr;
  const HttpsGetOptions* options = nullptr;
  std::string body;
  bool started = false;
  long refused_status = 0;
  bool too_large = false;

  long status() const {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // The headers of the final answer are in by the first piece of its body.
  bool start() {
    // Later calls answer true even when the first one refused, so the outcome of a refusal must be
    // read from refused_status or too_large.
    if (started) return true;
    started = true;
    if (const long code = status(); code < 200 || code > 299) {
      refused_status = code;
      return false;
    }
    // Stays negative when the server announces no size. The test for a positive value comes before
    // the unsigned cast, which would turn -1 into a huge number.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && static_cast<uint64_t>(length) > options->max_bytes) {
      too_large = true;
      return false;
    }
    // The length has passed the cap by now, so an announced size cannot make this reserve more
    // than max_bytes.
    if (length >= 0) body.reserve(static_cast<size_t>(length));
    if (options->on_start) options->on_start(length >= 0 ? std::optional<uint64_t>(length) : std::nullopt);
    return true;
  }

  static size_t receive(char* data, size_t size, size_t count, void* self_pointer) {
    auto* self = static_cast<Transfer*>(self_pointer);
    const size_t length = size * count;
    if (!self->start()) return CURL_WRITEFUNC_ERROR;
    // The announced size may be absent, so the cap is counted again on real bytes. With max_bytes
    // 100 and 90 bytes held, a piece of 10 is kept and a piece of 11 ends the transfer.
    if (self->body.size() + length > self->options->max_bytes) {
      self->too_large = true;
      return CURL_WRITEFUNC_ERROR;
    }
    self->body.append(data, length);
    if (self->options->on_piece) self->options->on_piece(length);
    return length;
  }
};

}  // namespace

std::variant<std::string, HttpsGetFailure> https_get(const std::string& url, const HttpsGetOptions& options) {
  // A function-local static runs once, even with several threads calling; a failed start is
  // remembered for the rest of the process.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  std::unique_ptr<CURL, EasyCleanup> handle(initialised ? curl_easy_init() : nullptr);
  if (!handle) return HttpsGetFailure{HttpsGetFailure::Kind::Transport, "the HTTP client could not start", 0};
  CURL* curl = handle.get();
  Transfer transfer{curl, &options};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
  }
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  if (options.total_timeout)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout->count()));
  // Together with the next option: a rate under 1 byte per second for stall_timeout seconds ends
  // the transfer, so a slow but moving download goes on.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  // Lets libcurl refuse by announced size. It reads 0 as no limit, but receive still refuses the
  // first non-empty piece when max_bytes is 0.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "webshell-updater");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(curl);
  // An answer with an empty body may never reach receive, so start runs here to check its status
  // and call on_start. If receive already ran it, this call simply answers true.
  if (transfer.refused_status || (code == CURLE_OK && !transfer.start())) {
    const long status = transfer.refused_status ? transfer.refused_status : transfer.status();
    return HttpsGetFailure{HttpsGetFailure::Kind::Status, "the server answered HTTP " + std::to_string(status), status};
  }
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return HttpsGetFailure{HttpsGetFailure::Kind::TooLarge,
                           "larger than " + std::to_string(options.max_bytes) + " bytes", 0};
  }
  if (code != CURLE_OK) {
    // The error buffer, when filled, is more specific than the general text for the code.
    std::string detail = error[0] ? error : curl_easy_strerror(code);
    switch (code) {
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
        detail = "tls: " + detail;
        break;
      default:
        break;
    }
    return HttpsGetFailure{HttpsGetFailure::Kind::Transport, detail, 0};
  }
  // The body is a member, so without the move it would be copied into the variant.
  return std::move(transfer.body);
}

}  // namespace webshell
