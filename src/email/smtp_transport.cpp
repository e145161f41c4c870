/*
 * Sends a finished MailMessage over SMTP with libcurl, and tests whether a server accepts a login.
 * Both paths configure a Transport first, which touches no network, and then run it with
 * curl_easy_perform. send_message reads the password and settings from the store and turns a
 * failure into French advice through classify_send_failure. test_smtp_connection takes both from
 * its caller and returns technical text, which the automatic setup searches for signs of refused
 * credentials. The wording built by Transport::describe is therefore matched by the functions
 * below it, and the two must change together.
 */
#include "src/email/smtp_transport.hpp"

#include <curl/curl.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "src/email/credential_store.hpp"
#include "src/webshell/invocation.hpp"

namespace velmora::email {

namespace {

// These deleters let unique_ptr hold libcurl's C objects, so every early return releases them.
struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct MimeFree {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

void append(SlistPtr& list, const std::string& item) {
  curl_slist* grown = curl_slist_append(list.get(), item.c_str());
  if (grown) {
    // Ownership is given up before reset because the returned head is usually the same pointer,
    // which reset would otherwise free while keeping it. On failure libcurl returns null and
    // leaves the old list intact.
    list.release();
    list.reset(grown);
  }
}

// ASCII letters only, whatever the locale: under tr_TR the C library keeps "I" as it is.
std::string lower_ascii(std::string text) {
  // Bytes outside ASCII stay as they are, so French or other UTF-8 text in a description is not
  // damaged.
  for (auto& c : text) c = static_cast<char>(g_ascii_tolower(c));
  return text;
}

// One prepared SMTP connection: everything the handle points at lives as long as the handle.
class Transport {
 public:
  CURL* handle() const { return handle_.get(); }

  static std::variant<Transport, std::string> prepare(const SmtpConfig& config, const std::string& username,
                                                      const std::string& password, const TransportOptions& options) {
    Transport transport;
    transport.handle_.reset(curl_easy_init());
    transport.url_.reset(curl_url());
    if (!transport.handle_ || !transport.url_) return std::string("internal client error: out of memory");
    CURL* curl = transport.handle_.get();
    CURLU* url = transport.url_.get();
    // Only the exact text "starttls" selects a plain connection that is upgraded afterwards. Any
    // other value means TLS from the first byte.
    const bool starttls = config.security == "starttls";
    CURLUcode url_code = curl_url_set(url, CURLUPART_SCHEME, starttls ? "smtp" : "smtps", 0);
    if (!url_code) url_code = curl_url_set(url, CURLUPART_HOST, config.host.c_str(), 0);
    // Tested once the host has been accepted, so when both are wrong the message is about the
    // host.
    if (!url_code && config.port == 0) return std::string("Connection error: invalid port 0");
    if (!url_code) url_code = curl_url_set(url, CURLUPART_PORT, std::to_string(config.port).c_str(), 0);
    if (url_code) {
      return "Connection error: invalid server name \"" + config.host + "\": " + curl_url_strerror(url_code);
    }
    // libcurl keeps using this URL object instead of copying it, which is why the transport owns
    // it.
    curl_easy_setopt(curl, CURLOPT_CURLU, url);
    // Limits the handle to the two mail schemes, whatever else the installed libcurl supports.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which is not safe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transport.error_.get());
    // STARTTLS is mandatory on a plain connection: the password is never sent in clear.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // The first option checks the certificate chain. The second, with the value 2, also requires
    // the certificate to carry the server's name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl copies the path, so the environment's string need not outlive this call. An empty
    // variable counts as unset and leaves the default certificates in use.
    if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle) {
      curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
    }
    curl_easy_setopt(curl, CURLOPT_USERNAME, username.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    const long timeout_ms = static_cast<long>(options.timeout.count());
    // The total includes the connection phase, so the second limit does not add time to the first.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    // These entries change only where the connection goes. The certificate is still checked
    // against the configured host name. libcurl does not copy the list, so it is kept in the
    // transport.
    for (const auto& entry : options.connect_to) append(transport.connect_to_, entry);
    if (transport.connect_to_) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, transport.connect_to_.get());
    // The server's replies are watched (never logged) to know whether authentication took place.
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Transport::watch_replies);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &*transport.authenticated_);
    // The debug function is called only in verbose mode. As it replaces the default output,
    // nothing is printed.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    return transport;
  }

  bool authenticated() const { return *authenticated_; }

  // The client's description of a failed step: a kind, then ": " and its cause.
  std::string describe(CURLcode code) const {
    // The buffer starts zeroed, so an empty first character means libcurl wrote no detail and its
    // generic text for the code is used.
    const std::string detail = error_[0] ? std::string(error_.get()) : std::string(curl_easy_strerror(code));
    long reply = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &reply);
    long os_error = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_OS_ERRNO, &os_error);
    const std::string os_part = os_error ? ": " + std::string(std::strerror(static_cast<int>(os_error))) +
                                               " (os error " + std::to_string(os_error) + ")"
                                         : std::string();
    switch (code) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        return "network error: failed to resolve the server name: " + detail;
      case CURLE_COULDNT_CONNECT:
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
      case CURLE_GOT_NOTHING:
        // If the server had already answered with an error and the system reports none, the reply
        // explains more than the broken connection. Leaving the switch lets the reply code name
        // the failure: 421 becomes "transient error (421): " and the detail.
        if (reply >= 400 && !os_error) break;
        return "network error: " + detail + os_part;
      case CURLE_OPERATION_TIMEDOUT:
        return "network error: timed out: " + detail;
      case CURLE_USE_SSL_FAILED:
        return "tls error: the server does not offer STARTTLS";
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_CRL_BADFILE:
      case CURLE_SSL_SHUTDOWN_FAILED:
      case CURLE_SSL_ENGINE_INITFAILED:
        return "tls error: " + detail;
      default:
        break;
    }
    // A login refused with 535 becomes "permanent error (535): " and the detail, and
    // names_refusal_code relies on that parenthesis. A 450 is reported as transient.
    if (reply >= 400 && reply < 600) {
      return std::string(reply >= 500 ? "permanent error (" : "transient error (") + std::to_string(reply) +
             "): " + detail;
    }
    if (code == CURLE_WEIRD_SERVER_REPLY) return "response error: " + detail;
    return "internal client error: " + detail;
  }

 private:
  // The data is not null-terminated, so the size is checked before four bytes are read. Only lines
  // received from the server count, and "235-" is accepted as well because a reply may run over
  // several lines. Returning 0 is what libcurl requires of this callback.
  static int watch_replies(CURL*, curl_infotype type, char* data, size_t size, void* flag) {
    // 235: authentication succeeded.
    if (type == CURLINFO_HEADER_IN && size >= 4 && std::memcmp(data, "235", 3) == 0 &&
        (data[3] == ' ' || data[3] == '-')) {
      *static_cast<bool*>(flag) = true;
    }
    return 0;
  }

  std::unique_ptr<CURL, EasyCleanup> handle_;
  std::unique_ptr<CURLU, UrlCleanup> url_;
  SlistPtr connect_to_;
  // On the heap, so the addresses handed to libcurl stay valid when the transport moves.
  std::unique_ptr<char[]> error_ = std::make_unique<char[]>(CURL_ERROR_SIZE);
  std::unique_ptr<bool> authenticated_ = std::make_unique<bool>(false);
};

// Feeds an in-memory text to the upload.
struct UploadSource {
  // Not owned: the text must stay in place until the transfer is over.
  const std::string* bytes;
  size_t offset = 0;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* source) {
  auto* upload = static_cast<UploadSource*>(source);
  // Copies what fits or what is left, whichever is smaller. Once all is sent the length is 0,
  // which tells libcurl that the data has ended.
  const size_t length = std::min(size * count, upload->bytes->size() - upload->offset);
  std::memcpy(buffer, upload->bytes->data() + upload->offset, length);
  upload->offset += length;
  return length;
}

// A single-part plain-text message: 7bit when it can be, else base64 in 76-character lines.
std::string single_part_message(const MailMessage& message) {
  std::string out;
  for (const auto& header : message.headers) out += header + "\r\n";
  out += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n";
  // 998 characters is the longest line mail allows. A text that passes has no line break and is
  // thus a single line, so its size can be compared directly. One accent, tab or line break is
  // enough to switch to base64, while an empty text stays 7bit.
  const bool plain = message.text.size() <= 998 && std::all_of(message.text.begin(), message.text.end(),
                                                               [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
  // The transport ends the data with CRLF "." CRLF, so the text needs no line break of its own.
  if (plain) return out + "Content-Transfer-Encoding: 7bit\r\n\r\n" + message.text;
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  const std::string encoded = webshell::base64_encode(message.text);
  for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + "\r\n";
  return out;
}

// The closing line ("NNN text") of a complete SMTP reply, if the reply is complete.
std::optional<std::string> final_reply_line(const std::string& reply) {
  size_t begin = 0;
  for (size_t end; (end = reply.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    const std::string line = reply.substr(begin, end - begin);
    // A "-" in fourth place announces more lines, so "250-a" is skipped and "250 OK" is returned.
    // A line too short to have a fourth character also closes the reply, which avoids waiting for
    // more. Text after the last CRLF is ignored until its own line ending arrives.
    if (line.size() < 4 || line[3] == ' ') return line;
  }
  return std::nullopt;
}

}  // namespace

bool names_refusal_code(const std::string& description) {
  constexpr std::string_view code = "535";
  for (size_t at = description.find(code); at != std::string::npos; at = description.find(code, at + 1)) {
    const size_t end = at + code.size();
    // The digits count only where a reply code would stand: at the start, after a parenthesis, a
    // line feed or ": ", and with a closing character or the end behind them. "permanent error
    // (535): x" matches, whereas "id 15350" does not.
    const bool starts_reply = at == 0 || description[at - 1] == '(' || description[at - 1] == '\n' ||
                              (at >= 2 && description.compare(at - 2, 2, ": ") == 0);
    constexpr std::string_view closing = ") -\r\n";
    const bool ends_code = end == description.size() || closing.find(description[end]) != std::string_view::npos;
    if (starts_reply && ends_code) return true;
  }
  return false;
}

bool names_credentials_refusal(const std::string& description) {
  const std::string l = lower_ascii(description);
  if (names_refusal_code(l)) return true;
  // Wider than the code test, for servers that explain a refusal in words. It also matches the
  // text test_smtp_connection returns when no authentication took place.
  for (const char* word : {"authentication", "username and password", "credentials"}) {
    if (l.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string classify_send_failure(const std::string& description) {
  const std::string l = lower_ascii(description);
  const auto has = [&](const char* word) { return l.find(word) != std::string::npos; };
  // The order of the tests matters, because a description can contain several of these words. A
  // refused login comes first, as it calls for a different remedy from the user.
  if (names_refusal_code(l) || has("username and password not accepted")) {
    return "Le serveur a refusé la connexion. Vérifiez l'adresse email de la société et le mot de passe (mot de "
           "passe d'application si votre fournisseur l'exige, ex. Gmail avec validation en 2 étapes).";
  }
  if (has("certificate") || has("tls") || has("handshake")) {
    return "Connexion sécurisée impossible. Vérifiez le serveur SMTP, le port et le mode de sécurité (SSL/TLS ou "
           "STARTTLS).";
  }
  // Must come before the network test: describe writes a timeout as "network error: timed out: ",
  // which would otherwise get the advice about an unreachable server.
  if (has("timed out") || has("timeout")) return "Délai dépassé. Vérifiez votre connexion Internet.";
  if (has("dns") || has("connection refused") || has("network") || has("resolve") || has("os error")) {
    return "Impossible de joindre le serveur SMTP. Vérifiez votre connexion Internet et le nom du serveur.";
  }
  // Uses the description as received, not the lower-cased copy made for matching.
  return "Échec de l'envoi: " + description;
}

std::optional<std::string> send_message(const std::string& address, MailMessage message,
                                        const TransportOptions& options) {
  auto entry = CredentialEntry::open(kPasswordService, address);
  if (!entry.entry) return entry.failure;
  SecretRead password = entry.entry->read();
  if (!password.secret) {
    // An entry that does not exist sends the user to the settings, while a store that failed to
    // answer is reported with its own description.
    if (password.error.missing) return "Mot de passe d'application non configuré. Ouvrez Paramètres > Envoi d'emails.";
    return "Lecture du mot de passe impossible: " + password.error.description;
  }
  SmtpConfig config = resolve_smtp_config(address);
  // The host of a stored record may still have blanks around it, which would make the URL invalid.
  // Trimming also lets a blank host reach the "not configured" answer.
  config.host = trim_unicode(config.host);
  if (config.host.empty()) return "Serveur SMTP non configuré. Ouvrez Paramètres > Envoi d'emails.";

  auto prepared = Transport::prepare(config, trim_unicode(address), *password.secret, options);
  if (auto* failure = std::get_if<std::string>(&prepared)) return "Configuration SMTP: " + *failure;
  Transport& transport = std::get<Transport>(prepared);
  CURL* curl = transport.handle();

  const std::string sender = "<" + message.sender + ">";
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
  SlistPtr recipients;
  // SMTP wants each address in angle brackets. libcurl does not copy this list, so it has to live
  // until the transfer has run.
  for (const auto& recipient : message.recipients) append(recipients, "<" + recipient + ">");
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());

  SlistPtr headers;
  std::unique_ptr<curl_mime, MimeFree> mime;
  std::string raw;
  // Points at the string object itself, so the text assigned to it further down is what gets read.
  UploadSource upload{&raw};
  if (message.attachment) {
    // With an attachment libcurl assembles the multipart message and takes our headers from this
    // list. Without one, the raw text already contains them.
    for (const auto& header : message.headers) append(headers, header);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    mime.reset(curl_mime_init(curl));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    // The size is passed explicitly and the data is copied, so zero bytes do not cut the content
    // short.
    curl_mime_data(text, message.text.data(), message.text.size());
    curl_mime_type(text, "text/plain; charset=utf-8");
    // Base64 keeps the text byte for byte, line breaks included (quoted-printable would not).
    curl_mime_encoder(text, "base64");
    curl_mimepart* file = curl_mime_addpart(mime.get());
    curl_mime_data(file, message.attachment->bytes.data(), message.attachment->bytes.size());
    curl_mime_type(file, message.attachment->content_type.c_str());
    curl_mime_encoder(file, "base64");
    // Our own disposition header carries the RFC 2231 file name; libcurl then adds none of its own.
    SlistPtr part_headers;
    append(part_headers, "Content-Disposition: " + message.attachment_disposition);
    // The last argument hands the list over to the part, which frees it. Releasing our pointer at
    // the same time prevents a second free.
    curl_mime_headers(file, part_headers.release(), 1);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
  } else {
    raw = single_part_message(message);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &read_upload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(raw.size()));
    // Marks the transfer as a mail to send. With recipients but no upload, libcurl would ask the
    // server to verify them instead.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  }
  // The whole session runs here, from the connection to the end of the data. By default libcurl
  // gives up if one recipient is refused, so the failure then covers the whole message.
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) return std::nullopt;
  return classify_send_failure(transport.describe(code));
}

std::optional<std::string> test_smtp_connection(const std::string& address, const std::string& password,
                                                const SmtpConfig& candidate, const TransportOptions& options) {
  auto prepared = Transport::prepare(candidate, trim_unicode(address), password, options);
  // The text stays technical, unlike in send_message, because email_setup_task looks into it to
  // tell a refused password from an unreachable server.
  if (auto* failure = std::get_if<std::string>(&prepared)) return *failure;
  Transport& transport = std::get<Transport>(prepared);
  CURL* curl = transport.handle();
  // Stop once the session is set up: greeting, EHLO, TLS and AUTH, but no mail.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) return transport.describe(code);
  // libcurl goes on without AUTH when the server offers none; such a server has not checked the password.
  if (!transport.authenticated())
    return std::string("internal client error: no compatible authentication mechanism was found");

  // Usability check: a NOOP must be answered 250.
  curl_socket_t socket = CURL_SOCKET_BAD;
  // The raw socket serves only for waiting. Data still goes through curl_easy_send and
  // curl_easy_recv, which apply the TLS layer.
  curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
  const std::string noop = "NOOP\r\n";
  size_t sent = 0;
  // One deadline covers both sending the NOOP and reading its answer. It starts after the login,
  // which had its own limit, so a test can last about twice the timeout.
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  const auto wait_for = [&](short events) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // False means giving up: the time has run out, there is no socket, or poll itself timed out or
    // failed.
    if (left.count() <= 0 || socket == CURL_SOCKET_BAD) return false;
    pollfd descriptor{socket, events, 0};
    return poll(&descriptor, 1, static_cast<int>(left.count())) > 0;
  };
  while (sent < noop.size()) {
    size_t written = 0;
    const CURLcode result = curl_easy_send(curl, noop.data() + sent, noop.size() - sent, &written);
    // The socket cannot take data yet. The loop waits until it is writable and then repeats the
    // same part.
    if (result == CURLE_AGAIN) {
      if (!wait_for(POLLOUT)) return std::string("connexion refusée");
      continue;
    }
    if (result != CURLE_OK) return std::string("connexion refusée");
    // A call may accept only part of the text, so the next one starts after the bytes already
    // sent.
    sent += written;
  }
  std::string reply;
  for (;;) {
    // Tested before each read, so the loop stops as soon as the closing line is in. A reply that
    // arrives in fragments is collected over several rounds.
    if (auto line = final_reply_line(reply)) {
      if (line->starts_with("250")) return std::nullopt;
      return std::string("connexion refusée");
    }
    char buffer[512];
    size_t received = 0;
    const CURLcode result = curl_easy_recv(curl, buffer, sizeof buffer, &received);
    if (result == CURLE_AGAIN) {
      if (!wait_for(POLLIN)) return std::string("connexion refusée");
      continue;
    }
    // Zero bytes without an error means the server closed the connection before completing its
    // reply.
    if (result != CURLE_OK || received == 0) return std::string("connexion refusée");
    reply.append(buffer, received);
  }
}

}  // namespace velmora::email
