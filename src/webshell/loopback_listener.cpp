#include "src/webshell/loopback_listener.hpp"

#include <iostream>
#include <stdexcept>
#include <string>

namespace webshell {

namespace {

// How long accepting pauses when no descriptor is left.
constexpr guint kRetryMs = 100;
// Room for a burst of connections in the kernel's queue while the loop is busy.
constexpr int kBacklog = 128;

}  // namespace

LoopbackListener::LoopbackListener(SoupServer* server, uint16_t port, std::chrono::seconds idle_timeout)
    : server_(server), idle_timeout_(idle_timeout) {
  GError* error = nullptr;
  const std::string where = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
  socket_.reset(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error));
  if (!socket_) throw std::runtime_error(where + take_error_message(error));
  g_socket_set_blocking(socket_.get(), FALSE);
  g_socket_set_listen_backlog(socket_.get(), kBacklog);
  GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), port));
  // Address reuse lets a restarted program listen at once where this one did. The server listening
  // on the socket too is what keeps its connections alive between requests.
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
  watch();
}

LoopbackListener::~LoopbackListener() {
  g_signal_handler_disconnect(server_, request_started_);
  g_signal_handler_disconnect(server_, request_finished_);
  for (auto& [socket, idle] : idle_) g_source_remove(idle->timer);
  for (auto& [address, socket] : accepted_) g_object_weak_unref(address, &forget, this);
  if (watch_) {
    g_source_destroy(watch_);
    g_source_unref(watch_);
  }
  if (retry_) g_source_remove(retry_);
}

// A request begins: the socket's own time-out bounds the waits for its bytes.
void LoopbackListener::on_request_started(SoupServer*, SoupServerMessage* msg, gpointer data) {
  auto* self = static_cast<LoopbackListener*>(data);
  if (GSocket* socket = self->socket_of(msg)) {
    self->disarm(socket);
    g_socket_set_timeout(socket, static_cast<guint>(self->idle_timeout_.count()));
  }
}

// An answer is sent: a kept-alive connection now waits for its next request.
void LoopbackListener::on_request_finished(SoupServer*, SoupServerMessage* msg, gpointer data) {
  auto* self = static_cast<LoopbackListener*>(data);
  GSocket* socket = self->socket_of(msg);
  if (!socket || g_socket_is_closed(socket)) return;
  self->disarm(socket);
  auto idle = std::make_unique<Idle>(Idle{self, GObjectPtr<GSocket>(G_SOCKET(g_object_ref(socket)))});
  idle->timer = g_timeout_add_seconds(static_cast<guint>(self->idle_timeout_.count()), &on_idle, idle.get());
  self->idle_[socket] = std::move(idle);
}

// Ends the wait: the server reads the end of the connection and closes it.
gboolean LoopbackListener::on_idle(gpointer data) {
  auto* idle = static_cast<Idle*>(data);
  GSocket* socket = idle->socket.get();
  if (!g_socket_is_closed(socket)) g_socket_shutdown(socket, TRUE, TRUE, nullptr);
  idle->timer = 0;
  idle->listener->idle_.erase(socket);
  return G_SOURCE_REMOVE;
}

GSocket* LoopbackListener::socket_of(SoupServerMessage* msg) const {
  if (GSocket* socket = soup_server_message_get_socket(msg)) return socket;
  const auto found = accepted_.find(G_OBJECT(soup_server_message_get_remote_address(msg)));
  return found == accepted_.end() ? nullptr : found->second.get();
}

void LoopbackListener::forget(gpointer data, GObject* address) {
  static_cast<LoopbackListener*>(data)->accepted_.erase(address);
}

void LoopbackListener::disarm(GSocket* socket) {
  const auto found = idle_.find(socket);
  if (found == idle_.end()) return;
  g_source_remove(found->second->timer);
  idle_.erase(found);
}

void LoopbackListener::watch() {
  watch_ = g_socket_create_source(socket_.get(), G_IO_IN, nullptr);
  g_source_set_callback(watch_, G_SOURCE_FUNC(&on_ready), this, nullptr);
  g_source_attach(watch_, nullptr);
}

gboolean LoopbackListener::on_ready(GSocket*, GIOCondition, gpointer data) {
  auto* self = static_cast<LoopbackListener*>(data);
  if (self->accept_waiting()) return G_SOURCE_CONTINUE;
  g_source_unref(self->watch_);
  self->watch_ = nullptr;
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
    g_socket_set_timeout(accepted.get(), static_cast<guint>(idle_timeout_.count()));
    if (!soup_server_accept_iostream(server_, G_IO_STREAM(connection.get()), local.get(), remote.get(), &error)) {
      std::cerr << "[serve] connection dropped: " << take_error_message(error) << std::endl;
      continue;
    }
    g_object_weak_ref(G_OBJECT(remote.get()), &forget, this);
    accepted_[G_OBJECT(remote.get())] = std::move(accepted);
  }
}

}  // namespace webshell
