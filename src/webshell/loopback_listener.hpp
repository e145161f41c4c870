// Where browser mode's server listens: 127.0.0.1 only. Every connection gets an idle time-out: one
// that waits for nothing for that long (no request yet, a request that stalls, or the next request
// on a kept-alive connection) is closed, so connections that a process opens and leaves idle cannot
// hold the host's descriptors for ever. A call the host is still answering is not waiting for its
// peer, so the time-out never cuts it. The server accepts on the socket itself, but gives up for
// good on the first accept that fails (the process out of descriptors); this listener accepts there
// too and, when accepting fails, pauses shortly and tries again, so the server serves again as soon
// as connections close.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "src/webshell/gobject_ptr.hpp"

namespace webshell {

class LoopbackListener {
 public:
  // Listens on 127.0.0.1:port (0: any free port) for `server`, which must outlive it. Throws
  // std::runtime_error on failure.
  LoopbackListener(SoupServer* server, uint16_t port, std::chrono::seconds idle_timeout);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }

 private:
  static gboolean on_ready(GSocket*, GIOCondition, gpointer self);
  static gboolean on_retry(gpointer self);
  static void on_request_started(SoupServer*, SoupServerMessage* msg, gpointer self);
  static void on_request_finished(SoupServer*, SoupServerMessage* msg, gpointer self);
  static gboolean on_idle(gpointer self_and_socket);
  static void forget(gpointer self, GObject* address);
  // The socket of the connection of `msg`, or null.
  GSocket* socket_of(SoupServerMessage* msg) const;
  void disarm(GSocket* socket);
  void watch();
  // Accepts what is waiting; false when accepting must pause (no descriptor left).
  bool accept_waiting();

  SoupServer* server_;
  GObjectPtr<GSocket> socket_;
  std::chrono::seconds idle_timeout_;
  uint16_t port_ = 0;
  gulong request_started_ = 0;
  gulong request_finished_ = 0;
  // The kept-alive connections waiting for their next request, each with its idle timer (the
  // server waits for that request without the socket's own time-out).
  struct Idle {
    LoopbackListener* listener;
    GObjectPtr<GSocket> socket;
    guint timer = 0;
  };
  std::unordered_map<GSocket*, std::unique_ptr<Idle>> idle_;
  // The sockets of the connections this listener accepted, which the server does not tell, by the
  // remote address handed to it with each; an entry goes when the server drops that address.
  std::unordered_map<GObject*, GObjectPtr<GSocket>> accepted_;
  GSource* watch_ = nullptr;
  guint retry_ = 0;
  bool paused_ = false;
};

}  // namespace webshell
