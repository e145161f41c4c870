#include "src/webshell/loopback_listener.hpp"

#include <glib-unix.h>
#include <sys/socket.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <string>

namespace webshell {

namespace {

// How long accepting pauses when no descriptor is left.
constexpr guint kRetryMs = 100;
// Room for a burst of connections in the kernel's queue while the loop is busy.
constexpr int kBacklog = 128;

guint seconds(std::chrono::seconds value) { return static_cast<guint>(value.count()); }

}  // namespace

LoopbackListener::LoopbackListener(SoupServer* server, uint16_t port, Deadlines deadlines)
    : server_(server), deadlines_(deadlines) {
  GError* error = nullptr;
  const std::string where = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
  socket_.reset(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error));
  if (!socket_) throw std::runtime_error(where + take_error_message(error));
  g_socket_set_blocking(socket_.get(), FALSE);
  g_socket_set_listen_backlog(socket_.get(), kBacklog);
  GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), port));
  // Address reuse lets a restarted program listen at once where this one did.
  if (!g_socket_bind(socket_.get(), address.get(), TRUE, &error) || !g_socket_listen(socket_.get(), &error) ||
      !soup_server_listen_socket(server_, socket_.get(), static_cast<SoupServerListenOptions>(0), &error)) {
    throw std::runtime_error(where + take_error_message(error));
  }
  GObjectPtr<GSocketAddress> bound(g_socket_get_local_address(socket_.get(), &error));
  if (!bound) throw std::runtime_error(where + take_error_message(error));
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
  // Every connection, whoever accepted it, starts with a request.
  request_started_ = g_signal_connect(server_, "request-started", G_CALLBACK(&on_request_started), this);
  request_finished_ = g_signal_connect(server_, "request-finished", G_CALLBACK(&on_request_finished), this);
  // An answer of error (500) may keep the connection alive as well; one the server closes after a
  // request it could not complete is seen closed.
  request_aborted_ = g_signal_connect(server_, "request-aborted", G_CALLBACK(&on_request_finished), this);
  watch();
}

LoopbackListener::~LoopbackListener() {
  g_signal_handler_disconnect(server_, request_started_);
  g_signal_handler_disconnect(server_, request_finished_);
  g_signal_handler_disconnect(server_, request_aborted_);
  for (auto& [socket, wait] : waits_) stop(*wait);
  for (auto& [address, socket] : accepted_) g_object_weak_unref(address, &forget, this);
  if (accept_watch_) {
    g_source_destroy(accept_watch_);
    g_source_unref(accept_watch_);
  }
  if (retry_) g_source_remove(retry_);
}

// A request begins: on a new connection when it is accepted, on a kept-alive one at its first
// bytes. Its head has a deadline; a stall later in the request, the socket's own time-out.
void LoopbackListener::on_request_started(SoupServer*, SoupServerMessage* msg, gpointer data) {
  auto* self = static_cast<LoopbackListener*>(data);
  GSocket* socket = self->socket_of(msg);
  if (!socket || g_socket_is_closed(socket)) return;
  g_socket_set_timeout(socket, seconds(self->deadlines_.idle));
  Wait& wait = self->wait_of(socket);
  wait.message.reset(SOUP_SERVER_MESSAGE(g_object_ref(msg)));
  // The watch saw the first byte already and started the deadline then.
  if (wait.between_requests || !wait.timer) {
    stop(wait);
    wait.between_requests = false;
    self->start_timer(wait, self->deadlines_.head);
  }
}

void LoopbackListener::head_read(SoupServerMessage* msg) {
  if (GSocket* socket = socket_of(msg)) end_wait(socket);
}

// An answer is sent: a kept-alive connection now waits for its next request, watched here. Where
// the server closes the connection instead, right after this, the watch sees it closed and ends.
void LoopbackListener::on_request_finished(SoupServer*, SoupServerMessage* msg, gpointer data) {
  auto* self = static_cast<LoopbackListener*>(data);
  GSocket* socket = self->socket_of(msg);
  if (!socket) return;
  if (g_socket_is_closed(socket)) {
    self->end_wait(socket);
    return;
  }
  // Off before the server starts its own wait, which reads the socket with the time-out it has.
  g_socket_set_timeout(socket, 0);
  Wait& wait = self->wait_of(socket);
  stop(wait);
  wait.message.reset(SOUP_SERVER_MESSAGE(g_object_ref(msg)));
  wait.between_requests = true;
  self->start_timer(wait, self->deadlines_.idle);
  // Above the server's priority: this sees the peer gone before the server reads the end.
  wait.watch = g_unix_fd_add_full(G_PRIORITY_HIGH, g_socket_get_fd(socket),
                                  static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_peer, &wait, nullptr);
}

// Between requests, the connection has something to tell: the first byte of the next request,
// which the server reads, or the end of the connection.
gboolean LoopbackListener::on_peer(gint fd, GIOCondition, gpointer data) {
  auto& wait = *static_cast<Wait*>(data);
  LoopbackListener& self = *wait.listener;
  GSocket* socket = wait.socket.get();
  char byte = 0;
  const ssize_t peeked = g_socket_is_closed(socket) ? 0 : recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  wait.watch = 0;  // this source ends with this call
  if (peeked > 0) {
    // The next request has begun: the server reads it, within the head's deadline.
    stop(wait);
    wait.message.reset();
    wait.between_requests = false;
    self.start_timer(wait, self.deadlines_.head);
    g_socket_set_timeout(socket, seconds(self.deadlines_.idle));
    return G_SOURCE_REMOVE;
  }
  if (peeked == 0 && !g_socket_is_closed(socket)) {
    self.hand_back(wait);
  } else {
    self.close_connection(wait);
    self.end_wait(socket);
  }
  return G_SOURCE_REMOVE;
}

// The peer has sent all it will send (the end of the stream) but may still wait for answers: the
// server reads ahead, so requests pipelined before a half-close (as `nc -N` sends them) can sit in
// its own buffer while the socket shows only the end. The connection is taken back with what the
// server held unread, and that is handed to the server again as a new connection whose input is
// those bytes and then the end, its answers written to the same socket. Nothing held: closed.
void LoopbackListener::hand_back(Wait& wait) {
  GObjectPtr<GSocket> socket(G_SOCKET(g_object_ref(wait.socket.get())));
  const GObjectPtr<SoupServerMessage> last = std::move(wait.message);
  end_wait(socket.get());
  GSocketAddress* local = last ? soup_server_message_get_local_address(last.get()) : nullptr;
  GSocketAddress* remote = last ? soup_server_message_get_remote_address(last.get()) : nullptr;
  if (!local || !remote) {
    g_socket_close(socket.get(), nullptr);
    return;
  }
  // The message, and with it the addresses, may go with the connection taken back.
  const GObjectPtr<GSocketAddress> local_address(G_SOCKET_ADDRESS(g_object_ref(local)));
  const GObjectPtr<GSocketAddress> remote_address(G_SOCKET_ADDRESS(g_object_ref(remote)));
  const GObjectPtr<GIOStream> taken(soup_server_message_steal_connection(last.get()));
  const std::string held = taken ? unread_input(taken.get()) : std::string();
  if (held.empty()) {
    g_socket_close(socket.get(), nullptr);
    return;
  }
  // The answers go out through an output stream of their own: the connection taken back closes
  // its own when it is released.
  GObjectPtr<GSocketConnection> output_side(g_socket_connection_factory_create_connection(socket.get()));
  GObjectPtr<GInputStream> input(g_memory_input_stream_new_from_data(g_memdup2(held.data(), held.size()),
                                                                     static_cast<gssize>(held.size()), g_free));
  GObjectPtr<GIOStream> joined(
      g_simple_io_stream_new(input.get(), g_io_stream_get_output_stream(G_IO_STREAM(output_side.get()))));
  // Closing it closes the socket, as for any connection the server ends.
  GObjectPtr<GSocketConnection> connection(g_tcp_wrapper_connection_new(joined.get(), socket.get()));
  g_object_set_data_full(G_OBJECT(connection.get()), "velmora-output-side", output_side.release(), g_object_unref);
  remember(remote, socket.get());
  GError* error = nullptr;
  if (!soup_server_accept_iostream(server_, G_IO_STREAM(connection.get()), local, remote, &error)) {
    std::cerr << "[serve] connection dropped: " << take_error_message(error) << std::endl;
    g_socket_close(socket.get(), nullptr);
  }
  if (g_socket_is_closed(socket.get())) end_wait(socket.get());
}

std::string LoopbackListener::unread_input(GIOStream* stream) {
  std::string held;
  auto* input = G_POLLABLE_INPUT_STREAM(g_io_stream_get_input_stream(stream));
  for (;;) {
    char buffer[16384];
    GError* error = nullptr;
    const gssize read = g_pollable_input_stream_read_nonblocking(input, buffer, sizeof buffer, nullptr, &error);
    if (read > 0) {
      held.append(buffer, static_cast<size_t>(read));
      continue;
    }
    // The end; or the peer gone altogether, which would read no answer.
    if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) held.clear();
    if (error) g_error_free(error);
    return held;
  }
}

// Idle between requests past the time-out, or a head not whole in time.
gboolean LoopbackListener::on_deadline(gpointer data) {
  auto& wait = *static_cast<Wait*>(data);
  wait.timer = 0;
  wait.listener->close_connection(wait);
  wait.listener->end_wait(wait.socket.get());
  return G_SOURCE_REMOVE;
}

void LoopbackListener::close_connection(Wait& wait) {
  GSocket* socket = wait.socket.get();
  if (g_socket_is_closed(socket)) return;
  // Taken back, the connection leaves the server's list and its objects go with it.
  if (wait.message) GObjectPtr<GIOStream> taken(soup_server_message_steal_connection(wait.message.get()));
  g_socket_close(socket, nullptr);
}

GSocket* LoopbackListener::socket_of(SoupServerMessage* msg) const {
  if (GSocket* socket = soup_server_message_get_socket(msg)) return socket;
  const auto found = accepted_.find(G_OBJECT(soup_server_message_get_remote_address(msg)));
  return found == accepted_.end() ? nullptr : found->second.get();
}

LoopbackListener::Wait& LoopbackListener::wait_of(GSocket* socket) {
  auto& wait = waits_[socket];
  if (!wait) wait = std::make_unique<Wait>(Wait{this, GObjectPtr<GSocket>(G_SOCKET(g_object_ref(socket)))});
  return *wait;
}

void LoopbackListener::start_timer(Wait& wait, std::chrono::seconds after) {
  wait.timer = g_timeout_add_seconds(seconds(after), &on_deadline, &wait);
}

void LoopbackListener::stop(Wait& wait) {
  if (wait.timer) g_source_remove(wait.timer);
  if (wait.watch) g_source_remove(wait.watch);
  wait.timer = 0;
  wait.watch = 0;
}

void LoopbackListener::end_wait(GSocket* socket) {
  const auto found = waits_.find(socket);
  if (found == waits_.end()) return;
  stop(*found->second);
  waits_.erase(found);
}

void LoopbackListener::remember(GSocketAddress* remote, GSocket* socket) {
  auto [entry, added] = accepted_.try_emplace(G_OBJECT(remote));
  if (added) g_object_weak_ref(G_OBJECT(remote), &forget, this);
  entry->second.reset(G_SOCKET(g_object_ref(socket)));
}

void LoopbackListener::forget(gpointer data, GObject* address) {
  static_cast<LoopbackListener*>(data)->accepted_.erase(address);
}

void LoopbackListener::watch() {
  accept_watch_ = g_socket_create_source(socket_.get(), G_IO_IN, nullptr);
  g_source_set_callback(accept_watch_, G_SOURCE_FUNC(&on_ready), this, nullptr);
  g_source_attach(accept_watch_, nullptr);
}

gboolean LoopbackListener::on_ready(GSocket*, GIOCondition, gpointer data) {
  auto* self = static_cast<LoopbackListener*>(data);
  if (self->accept_waiting()) return G_SOURCE_CONTINUE;
  g_source_unref(self->accept_watch_);
  self->accept_watch_ = nullptr;
  self->retry_ = g_timeout_add(kRetryMs, &on_retry, self);
  return G_SOURCE_REMOVE;
}

gboolean LoopbackListener::on_retry(gpointer data) {
  auto* self = static_cast<LoopbackListener*>(data);
  self->retry_ = 0;
  self->watch();
  return G_SOURCE_REMOVE;
}

bool LoopbackListener::accept_waiting() {
  for (;;) {
    GError* error = nullptr;
    GObjectPtr<GSocket> accepted(g_socket_accept(socket_.get(), nullptr, &error));
    if (!accepted) {
      const bool drained = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      // Told once for a run of pauses, which a flood repeats every few milliseconds.
      if (!drained && !paused_) std::cerr << "[serve] accepting paused: " << error->message << std::endl;
      paused_ = !drained;
      g_error_free(error);
      return drained;
    }
    paused_ = false;
    GObjectPtr<GSocketConnection> connection(g_socket_connection_factory_create_connection(accepted.get()));
    GObjectPtr<GSocketAddress> local(g_socket_get_local_address(accepted.get(), nullptr));
    GObjectPtr<GSocketAddress> remote(g_socket_get_remote_address(accepted.get(), nullptr));
    // A peer already gone has no address: its connection is dropped with the last reference.
    if (!local || !remote) continue;
    // Known before it is handed over: a request already waiting is read, answered and kept alive
    // inside the hand-over.
    remember(remote.get(), accepted.get());
    if (!soup_server_accept_iostream(server_, G_IO_STREAM(connection.get()), local.get(), remote.get(), &error)) {
      std::cerr << "[serve] connection dropped: " << take_error_message(error) << std::endl;
    }
  }
}

}  // namespace webshell
