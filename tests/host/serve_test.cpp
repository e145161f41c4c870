// Browser mode: the real executable over loopback HTTP, with its token, Host and Origin checks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/test_support.hpp"

using namespace testing_support;
using nlohmann::json;

namespace {

class ServeMode : public testing::Test {
 protected:
  static void SetUpTestSuite() { host_ = new ServedHost(); }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }
  static std::vector<std::string> auth() {
    return {"X-Velmora-Token: " + host_->token(), "Origin: " + host_->base_url(), "Content-Type: application/json"};
  }
  static ServedHost* host_;
};
ServedHost* ServeMode::host_ = nullptr;

TEST_F(ServeMode, StartUrlGivesThePageAndAnHttpOnlyCookieWithoutCsp) {
  auto page = http_request("GET", host_->start_url());
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_FALSE(page.headers.contains("content-security-policy"));
  ASSERT_TRUE(page.headers.contains("set-cookie"));
  EXPECT_NE(page.headers["set-cookie"].find("HttpOnly"), std::string::npos);
  EXPECT_NE(page.headers["set-cookie"].find("SameSite=Strict"), std::string::npos);

  auto with_cookie =
      http_request("GET", host_->base_url() + "/no/such/page", {"Cookie: velmora_token=" + host_->token()});
  EXPECT_EQ(with_cookie.status, 200);
  EXPECT_EQ(with_cookie.body, page.body);  // unknown paths fall back to /index.html
}

TEST_F(ServeMode, RefusesWithoutTokenOrWithForeignHostOrOrigin) {
  const std::string base = host_->base_url();
  struct Case {
    const char* what;
    std::string method, url;
    std::vector<std::string> headers;
  };
  const std::vector<Case> cases = {
      {"no token", "GET", base + "/", {}},
      {"wrong token", "GET", base + "/?token=0000", {}},
      {"wrong cookie", "GET", base + "/", {"Cookie: velmora_token=abc"}},
      {"foreign host", "GET", host_->start_url(), {"Host: evil.example:80"}},
      {"localhost alias", "GET", host_->start_url(), {"Host: localhost"}},
      {"foreign origin",
       "POST",
       base + "/__velmora/session",
       {"X-Velmora-Token: " + host_->token(), "Origin: http://evil.example"}},
      {"post without origin", "POST", base + "/__velmora/session", {"X-Velmora-Token: " + host_->token()}},
      {"invoke without token", "POST", base + "/__velmora/invoke", {"Origin: " + base}},
  };
  for (const auto& c : cases) {
    auto response = http_request(c.method, c.url, c.headers, R"({"cmd":"plugin:app|version","page":1})");
    EXPECT_EQ(response.status, 403) << c.what;
    EXPECT_EQ(response.body, "Forbidden") << c.what;
  }
}

TEST_F(ServeMode, VersionAndUnknownCommand) {
  EXPECT_EQ(json::parse(invoke_over_http(*host_, "plugin:app|version")), (json{{"ok", true}, {"value", "1.0.8"}}));
  EXPECT_EQ(json::parse(invoke_over_http(*host_, "x")), (json{{"ok", false}, {"value", "Command x not found"}}));
}

TEST_F(ServeMode, AnEarlierPageIsRefusedOnceANewPageTookOver) {
  auto first = json::parse(http_request("POST", host_->base_url() + "/__velmora/session", auth()).body)["page"];
  auto second = json::parse(http_request("POST", host_->base_url() + "/__velmora/session", auth()).body)["page"];
  json request{{"cmd", "plugin:app|version"}, {"args", json::object()}, {"page", first}};
  auto stale = json::parse(http_request("POST", host_->base_url() + "/__velmora/invoke", auth(), request.dump()).body);
  EXPECT_EQ(stale["ok"], false);
  request["page"] = second;
  auto current =
      json::parse(http_request("POST", host_->base_url() + "/__velmora/invoke", auth(), request.dump()).body);
  EXPECT_EQ(current["value"], "1.0.8");
}

}  // namespace
