// Browser mode against other local processes: a request is judged on its headers, so a stranger's
// body and an oversized one are never read; a flood of idle connections cannot stop the server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/raw_connection.hpp"
#include "support/test_support.hpp"

using namespace testing_support;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The largest body the host accepts on a call (the same figure as the host's).
constexpr size_t kBodyLimit = 16 * 1024 * 1024;

TEST(ServeLimits, RequestsAreJudgedOnTheirHeadersAndARefusedBodyIsNeverRead) {
  ServedHost host;
  const Caller call{host};
  const std::string giga = "Content-Length: 1073741824";
  struct Case {
    const char* what;
    std::string head;
    const char* status;
  };
  std::vector<Case> cases = {
      {"call without token", call.head("POST", "/__velmora/invoke", {call.origin(), giga}), "HTTP/1.1 403 Forbidden"},
      {"call with a wrong token", call.head("POST", "/__velmora/session", {call.origin(), "X-Velmora-Token: 00", giga}),
       "HTTP/1.1 403 Forbidden"},
      {"call from another origin",
       call.head("POST", "/__velmora/invoke", {"Origin: http://127.0.0.1:1", call.token(), giga}),
       "HTTP/1.1 403 Forbidden"},
      {"call for a foreign host",
       "POST /__velmora/invoke HTTP/1.1\r\nHost: evil.example\r\n" + call.origin() + "\r\n" + call.token() + "\r\n" +
           giga + "\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"call without token, in chunks",
       call.head("POST", "/__velmora/invoke", {call.origin(), "Transfer-Encoding: chunked"}), "HTTP/1.1 403 Forbidden"},
      {"the page's call over the limit", call.head("POST", "/__velmora/invoke", {call.origin(), call.token(), giga}),
       "HTTP/1.1 413 Payload Too Large"},
      {"the page's call in chunks, of no announced size",
       call.head("POST", "/__velmora/invoke", {call.origin(), call.token(), "Transfer-Encoding: chunked"}),
       "HTTP/1.1 411 Length Required"},
      {"a page request with a body", call.head("GET", "/", {giga}), "HTTP/1.1 413 Payload Too Large"},
  };
  // A length the host cannot trust is refused whoever asks: read as a number, -1 or 2^64 - 1 would
  // lift every limit.
  for (const char* length : {"-1", "18446744073709551615", "99999999999999999999", "abc", "+5", "5, 5", ""}) {
    const std::string framing = std::string("Content-Length: ") + length;
    cases.push_back({"a stranger's length", call.head("GET", "/", {framing}), "HTTP/1.1 400 Bad Request"});
    cases.push_back({"the page's call with that length",
                     call.head("POST", "/__velmora/invoke", {call.origin(), call.token(), framing}),
                     "HTTP/1.1 400 Bad Request"});
  }
  const std::string piece(1 << 20, 'x');
  for (const auto& c : cases) {
    RawConnection connection(port_of(host));
    ASSERT_TRUE(connection.send_all(c.head)) << c.what;
    // The answer comes on the headers alone: not one byte of the body was sent yet.
    const std::string head = connection.read_head(10s);
    EXPECT_EQ(status_of(head), c.status) << c.what << ": " << c.head;
    EXPECT_NE(head.find("X-Frame-Options: DENY"), std::string::npos) << c.what << ": " << c.head;
    // And the connection ends instead of taking the body.
    for (int i = 0; i < 64 && connection.send_all(piece); ++i) {
    }
    EXPECT_TRUE(connection.closed_within(10s)) << c.what << ": " << c.head;
  }

  // A stranger pushing a whole body: the host's memory stays where it was.
  invoke_over_http(host, "plugin:app|version");
  const long idle = resident_kib(host.pid());
  {
    const size_t size = 256u << 20;
    RawConnection connection(port_of(host));
    connection.send_all(
        call.head("POST", "/__velmora/invoke", {call.origin(), "Content-Length: " + std::to_string(size)}));
    for (size_t sent = 0; sent < size && connection.send_all(piece); sent += piece.size()) {
    }
    EXPECT_EQ(status_of(connection.read_head(60s)), "HTTP/1.1 403 Forbidden");
  }
  EXPECT_LT(resident_kib(host.pid()) - idle, 8 * 1024) << "idle: " << idle << " KiB";
  // The page's own call announcing no length it can keep to: nothing of what follows is kept.
  {
    const size_t size = 256u << 20;
    RawConnection connection(port_of(host));
    connection.send_all(call.head("POST", "/__velmora/invoke", {call.origin(), call.token(), "Content-Length: -1"}));
    for (size_t sent = 0; sent < size && connection.send_all(piece); sent += piece.size()) {
    }
    EXPECT_EQ(status_of(connection.read_head(60s)), "HTTP/1.1 400 Bad Request");
  }
  EXPECT_LT(resident_kib(host.pid()) - idle, 8 * 1024) << "idle: " << idle << " KiB";
  EXPECT_EQ(json::parse(invoke_over_http(host, "plugin:app|version"))["value"], "1.0.8");
}

// The limit leaves room for the largest calls of the page (a document's print HTML with a logo of
// 5 MiB inline is about 8.5 MB); a body of the limit's size is answered.
TEST(ServeLimits, ACallOfTheLimitsSizeIsAnsweredAndOneByteMoreIsNot) {
  ServedHost host;
  const Caller call{host};
  const auto session = http_request("POST", host.base_url() + "/__velmora/session", {call.token(), call.origin()});
  json request{{"cmd", "plugin:app|version"}, {"args", {{"filler", ""}}}, {"page", json::parse(session.body)["page"]}};
  const size_t bare = request.dump().size();
  request["args"]["filler"] = std::string(kBodyLimit - bare, 'x');
  const std::string body = request.dump();
  ASSERT_EQ(body.size(), kBodyLimit);
  const auto answer = http_request("POST", host.base_url() + "/__velmora/invoke",
                                   {call.token(), call.origin(), "Content-Type: application/json"}, body);
  EXPECT_EQ(json::parse(answer.body)["value"], "1.0.8");

  RawConnection over(port_of(host));
  over.send_all(call.head("POST", "/__velmora/invoke",
                          {call.origin(), call.token(), "Content-Length: " + std::to_string(kBodyLimit + 1)}));
  EXPECT_EQ(status_of(over.read_head(10s)), "HTTP/1.1 413 Payload Too Large");
}

TEST(ServeLimits, TheSoftLimitOfOpenFilesIsRaisedToTheHardOne) {
  ServedHost host({}, {}, {"/usr/bin/prlimit", "--nofile=256:2048", "--"});
  std::ifstream limits("/proc/" + std::to_string(host.pid()) + "/limits");
  std::string found;
  for (std::string line; std::getline(limits, line);) {
    if (line.starts_with("Max open files")) found = line;
  }
  EXPECT_NE(found.find("2048                 2048"), std::string::npos) << found;
}

// Under a low limit of open files (soft and hard alike), a flood of idle connections exhausts the
// host's descriptors. Once it is closed, or once the host has closed it after the idle time-out,
// the page is answered again.
TEST(ServeLimits, AFloodOfIdleConnectionsCannotStopTheServer) {
  ServedHost host({{"VELMORA_SERVE_IDLE_SECONDS", "2"}}, {}, {"/usr/bin/prlimit", "--nofile=64:64", "--"});
  const Caller call{host};
  auto answered = [&](std::chrono::milliseconds timeout) {
    const auto session =
        http_request("POST", host.base_url() + "/__velmora/session", {call.token(), call.origin()}, {}, timeout);
    return session.status == 200;
  };
  ASSERT_TRUE(answered(10s));
  // Connections are opened until the host's descriptors run out (the listening queue takes only a
  // few at a time).
  auto flood = [&] {
    std::vector<std::unique_ptr<RawConnection>> connections;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (open_descriptors(host.pid(), 64) < 64 && connections.size() < 2000 &&
           std::chrono::steady_clock::now() < deadline) {
      for (int i = 0; i < 10; ++i) connections.push_back(std::make_unique<RawConnection>(port_of(host), false));
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(open_descriptors(host.pid(), 64), 64u);
    // More wait in the listening queue, so the host meets the limit when it accepts.
    for (int i = 0; i < 50; ++i) connections.push_back(std::make_unique<RawConnection>(port_of(host), false));
    std::this_thread::sleep_for(500ms);
    return connections;
  };

  { auto connections = flood(); }  // closed by the flooding process
  EXPECT_TRUE(answered(10s)) << "after the flood was closed";

  auto kept = flood();  // left open: the host closes them once idle
  bool again = false;
  for (int i = 0; i < 10 && !again; ++i) again = answered(10s);
  EXPECT_TRUE(again) << "with the flood left open";
}

// The idle time-out closes only connections that wait for nothing: a kept-alive connection serves
// request after request, and a call the host takes longer than the time-out to answer gets its
// answer.
TEST(ServeLimits, TheIdleTimeOutClosesOnlyConnectionsThatWaitForNothing) {
  ServedHost host(Env{{"VELMORA_SERVE_IDLE_SECONDS", "1"}});
  const Caller call{host};
  {
    RawConnection kept(port_of(host));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(kept.send_all(call.head("POST", "/__velmora/session", {call.origin(), call.token()})));
      EXPECT_EQ(status_of(kept.read_answer(10s)), "HTTP/1.1 200 OK") << "request " << i + 1;
    }
    EXPECT_TRUE(kept.closed_within(30s)) << "the idle connection stayed open";
  }
  const auto session = json::parse(http_request("POST", host.base_url() + "/__velmora/session",
                                                {"X-Velmora-Token: " + host.token(), "Origin: " + host.base_url()})
                                       .body);
  const std::vector<std::string> headers = {"X-Velmora-Token: " + host.token(), "Origin: " + host.base_url(),
                                            "Content-Type: application/json"};
  auto sql = [&](const std::string& command, json args) {
    json request{{"cmd", "plugin:sql|" + command}, {"args", std::move(args)}, {"page", session["page"]}};
    return json::parse(http_request("POST", host.base_url() + "/__velmora/invoke", headers, request.dump()).body);
  };
  const std::string db = "sqlite:gestion_commercial.db";
  ASSERT_EQ(sql("load", {{"db", db}})["ok"], true);
  // Counts far enough to take a few seconds, however fast the machine.
  const auto started = std::chrono::steady_clock::now();
  const auto counted =
      sql("select", {{"db", db},
                     {"query",
                      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30000000) "
                      "SELECT COUNT(*) AS n FROM c"},
                     {"values", json::array()}});
  EXPECT_EQ(counted["value"]["rows"][0][0], 30000000);
  EXPECT_GT(std::chrono::steady_clock::now() - started, 1s) << "the call did not outlast the time-out";
}

}  // namespace
