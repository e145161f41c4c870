// Browser mode's server seen from another local process: TCP connections written and read by hand,
// and what /proc tells of the host's descriptors and memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace testing_support {

uint16_t port_of(const ServedHost& host);

// One TCP connection to the host, written and read by hand.
class RawConnection {
 public:
  // `wait`: a blocking connect; otherwise the connection is only started (a flood's).
  explicit RawConnection(uint16_t port, bool wait = true);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the peer is gone.
  bool send_all(const std::string& data);
  // What arrives within `timeout`, up to the end of the answer's head.
  std::string read_head(std::chrono::milliseconds timeout);
  // One whole answer (head and body of its announced length) within `timeout`; empty if none came.
  std::string read_answer(std::chrono::milliseconds timeout);
  // True when the peer closes the connection within `timeout` (whatever it sends first is dropped).
  bool closed_within(std::chrono::milliseconds timeout);
  // True when the peer has closed the connection already (nothing is waited for).
  bool closed_now() { return closed_within(std::chrono::milliseconds(0)); }
  // Half-closes the connection: nothing more is sent, answers can still be read.
  void finish_sending();
  // Everything that arrives until the peer closes the connection, or until `timeout`.
  std::string read_to_end(std::chrono::milliseconds timeout);

 private:
  // Waits until something arrives, at most until `deadline`, and appends it; false at the deadline
  // or once the peer has closed.
  bool receive(std::string& into, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
};

// The resident memory of `pid`, in KiB; -1 if unknown.
long resident_kib(pid_t pid);

// The descriptors of `pid` numbered below `limit` (one inherited above it does not count).
size_t open_descriptors(pid_t pid, int limit = 1 << 30);

// "HTTP/1.1 200 OK" of an answer's head.
std::string status_of(const std::string& head);

// Request heads for the host, with the headers a page's calls carry.
struct Caller {
  const ServedHost& host;
  std::string head(const std::string& method, const std::string& path, const std::vector<std::string>& extra) const;
  std::string token() const { return "X-Velmora-Token: " + host.token(); }
  std::string origin() const { return "Origin: " + host.base_url(); }
};

}  // namespace testing_support
