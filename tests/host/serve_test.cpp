// Browser mode: the real executable over loopback HTTP, with its token, Host and Origin checks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/test_support.hpp"

using namespace testing_support;
using nlohmann::json;

namespace {

// One served host is started before the first test and deleted after the last, so its token and
// address stay the same for the suite while the current page number moves on with each new
// session. A call takes its page number from the session endpoint, puts it into the JSON sent to
// the invoke endpoint, and reads ok and value from the answer. Requests carry the headers of
// auth(), or hand-made ones where a refusal is expected. The dialog test starts a second host,
// since it needs another environment.
class ServeMode : public testing::Test {
 protected:
  static void SetUpTestSuite() { host_ = new ServedHost(); }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }
  // Reads host_, so it may be called only between the suite's set-up and tear-down. A session call
  // that lacks the token or the Origin is answered with 403.
  static std::vector<std::string> auth() {
    return {"X-Velmora-Token: " + host_->token(), "Origin: " + host_->base_url(), "Content-Type: application/json"};
  }
  // Static because googletest builds a new fixture object for each test, while the suite's set-up
  // runs once.
  static ServedHost* host_;
};
ServedHost* ServeMode::host_ = nullptr;

TEST_F(ServeMode, StartUrlCarriesTheTokenInItsFragmentAndThePageSetsNoCookie) {
  const std::string start = host_->start_url();
  EXPECT_EQ(start, host_->base_url() + "/#token=" + host_->token());
  // The fragment never reaches the server: the page is served on Host and Origin alone.
  auto page = http_request("GET", host_->base_url() + "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_FALSE(page.headers.contains("set-cookie"));
  EXPECT_EQ(page.headers["content-security-policy"], "frame-ancestors 'none'");
  EXPECT_EQ(page.headers["x-frame-options"], "DENY");
  EXPECT_EQ(http_request("GET", host_->base_url() + "/no/such/page").body, page.body);  // falls back to /index.html

  // The zero only holds the place: the number the session hands out overwrites it before the
  // request is sent.
  json request{{"cmd", "plugin:app|version"}, {"args", json::object()}, {"page", 0}};
  auto session = http_request("POST", host_->base_url() + "/__velmora/session", auth());
  request["page"] = json::parse(session.body)["page"];
  auto answer = http_request("POST", host_->base_url() + "/__velmora/invoke", auth(), request.dump());
  EXPECT_EQ(json::parse(answer.body)["value"], "1.0.8");
  // Both POST answers carry data of this run, a page number and a command's value, so they must
  // also forbid storing.
  for (const auto* response : {&session, &answer}) {
    EXPECT_EQ(response->headers.at("cache-control"), "no-store");
    EXPECT_EQ(response->headers.at("content-security-policy"), "frame-ancestors 'none'");
    EXPECT_EQ(response->headers.at("x-frame-options"), "DENY");
    EXPECT_FALSE(response->headers.contains("set-cookie"));
  }
}

TEST_F(ServeMode, CallsNeedTheTokenHeaderAndTheServedOrigin) {
  const std::string base = host_->base_url();
  const std::string token = "X-Velmora-Token: " + host_->token();
  // Another local service: its pages have the same host but another port, so another origin.
  const int port = std::stoi(base.substr(base.rfind(':') + 1));
  // The last colon is the one before the port, as the scheme has a colon too. Port 40000 gives
  // 40001 here; 65535 steps down to 65534, because 65536 is not a port.
  const std::string other_port = "http://127.0.0.1:" + std::to_string(port == 65535 ? port - 1 : port + 1);
  struct Case {
    const char* what;
    std::string method, url;
    std::vector<std::string> headers;
  };
  // Three GET rows break the Host or the Origin, the next four the token header, the last three
  // the Origin of a call. The query and cookie rows carry the right token in the wrong place,
  // which shows that only the header counts.
  const std::vector<Case> cases = {
      {"page of a foreign host", "GET", base + "/", {"Host: evil.example:80"}},
      {"page under a localhost alias", "GET", base + "/", {"Host: localhost"}},
      {"page for a foreign origin", "GET", base + "/", {"Origin: http://evil.example"}},
      {"call without token", "POST", base + "/__velmora/session", {"Origin: " + base}},
      {"call with a wrong token", "POST", base + "/__velmora/session", {"Origin: " + base, "X-Velmora-Token: 00"}},
      {"token in the query", "POST", base + "/__velmora/invoke?token=" + host_->token(), {"Origin: " + base}},
      {"token in a cookie",
       "POST",
       base + "/__velmora/invoke",
       {"Origin: " + base, "Cookie: velmora_token=" + host_->token()}},
      {"call without origin", "POST", base + "/__velmora/session", {token}},
      {"call from a foreign origin", "POST", base + "/__velmora/session", {token, "Origin: http://evil.example"}},
      {"call from another loopback port", "POST", base + "/__velmora/invoke", {token, "Origin: " + other_port}},
  };
  for (const auto& c : cases) {
    auto response = http_request(c.method, c.url, c.headers, R"({"cmd":"plugin:app|version","page":1})");
    // A refusal here is plain text, unlike an unknown command or an earlier page, which are
    // answered in JSON with ok false.
    EXPECT_EQ(response.status, 403) << c.what;
    EXPECT_EQ(response.body, "Forbidden") << c.what;
    EXPECT_EQ(response.headers["x-frame-options"], "DENY") << c.what;
    EXPECT_EQ(response.headers["content-security-policy"], "frame-ancestors 'none'") << c.what;
  }
}

TEST_F(ServeMode, VersionAndUnknownCommand) {
  EXPECT_EQ(json::parse(invoke_over_http(*host_, "plugin:app|version")), (json{{"ok", true}, {"value", "1.0.8"}}));
  EXPECT_EQ(json::parse(invoke_over_http(*host_, "x")), (json{{"ok", false}, {"value", "Command x not found"}}));
}

// The session tells the page who answers its dialogs: the page itself, unless the scripted
// stand-in answers the host's.
TEST_F(ServeMode, TheSessionTellsTheDialogFace) {
  // Takes the host as an argument because auth() speaks for host_ alone.
  auto session = [](const ServedHost& host) {
    const std::vector<std::string> headers = {"X-Velmora-Token: " + host.token(), "Origin: " + host.base_url()};
    return json::parse(http_request("POST", host.base_url() + "/__velmora/session", headers).body)["face"];
  };
  EXPECT_EQ(session(*host_), "browser");
  TempDir folder;
  // No script file is written at this path: setting the variable is enough to change the face. The
  // folder is declared before the host and so outlives it.
  const ServedHost scripted({{"VELMORA_DIALOG_SCRIPT", (folder.path() / "dialogs.json").string()}});
  EXPECT_EQ(session(scripted), "window");
}

TEST_F(ServeMode, AnEarlierPageIsRefusedOnceANewPageTookOver) {
  auto first = json::parse(http_request("POST", host_->base_url() + "/__velmora/session", auth()).body)["page"];
  auto second = json::parse(http_request("POST", host_->base_url() + "/__velmora/session", auth()).body)["page"];
  json request{{"cmd", "plugin:app|version"}, {"args", json::object()}, {"page", first}};
  auto stale = json::parse(http_request("POST", host_->base_url() + "/__velmora/invoke", auth(), request.dump()).body);
  EXPECT_EQ(stale["ok"], false);
  // Only the page number changes between the two calls, so it alone decides. The refused call must
  // not have ended the newer page either.
  request["page"] = second;
  auto current =
      json::parse(http_request("POST", host_->base_url() + "/__velmora/invoke", auth(), request.dump()).body);
  EXPECT_EQ(current["value"], "1.0.8");
}

}  // namespace
