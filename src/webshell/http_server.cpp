#include "src/webshell/http_server.hpp"

#include <libsoup/soup.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "src/webshell/app.hpp"
#include "src/webshell/callback_guard.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/loopback_listener.hpp"
#include "src/webshell/services/dialogs.hpp"

namespace webshell {

namespace {

constexpr const char* kInvokePath = "/__velmora/invoke";
constexpr const char* kSessionPath = "/__velmora/session";

// The largest body of a call: about twice the largest call of the page, a document's print HTML
// (for the PDF or the e-mail) with a logo of 5 MiB inline, about 7.5 MB. Page requests carry none.
constexpr goffset kCallBodyLimit = 16 * 1024 * 1024;

// A connection that waits this long for its next request is closed, and a request's head must be
// whole within the second figure; VELMORA_SERVE_IDLE_SECONDS shortens the first (tests), and the
// second with it where it is shorter.
LoopbackListener::Deadlines deadlines() {
  std::chrono::seconds idle(30);
  if (const char* value = std::getenv("VELMORA_SERVE_IDLE_SECONDS")) {
    const long seconds = std::strtol(value, nullptr, 10);
    if (seconds > 0) idle = std::chrono::seconds(seconds);
  }
  return {idle, std::min(idle, std::chrono::seconds(10))};
}

// No other page may frame the application, whatever the answer.
constexpr std::pair<const char*, const char*> kFramingHeaders[] = {
    {"Content-Security-Policy", "frame-ancestors 'none'"},
    {"X-Frame-Options", "DENY"},
};

struct Refusal {
  unsigned status;
  std::string_view reason;  // the status line's phrase, also the answer's text
};

constexpr Refusal kBadRequest{400, "Bad Request"};
constexpr Refusal kForbidden{403, "Forbidden"};
constexpr Refusal kTooLarge{413, "Payload Too Large"};
constexpr Refusal kLengthRequired{411, "Length Required"};

// The dialogs the page meets, told in the session answer. Where the scripted stand-in answers the
// host's dialogs (tests of the window), the page uses them as in the window; otherwise nobody could
// answer a dialog of the host, so the page answers itself: in-page boxes, the browser's downloads
// and its file chooser.
const char* dialog_face() { return dialogs::scripted() ? "window" : "browser"; }

// The length a request announces for its body: none is 0; one that is not a plain decimal number
// the host can hold (a sign, another character, too many digits, several values) is no length.
// Read as a number by the server, "-1" or "18446744073709551615" would be -1 and lift every limit.
std::optional<goffset> announced_length(SoupMessageHeaders* headers) {
  const char* value = soup_message_headers_get_list(headers, "Content-Length");
  if (!value) return 0;
  std::string_view digits(value);
  digits.remove_prefix(std::min(digits.find_first_not_of(" \t"), digits.size()));
  digits.remove_suffix(digits.size() - std::min(digits.find_last_not_of(" \t") + 1, digits.size()));
  constexpr size_t kMostDigits = 15;
  if (digits.empty() || digits.size() > kMostDigits ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  goffset length = 0;
  for (const char digit : digits) length = length * 10 + (digit - '0');
  return length;
}

bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string header(SoupServerMessage* msg, const char* name) {
  const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
  return value ? value : "";
}

void respond(SoupServerMessage* msg, unsigned status, const std::string& mime, const std::string& body) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, mime.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
}

// Answers a request refused on its headers and closes its connection, so that its body, however
// large, is never read: the connection is taken from the server, which would read the whole body
// before answering. The answer is a few hundred bytes, which the socket takes at once.
void refuse_unread(SoupServerMessage* msg, const Refusal& refusal) {
  GObjectPtr<GIOStream> stream(soup_server_message_steal_connection(msg));
  if (!stream) return;
  std::string answer =
      "HTTP/1.1 " + std::to_string(refusal.status) + " " + std::string(refusal.reason) +
      "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(refusal.reason.size()) +
      "\r\nCache-Control: no-store\r\nConnection: close\r\n";
  for (const auto& [name, value] : kFramingHeaders) answer += std::string(name) + ": " + value + "\r\n";
  answer += "\r\n" + std::string(refusal.reason);
  g_output_stream_write_all(g_io_stream_get_output_stream(stream.get()), answer.data(), answer.size(), nullptr, nullptr,
                            nullptr);
  g_io_stream_close(stream.get(), nullptr, nullptr);
}

// An answer sent in pieces (chunked), for invocations that carry channel messages. Pieces written
// after the page went away are dropped.
class StreamedAnswer {
 public:
  explicit StreamedAnswer(SoupServerMessage* msg) : msg_(SOUP_SERVER_MESSAGE(g_object_ref(msg))) {
    soup_server_message_set_status(msg, 200, nullptr);
    auto* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "application/x-ndjson", nullptr);
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    finished_handler_ = g_signal_connect(
        msg, "finished",
        G_CALLBACK(+[](SoupServerMessage*, gpointer self) { static_cast<StreamedAnswer*>(self)->done_ = true; }), this);
  }
  ~StreamedAnswer() {
    g_signal_handler_disconnect(msg_, finished_handler_);
    g_object_unref(msg_);
  }
  StreamedAnswer(const StreamedAnswer&) = delete;
  StreamedAnswer& operator=(const StreamedAnswer&) = delete;

  void write(const std::string& piece) {
    if (done_) return;
    soup_message_body_append(soup_server_message_get_response_body(msg_), SOUP_MEMORY_COPY, piece.data(), piece.size());
    soup_server_message_unpause(msg_);
  }
  void finish(const std::string& piece) {
    if (done_) return;
    write(piece);
    soup_message_body_complete(soup_server_message_get_response_body(msg_));
    soup_server_message_unpause(msg_);
    done_ = true;
  }

 private:
  SoupServerMessage* msg_;
  gulong finished_handler_ = 0;
  bool done_ = false;
};

}  // namespace

struct HttpServer::Impl {
  App& app;
  GObjectPtr<SoupServer> server;
  std::unique_ptr<LoopbackListener> listener;  // declared after the server: ends before it
  uint16_t port = 0;
  std::string token;
  std::string origin;  // "http://127.0.0.1:PORT"
  std::string host;    // "127.0.0.1:PORT"

  explicit Impl(App& a) : app(a), token(random_secret()) {}

  // Host and Origin must name the served address (no other site, no rebound name). The page and
  // its assets hold no secret and are served without the token, which a page load cannot carry:
  // it lives in the start address's fragment. Every call into the host must carry it as a header.
  bool admitted(SoupServerMessage* msg, bool call) const {
    if (header(msg, "Host") != host) return false;
    const std::string request_origin = header(msg, "Origin");
    if (!request_origin.empty() && request_origin != origin) return false;
    if (!call) return true;
    return !request_origin.empty() && same_secret(header(msg, "X-Velmora-Token"), token);
  }

  // Every request is judged on its headers, before any of its body is read: a body framed so that
  // the host can trust it, who may ask, and a body of announced size within the limit (none for the
  // page and its assets).
  std::optional<Refusal> judge(SoupServerMessage* msg, std::string_view route) const {
    auto* headers = soup_server_message_get_request_headers(msg);
    const std::optional<goffset> length = announced_length(headers);
    if (!length) return kBadRequest;
    const bool call = route == kSessionPath || route == kInvokePath;
    if (!admitted(msg, call)) return kForbidden;
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CHUNKED) return call ? kLengthRequired : kTooLarge;
    if (*length > (call ? kCallBodyLimit : 0)) return kTooLarge;
    return std::nullopt;
  }

  static void judge_early(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->listener->head_read(msg);
    guarded("the loopback server", false, [&] {
      if (auto refusal = self->judge(msg, path ? path : "/")) refuse_unread(msg, *refusal);
      return true;
    });
  }

  // Set as a request begins, so that the server's own answers (a head it cannot parse) carry them.
  static void forbid_framing(SoupServer*, SoupServerMessage* msg, gpointer) {
    auto* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [name, value] : kFramingHeaders) soup_message_headers_replace(headers, name, value);
  }

  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    bool handed_over = false;
    const bool handled = guarded("the loopback server", false, [&] {
      self->route(msg, path ? path : "/", handed_over);
      return true;
    });
    if (!handled && !handed_over) respond(msg, 500, "text/plain; charset=utf-8", "Internal error");
  }

  // `handed_over` is set once a responder owns the message and will answer it.
  // Runs once the request was admitted on its headers (`judge`) and its body is read.
  void route(SoupServerMessage* msg, const std::string& route, bool& handed_over) {
    const std::string method = soup_server_message_get_method(msg);
    if (route == kSessionPath || route == kInvokePath) {
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control", "no-store");
      if (method != "POST") {
        respond(msg, 405, "text/plain; charset=utf-8", "Method not allowed");
      } else if (route == kSessionPath) {
        respond(msg, 200, "application/json", json{{"page", app.begin_page()}, {"face", dialog_face()}}.dump());
      } else {
        invoke(msg, handed_over);
      }
      return;
    }
    if (method != "GET" && method != "HEAD") {
      respond(msg, 405, "text/plain; charset=utf-8", "Method not allowed");
      return;
    }
    auto asset = serve_asset(*app.context().assets, route);
    if (!asset) {
      respond(msg, 404, "text/plain; charset=utf-8", "Not found");
      return;
    }
    if (asset->mime.starts_with("text/html") && !app.page_scripts().empty()) {
      std::string scripts;
      for (const auto& script : app.page_scripts()) scripts += "<script>" + script + "</script>";
      if (auto head = asset->body.find("<head>"); head != std::string::npos) {
        asset->body.insert(head + 6, scripts);
      }
    }
    respond(msg, 200, asset->mime, asset->body);
  }

  void invoke(SoupServerMessage* msg, bool& handed_over) {
    GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    json request = json::parse(data, data + size, nullptr, false);
    g_bytes_unref(bytes);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string() || !request.contains("page") ||
        !request["page"].is_number_unsigned()) {
      respond(msg, 400, "text/plain; charset=utf-8", "invalid invocation");
      return;
    }
    Invocation invocation;
    Responder responder;
    invocation.command = request["cmd"].get<std::string>();
    if (request.contains("args")) invocation.args = request["args"];
    invocation.window_label = "main";
    invocation.webview_label = "main";
    invocation.origin = {OriginKind::Local, origin + "/"};
    invocation.page = request["page"].get<uint64_t>();

    soup_server_message_pause(msg);
    if (request.contains("stream") && request["stream"] == true) {
      // The page reads the answer as lines of JSON: each channel message {"channel", "message"} as it
      // is sent, then the answer's envelope.
      auto stream = std::make_shared<StreamedAnswer>(msg);
      invocation.channel_sink = [stream](uint64_t id, const json& message) {
        stream->write(json{{"channel", id}, {"message", message}}.dump(-1, ' ', false, json::error_handler_t::replace) +
                      "\n");
      };
      responder = Responder([stream](Answer answer) { stream->finish(envelope_text(std::move(answer)) + "\n"); });
    } else {
      g_object_ref(msg);
      responder = Responder([msg](Answer answer) {
        respond(msg, 200, "application/json", envelope_text(std::move(answer)));
        soup_server_message_unpause(msg);
        g_object_unref(msg);
      });
    }
    handed_over = true;
    app.invoke(std::move(invocation), std::move(responder));
  }
};

HttpServer::HttpServer(App& app, uint16_t port) : impl_(std::make_unique<Impl>(app)) {
  auto& s = *impl_;
  s.server.reset(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "server-header", "velmora", nullptr)));
  g_signal_connect(s.server.get(), "request-started", G_CALLBACK(&Impl::forbid_framing), nullptr);
  soup_server_add_early_handler(s.server.get(), nullptr, Impl::judge_early, &s, nullptr);
  soup_server_add_handler(s.server.get(), nullptr, Impl::handle, &s, nullptr);
  s.listener = std::make_unique<LoopbackListener>(s.server.get(), port, deadlines());
  s.port = s.listener->port();
  s.host = "127.0.0.1:" + std::to_string(s.port);
  s.origin = "http://" + s.host;
}

HttpServer::~HttpServer() {
  impl_->listener.reset();
  if (impl_->server) soup_server_disconnect(impl_->server.get());
}

uint16_t HttpServer::port() const { return impl_->port; }

std::string HttpServer::start_url() const { return impl_->origin + "/#token=" + impl_->token; }

}  // namespace webshell
