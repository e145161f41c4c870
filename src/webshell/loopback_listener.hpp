// Where browser mode's server listens: 127.0.0.1 only, with a deadline on every wait for the peer,
// so that no connection a process opens can hold the host's descriptors or be left unread.
// - A request's head must be whole within a deadline from the connection's start or from the
//   request's first byte: a head trickled a byte at a time does not hold a connection.
// - Between requests, a kept-alive connection is watched: as soon as its client has gone (end of
//   stream, an error) or once it has stayed idle past the idle time-out, it is taken back from the
//   server and closed, and its descriptor freed. At the end of the stream, requests the server read
//   ahead (pipelined before a half-close) are answered first.
// - A call the host is still answering is not waiting for its peer, so no deadline cuts it.
// The server (libsoup 3.2) must never end that wait between requests by itself: when its wait for
// the next request ends without a byte (the peer gone, an error, the socket's own time-out), it
// stops reading the connection without closing it, and the peer's next request would wait there
// for good. So the socket's time-out is off while this listener watches, and its watch runs before
// the server's reads.
// The server accepts on the socket itself (it keeps connections alive only while it listens) but
// gives up for good on the first accept that fails (the process out of descriptors); this listener
// accepts there too and, when accepting fails, pauses shortly and tries again, so the server serves
// again as soon as connections close.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "src/webshell/gobject_ptr.hpp"

namespace webshell {

class LoopbackListener {
 public:
  struct Deadlines {
    std::chrono::seconds idle;  // between requests, and for a stall within a request
    std::chrono::seconds head;  // for a request's whole head
  };

  // Listens on 127.0.0.1:port (0: any free port) for `server`, which must outlive it. Throws
  // std::runtime_error on failure.
  LoopbackListener(SoupServer* server, uint16_t port, Deadlines deadlines);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }

  // The server has read the whole head of `msg`: its deadline ends. To be called first thing when
  // the server tells it (its early handler).
  void head_read(SoupServerMessage* msg);

 private:
  // One connection while it waits for its peer: for the rest of a request's head, or between
  // requests for the next one.
  struct Wait {
    LoopbackListener* listener;
    GObjectPtr<GSocket> socket;
    // The connection's latest message, through which the connection is taken back from the server
    // to be closed. Null from the first byte of a request until the server begins reading it: the
    // server then holds no message to take the connection back through.
    GObjectPtr<SoupServerMessage> message;
    bool between_requests = false;
    guint timer = 0;
    guint watch = 0;  // between requests only
  };

  static gboolean on_ready(GSocket*, GIOCondition, gpointer self);
  static gboolean on_retry(gpointer self);
  static void on_request_started(SoupServer*, SoupServerMessage* msg, gpointer self);
  static void on_request_finished(SoupServer*, SoupServerMessage* msg, gpointer self);
  static gboolean on_peer(gint fd, GIOCondition, gpointer wait);
  static gboolean on_deadline(gpointer wait);
  static void forget(gpointer self, GObject* address);
  // The socket of the connection of `msg`, or null.
  GSocket* socket_of(SoupServerMessage* msg) const;
  Wait& wait_of(GSocket* socket);
  void start_timer(Wait& wait, std::chrono::seconds after);
  static void stop(Wait& wait);
  void end_wait(GSocket* socket);
  // Takes the connection back from the server, if it still has it, and closes it.
  void close_connection(Wait& wait);
  // The peer has ended its stream: what the server holds of it unread is handed to the server again
  // on a connection of its own; the connection is closed when nothing is held.
  void hand_back(Wait& wait);
  // What `stream` still gives before its end, without waiting; empty if it failed.
  static std::string unread_input(GIOStream* stream);
  // The socket of a connection handed to the server, found by the remote address given with it.
  void remember(GSocketAddress* remote, GSocket* socket);
  void watch();
  // Accepts what is waiting; false when accepting must pause (no descriptor left).
  bool accept_waiting();

  SoupServer* server_;
  GObjectPtr<GSocket> socket_;
  Deadlines deadlines_;
  uint16_t port_ = 0;
  gulong request_started_ = 0;
  gulong request_finished_ = 0;
  gulong request_aborted_ = 0;
  std::unordered_map<GSocket*, std::unique_ptr<Wait>> waits_;
  // The sockets of the connections this listener accepted, which the server does not tell, by the
  // remote address handed to it with each; an entry goes when the server drops that address.
  std::unordered_map<GObject*, GObjectPtr<GSocket>> accepted_;
  GSource* accept_watch_ = nullptr;
  guint retry_ = 0;
  bool paused_ = false;
};

}  // namespace webshell
