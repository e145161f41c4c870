// Browser mode: the embedded front end and the router over HTTP on 127.0.0.1 only.
// The page opens a session (POST /__velmora/session, answered {"page": N, "face": "browser" or
// "window"}): a new session takes over from any earlier page, and `face` tells whether the page
// answers dialogs itself ("browser") or uses the host's ("window", where the scripted stand-in
// answers them).
// Every request must name the served address in its Host header (and in its Origin header, when it
// has one); every call into the host must also carry the Origin and the per-run token in the
// X-Velmora-Token header. The token reaches the page in the start address's fragment, which is never
// sent to a server; nothing secret is ever put in a cookie, because a cookie of 127.0.0.1 is sent to
// every loopback port. Anything else is answered 403 and nothing runs. No answer may be framed.
// A request is judged on its headers, before its body is read: a refused one, and a body whose
// length is not a plain number (400), over the limit (413) or of no announced size (411), is
// answered at once and its connection closed, so no body of a stranger ever reaches memory. Every
// wait for a peer has a deadline, connections whose client has gone are closed at once, and
// accepting goes on after the process ran out of descriptors (./loopback_listener.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace webshell {

class App;

class HttpServer {
 public:
  // Listens on 127.0.0.1:port (0: any free port). Throws std::runtime_error on failure.
  HttpServer(App& app, uint16_t port);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const;
  // "http://127.0.0.1:PORT/#token=TOKEN"
  std::string start_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace webshell
