/*
 * Speaks HTTP over plain sockets, so that a test decides each byte sent, and reads a process's
 * memory and descriptor count from /proc. Reads wait in poll under a deadline, so a silent peer
 * does not hang a test. read_head() may also take in the start of the body, which read_answer()
 * counts before it reads the rest.
 */
#include "support/raw_connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace testing_support {

uint16_t port_of(const ServedHost& host) {
  // The last colon precedes the port; the first one belongs to "http:".
  return static_cast<uint16_t>(std::stoi(host.base_url().substr(host.base_url().rfind(':') + 1)));
}

RawConnection::RawConnection(uint16_t port, bool wait) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Without `wait` this returns while the handshake is still under way. The result is not looked
  // at: a failed connection shows in the later calls.
  connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

RawConnection::~RawConnection() { close(fd_); }

bool RawConnection::send_all(const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. One send may take just part of the data, hence the loop.
    const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool RawConnection::receive(std::string& into, std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  pollfd ready{fd_, POLLIN, 0};
  if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

std::string RawConnection::read_head(std::chrono::milliseconds timeout) {
  std::string head;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (head.find("\r\n\r\n") == std::string::npos && receive(head, deadline)) {
  }
  return head;
}

std::string RawConnection::read_answer(std::chrono::milliseconds timeout) {
  std::string answer = read_head(timeout);
  const auto end = answer.find("\r\n\r\n");
  const auto length = answer.find("Content-Length: ");
  if (end == std::string::npos || length == std::string::npos) return {};
  // 16 is the length of "Content-Length: " and 4 that of the head's end mark. With the mark at 80
  // and a length of 12, the answer is 96 bytes.
  const size_t total = end + 4 + std::stoul(answer.substr(length + 16));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (answer.size() < total && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, std::min(sizeof buffer, total - answer.size()), 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  // A body cut short gives an empty string, not a partial answer.
  return answer.size() == total ? answer : std::string();
}

bool RawConnection::closed_within(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd_, POLLIN, 0};
    // A negative timeout would make poll wait without end; zero still looks once, which
    // closed_now() relies on.
    if (poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return false;
    char buffer[65536];
    // Data is thrown away and the wait goes on; end of stream and a reset both count as closed.
    if (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) return true;
  }
}

void RawConnection::finish_sending() { shutdown(fd_, SHUT_WR); }

std::string RawConnection::read_to_end(std::chrono::milliseconds timeout) {
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (receive(received, deadline)) {
  }
  return received;
}

long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

size_t open_descriptors(pid_t pid, int limit) {
  std::error_code error;
  size_t count = 0;
  // The error_code forms do not throw: a process that is already gone gives 0.
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
       it.increment(error)) {
    if (std::stoi(it->path().filename().string()) < limit) ++count;
  }
  return count;
}

std::string status_of(const std::string& head) { return head.substr(0, head.find("\r\n")); }

std::string Caller::head(const std::string& method, const std::string& path,
                         const std::vector<std::string>& extra) const {
  // `extra` lines come without their line ends. The blank line closes the head, so a body can be
  // appended directly.
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: " + host.host_header() + "\r\n";
  for (const auto& line : extra) text += line + "\r\n";
  return text + "\r\n";
}

}  // namespace testing_support
