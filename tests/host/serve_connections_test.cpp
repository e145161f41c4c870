// Browser mode's connections, seen from another local process: every request on every connection
// is answered, and a connection that waits for nothing is closed and its descriptor freed, whoever
// accepted it and however its wait ends (the peer gone, idle, headers that never end).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/raw_connection.hpp"
#include "support/test_support.hpp"

using namespace testing_support;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Waits until `done` holds, looking again every 50 ms; false if it did not within `timeout`.
template <class Done>
bool eventually(std::chrono::milliseconds timeout, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The whole answers in `bytes`, one after another (head and body of its announced length); what
// follows the last whole one is left out.
std::vector<std::string> whole_answers(const std::string& bytes) {
  std::vector<std::string> answers;
  size_t start = 0;
  for (;;) {
    const auto end = bytes.find("\r\n\r\n", start);
    const auto length = bytes.find("Content-Length: ", start);
    if (end == std::string::npos || length == std::string::npos || length > end) break;
    const size_t total = end + 4 + std::stoul(bytes.substr(length + 16)) - start;
    if (bytes.size() - start < total) break;
    answers.push_back(bytes.substr(start, total));
    start += total;
  }
  return answers;
}

bool page_answered_within(const ServedHost& host, std::chrono::milliseconds timeout) {
  const Caller call{host};
  return http_request("POST", host.base_url() + "/__velmora/session", {call.token(), call.origin()}, {}, timeout)
             .status == 200;
}

// Connections whose requests wait in the listening queue (as a browser opens several at once
// while the host is busy) are accepted together, and their first requests answered while they are
// handed to the server. Each is then kept alive: once idle past the time-out, it is closed, and a
// request sent before that is answered; none is left open unread, where a browser would send its
// next request and wait for good.
TEST(ServeConnections, KeptAliveConnectionsAcceptedTogetherAreClosedWhenIdleAndNeverLeftUnread) {
  ServedHost host(Env{{"VELMORA_SERVE_IDLE_SECONDS", "1"}});
  const Caller call{host};
  // What the host opens on its first answers counts as idle.
  {
    RawConnection first(port_of(host));
    first.send_all(call.head("GET", "/", {}));
    ASSERT_EQ(status_of(first.read_answer(10s)), "HTTP/1.1 200 OK");
  }
  ASSERT_TRUE(page_answered_within(host, 10s));
  const size_t idle = open_descriptors(host.pid());
  std::vector<std::unique_ptr<RawConnection>> connections;
  ASSERT_EQ(kill(host.pid(), SIGSTOP), 0);
  for (int i = 0; i < 12; ++i) {
    connections.push_back(std::make_unique<RawConnection>(port_of(host)));
    connections.back()->send_all(call.head("GET", "/", {}));
  }
  ASSERT_EQ(kill(host.pid(), SIGCONT), 0);
  for (size_t i = 0; i < connections.size(); ++i) {
    EXPECT_EQ(status_of(connections[i]->read_answer(10s)), "HTTP/1.1 200 OK") << "connection " << i;
  }
  // Half of them ask again at once, kept alive; then every one must be closed once idle.
  for (size_t i = 0; i < connections.size(); i += 2) {
    connections[i]->send_all(call.head("GET", "/", {}));
    EXPECT_EQ(status_of(connections[i]->read_answer(10s)), "HTTP/1.1 200 OK") << "connection " << i;
  }
  std::vector<bool> closed(connections.size(), false);
  eventually(30s, [&] {
    bool all = true;
    for (size_t i = 0; i < connections.size(); ++i)
      all = all && (closed[i] = closed[i] || connections[i]->closed_now());
    return all;
  });
  for (size_t i = 0; i < connections.size(); ++i) EXPECT_TRUE(closed[i]) << "connection " << i << " left open";
  // A request on a connection still open would be answered; on one the host closed, never read.
  EXPECT_TRUE(eventually(10s, [&] { return open_descriptors(host.pid()) <= idle; }))
      << open_descriptors(host.pid()) << " descriptors, " << idle << " when idle";
}

// A connection that its client closes after the answer is released at once: thousands of them,
// under a low limit of open files, leave the host with its idle descriptors, answering the page.
TEST(ServeConnections, ConnectionsClosedByTheirClientAreReleased) {
  ServedHost host({}, {}, {"/usr/bin/prlimit", "--nofile=512:512", "--"});
  const Caller call{host};
  ASSERT_TRUE(page_answered_within(host, 10s));
  const size_t idle = open_descriptors(host.pid());
  for (int i = 0; i < 3000; ++i) {
    RawConnection connection(port_of(host));
    connection.send_all(call.head("GET", "/", {}));
    const std::string answer = connection.read_answer(10s);
    ASSERT_EQ(status_of(answer), "HTTP/1.1 200 OK")
        << "request " << i << ", host holding " << open_descriptors(host.pid()) << " descriptors";
  }
  EXPECT_TRUE(eventually(10s, [&] { return open_descriptors(host.pid()) <= idle; }))
      << open_descriptors(host.pid()) << " descriptors, " << idle << " when idle";
  EXPECT_TRUE(page_answered_within(host, 1s));
}

// Requests sent together in one write, the connection then half-closed (as `nc -N` does): the
// server reads them ahead, so the socket shows the end of the stream while requests are still
// waiting in the server's own buffer. Each is answered in full before the connection is closed, a
// call's body read whole, and the host is left with its idle descriptors.
TEST(ServeConnections, PipelinedRequestsBeforeAHalfCloseAreAllAnswered) {
  ServedHost host;
  const Caller call{host};
  const auto session = http_request("POST", host.base_url() + "/__velmora/session", {call.token(), call.origin()});
  ASSERT_EQ(session.status, 200);
  const std::string version_call =
      json{{"cmd", "plugin:app|version"}, {"args", json::object()}, {"page", json::parse(session.body)["page"]}}.dump();
  const std::string invoke =
      call.head("POST", "/__velmora/invoke",
                {call.token(), call.origin(), "Content-Length: " + std::to_string(version_call.size())}) +
      version_call;
  const size_t idle = open_descriptors(host.pid());
  int failed = 0;
  std::string answered;  // "answered of sent" for each attempt that failed
  for (int attempt = 0; attempt < 30; ++attempt) {
    const size_t count = 2 + attempt % 3;
    RawConnection connection(port_of(host));
    std::string requests;
    for (size_t i = 1; i < count; ++i) requests += call.head("GET", "/", {});
    ASSERT_TRUE(connection.send_all(requests + invoke));
    connection.finish_sending();
    const auto answers = whole_answers(connection.read_to_end(10s));
    bool whole = answers.size() == count;
    for (const auto& answer : answers) whole = whole && status_of(answer) == "HTTP/1.1 200 OK";
    if (whole && json::parse(answers.back().substr(answers.back().find("\r\n\r\n") + 4))["ok"] == true) continue;
    ++failed;
    answered += " " + std::to_string(answers.size()) + "/" + std::to_string(count);
  }
  EXPECT_EQ(failed, 0) << "of 30 attempts; answered:" << answered;
  EXPECT_TRUE(eventually(10s, [&] { return open_descriptors(host.pid()) <= idle; }))
      << open_descriptors(host.pid()) << " descriptors, " << idle << " when idle";
  EXPECT_TRUE(page_answered_within(host, 10s));
}

// Headers trickled a byte at a time meet a deadline from the connection's first byte (the idle
// time-out when that is shorter), whatever the trickle's pace: the connection is then closed.
TEST(ServeConnections, HeadersThatNeverEndMeetADeadline) {
  ServedHost host(Env{{"VELMORA_SERVE_IDLE_SECONDS", "1"}});
  const Caller call{host};
  const std::string head = call.head("GET", "/", {"X-Filler: " + std::string(4000, 'x')});
  for (bool kept_alive : {false, true}) {
    RawConnection connection(port_of(host));
    if (kept_alive) {
      connection.send_all(call.head("GET", "/", {}));
      ASSERT_EQ(status_of(connection.read_answer(10s)), "HTTP/1.1 200 OK");
    }
    // A byte every 200 ms, for 20 s at the most: far from the whole head.
    bool closed = false;
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    for (size_t sent = 0; !closed && std::chrono::steady_clock::now() < give_up; ++sent) {
      closed = !connection.send_all(head.substr(sent, 1)) || connection.closed_within(200ms);
    }
    EXPECT_TRUE(closed) << (kept_alive ? "after an answer" : "a new connection");
  }
  EXPECT_TRUE(page_answered_within(host, 10s));
}

}  // namespace
