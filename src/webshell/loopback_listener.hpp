// The listening socket of browser mode, on 127.0.0.1 only, accepted by the GLib main loop. Every
// connection gets an idle time-out: one that waits for nothing for that long (no request, or the
// next request on a kept-alive connection) fails its wait and is closed, so connections that a
// process opens and leaves idle cannot hold the host's descriptors for ever. A call the host is
// still answering waits on no read, so the time-out never cuts it. When the process has no
// descriptor left, accepting pauses and is tried again shortly, so the server serves again as soon
// as connections are closed.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "src/webshell/gobject_ptr.hpp"

namespace webshell {

class LoopbackListener {
 public:
  using OnConnection = std::function<void(GSocketConnection* connection)>;

  // Listens on 127.0.0.1:port (0: any free port). Throws std::runtime_error on failure.
  LoopbackListener(uint16_t port, std::chrono::seconds idle_timeout, OnConnection on_connection);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }

 private:
  static gboolean on_ready(GSocket*, GIOCondition, gpointer self);
  static gboolean on_retry(gpointer self);
  void watch();
  // Accepts what is waiting; false when accepting must pause (no descriptor left).
  bool accept_waiting();

  GObjectPtr<GSocket> socket_;
  std::chrono::seconds idle_timeout_;
  OnConnection on_connection_;
  uint16_t port_ = 0;
  GSource* watch_ = nullptr;
  guint retry_ = 0;
  bool paused_ = false;
};

}  // namespace webshell
