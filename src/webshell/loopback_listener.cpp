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

LoopbackListener::LoopbackListener(uint16_t port, std::chrono::seconds idle_timeout, OnConnection on_connection)
    : idle_timeout_(idle_timeout), on_connection_(std::move(on_connection)) {
  GError* error = nullptr;
  socket_.reset(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error));
  const std::string where = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
  if (!socket_) throw std::runtime_error(where + take_error_message(error));
  g_socket_set_blocking(socket_.get(), FALSE);
  g_socket_set_listen_backlog(socket_.get(), kBacklog);
  GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), port));
  // Address reuse lets a restarted program listen at once where this one did.
  if (!g_socket_bind(socket_.get(), address.get(), TRUE, &error) || !g_socket_listen(socket_.get(), &error)) {
    throw std::runtime_error(where + take_error_message(error));
  }
  GObjectPtr<GSocketAddress> bound(g_socket_get_local_address(socket_.get(), &error));
  if (!bound) throw std::runtime_error(where + take_error_message(error));
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
  watch();
}

LoopbackListener::~LoopbackListener() {
  if (watch_) {
    g_source_destroy(watch_);
    g_source_unref(watch_);
  }
  if (retry_) g_source_remove(retry_);
  g_socket_close(socket_.get(), nullptr);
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
    g_socket_set_timeout(accepted.get(), static_cast<guint>(idle_timeout_.count()));
    GObjectPtr<GSocketConnection> connection(g_socket_connection_factory_create_connection(accepted.get()));
    on_connection_(connection.get());
  }
}

}  // namespace webshell
