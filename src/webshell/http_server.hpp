// Browser mode: the embedded front end and the router over HTTP on 127.0.0.1 only.
// Every request must carry the per-run token (the start URL's "token" query, then the HttpOnly
// cookie, or the X-Velmora-Token header) and Host/Origin headers naming the served address;
// anything else is answered 403 and nothing runs.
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
  // "http://127.0.0.1:PORT/?token=TOKEN"
  std::string start_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace webshell
