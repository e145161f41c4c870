// HTML to PDF through the real headless Chromium: content, page size, browser choice, failures,
// time-out and clean-up, concurrent conversions.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "src/lib/pdf/pdf.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using velmora::pdf::BrowserLookup;
using velmora::pdf::ConversionOptions;
using velmora::pdf::PdfFailure;

const std::string kNoBrowser =
    "Navigateur headless indisponible (installez Chrome ou Edge, ou definissez CHROME_PATH): ";

// Sets (or, given nothing, unsets) an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A private temporary root for the conversion (TMPDIR), checked to be empty afterwards.
class PdfTest : public ::testing::Test {
 protected:
  TempDir out_;
  TempDir scratch_;
  ScopedEnv tmpdir_{"TMPDIR", scratch_.path().string()};

  // Processes whose command line or environment still names the scratch folder.
  std::vector<std::string> leftover_processes() const {
    std::vector<std::string> found;
    const std::string needle = scratch_.path().string();
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const auto name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid()) continue;
      for (const char* file : {"cmdline", "environ"}) {
        const std::string text = testing_support::file_bytes(entry.path() / file);
        if (text.find(needle) != std::string::npos) {
          found.push_back(name);
          break;
        }
      }
    }
    return found;
  }

  void expect_nothing_left() const {
    for (const auto& entry : fs::directory_iterator(scratch_.path())) ADD_FAILURE() << "left behind: " << entry.path();
    // Helpers killed with the group may take a moment to vanish, longer on a busy machine.
    std::vector<std::string> left;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      left = leftover_processes();
      if (left.empty() || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(left.empty()) << "browser processes left: " << left.size();
  }

  std::string pdf_info(const std::string& pdf) {
    const auto file = out_.path() / "out.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    return testing_support::run_process({"/usr/bin/pdfinfo", file.string()}).out;
  }

  std::string pdf_text(const std::string& pdf) {
    const auto file = out_.path() / "out.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    return testing_support::run_process({"/usr/bin/pdftotext", "-enc", "UTF-8", file.string(), "-"}).out;
  }
};

// French text, a background colour and a table of fixed-height rows long enough for three A4 pages
// (about 28 rows of 10 mm fit on one page).
std::string three_page_document() {
  std::ostringstream html;
  html << "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"UTF-8\"><style>"
          "@page { size: A4 portrait; margin: 3mm; } body { margin: 0; background: #dbeafe; }"
          "table { border-collapse: collapse; width: 100%; } td { height: 10mm; padding: 0; }"
          "</style></head><body><p>Facture N° 2024-017 — Société été</p><table>";
  for (int row = 1; row <= 70; ++row) html << "<tr><td>Ligne " << row << "</td><td>12,500 €</td></tr>";
  html << "</table></body></html>";
  return html.str();
}

const std::string kSmallDocument =
    "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body><p>Reçu N° 5</p></body></html>";

const std::string& expect_pdf(const std::variant<std::string, PdfFailure>& result) {
  static const std::string none;
  if (auto* failure = std::get_if<PdfFailure>(&result)) {
    ADD_FAILURE() << failure->message;
    return none;
  }
  const auto& bytes = std::get<std::string>(result);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  return bytes;
}

std::string expect_failure(const std::variant<std::string, PdfFailure>& result) {
  if (auto* failure = std::get_if<PdfFailure>(&result)) return failure->message;
  ADD_FAILURE() << "conversion succeeded unexpectedly";
  return {};
}

TEST_F(PdfTest, FrenchDocumentBecomesThreeA4PagesWithItsTextAndNothingIsLeft) {
  const auto result = velmora::pdf::print_html_to_pdf(three_page_document());
  const auto& pdf = expect_pdf(result);
  const auto info = pdf_info(pdf);
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  // A4 is 595.28 x 841.89 points; Chromium rounds to its own units, pdfinfo names the size.
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:\s+59[45]\.\d+ x 84[12]\.\d+ pts \(A4\))"))) << info;
  const auto text = pdf_text(pdf);
  EXPECT_NE(text.find("Facture N° 2024-017 — Société été"), std::string::npos) << text;
  EXPECT_NE(text.find("12,500 €"), std::string::npos);
  EXPECT_NE(text.find("Ligne 70"), std::string::npos);
  expect_nothing_left();
}

// A document whose values were not escaped asks for a local file and an outside address (a
// loopback listener stands for it): neither is reached, while the document and its data: image are.
TEST_F(PdfTest, DocumentLoadsNeitherLocalFilesNorOutsideAddresses) {
  const fs::path secret = out_.path() / "secret.html";
  std::ofstream(secret) << "<p>CONTENU-LOCAL-SECRET</p>";
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string outside = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  const std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><link rel=\"stylesheet\" href=\"" + outside +
      "/style.css\"></head><body><p>Document visible</p><iframe src=\"file://" + secret.string() +
      "\"></iframe><img src=\"" + outside +
      "/beacon.png\"><img src=\"file:///etc/hostname\">"
      "<img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\">"
      "<script>document.body.append('SCRIPT-RAN'); fetch('" +
      outside + "/call');</script></body></html>";
  const auto result = velmora::pdf::print_html_to_pdf(html);
  const auto text = pdf_text(expect_pdf(result));
  EXPECT_NE(text.find("Document visible"), std::string::npos) << text;
  EXPECT_EQ(text.find("CONTENU-LOCAL-SECRET"), std::string::npos) << text;
  EXPECT_EQ(text.find("SCRIPT-RAN"), std::string::npos) << text;
  pollfd pending{listener, POLLIN, 0};
  EXPECT_EQ(poll(&pending, 1, 0), 0) << "the outside address was contacted";
  close(listener);
  expect_nothing_left();
}

// A loopback listener that counts every connection made to it, from its start until it is read.
class CountingListener {
 public:
  CountingListener() {
    fd_ = testing_support::listen_on_loopback(port_, 64);
    counter_ = std::thread([this] {
      while (!stop_) {
        pollfd pending{fd_, POLLIN, 0};
        if (poll(&pending, 1, 50) <= 0) continue;
        const int accepted = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
          ++connections_;
          close(accepted);
        }
      }
    });
  }
  ~CountingListener() {
    stop_ = true;
    counter_.join();
    close(fd_);
  }
  CountingListener(const CountingListener&) = delete;
  CountingListener& operator=(const CountingListener&) = delete;

  std::string url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<int> connections_ = 0;
  std::thread counter_;
};

// Requests are failed before they leave the tab, but a browser also connects ahead of them (a
// preconnect hint, a frame's or an object's navigation): no connection may leave the conversion,
// which would tell someone that a document was printed.
TEST_F(PdfTest, AConversionOpensNoConnectionToAnyHost) {
  const CountingListener hints, frames, objects;
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\">";
  for (const char* host : {"127.0.0.1", "localhost"}) {
    html += "<link rel=\"preconnect\" href=\"" + hints.url(host, "") + "\">";
    html += "<link rel=\"dns-prefetch\" href=\"" + hints.url(host, "") + "\">";
    html += "<link rel=\"prefetch\" href=\"" + hints.url(host, "/next.html") + "\">";
  }
  html += "</head><body><p>Document hors ligne</p>";
  for (const char* host : {"127.0.0.1", "localhost"}) {
    html += "<iframe src=\"" + frames.url(host, "/frame.html") + "\"></iframe>";
    html += "<object data=\"" + objects.url(host, "/object.html") + "\" type=\"text/html\"></object>";
    html += "<a href=\"" + hints.url(host, "/link.html") + "\">lien</a>";
  }
  html += "</body></html>";
  const auto text = pdf_text(expect_pdf(velmora::pdf::print_html_to_pdf(html)));
  EXPECT_NE(text.find("Document hors ligne"), std::string::npos) << text;
  // A connection the browser started is in the listener's queue by now; let the counter take it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(hints.connections(), 0) << "preconnect or prefetch";
  EXPECT_EQ(frames.connections(), 0) << "frames";
  EXPECT_EQ(objects.connections(), 0) << "objects";
  expect_nothing_left();
}

// Every entry below `root` with its kind, size and modification time (a folder's changes with
// every entry made or removed in it).
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto when = entry.last_write_time().time_since_epoch().count();
    const auto size = entry.is_regular_file() ? entry.file_size() : 0;
    tree[fs::relative(entry.path(), root).string()] =
        (entry.is_directory() ? "folder " : "file ") + std::to_string(size) + " " + std::to_string(when);
  }
  return tree;
}

// The user's own folders, where the environment names them or below HOME where it does not, with a
// browser profile of the user's own already there: a conversion writes into none of them (the
// browser's crash reports, caches and settings go in its private profile, removed with it).
TEST_F(PdfTest, AConversionLeavesTheUsersFoldersUntouched) {
  const fs::path user = out_.path() / "user";
  const fs::path home = user / "home";
  fs::create_directories(home / ".config/chromium/Default");
  std::ofstream(home / ".config/chromium/Local State") << "{\"profile\":{}}";
  std::ofstream(home / ".config/chromium/Default/Preferences") << "{}";
  for (const char* folder : {"config", "cache", "data", "state", "run"}) fs::create_directories(user / folder);
  fs::permissions(user / "run", fs::perms::owner_all);
  struct Case {
    const char* what;
    bool named;  // the XDG folders named in the environment, outside HOME
  };
  for (const Case& c : {Case{"folders below HOME", false}, Case{"folders named by XDG variables", true}}) {
    auto named = [&](const char* folder) {
      return c.named ? std::optional<std::string>((user / folder).string()) : std::nullopt;
    };
    ScopedEnv home_env("HOME", home.string());
    ScopedEnv config("XDG_CONFIG_HOME", named("config"));
    ScopedEnv cache("XDG_CACHE_HOME", named("cache"));
    ScopedEnv data("XDG_DATA_HOME", named("data"));
    ScopedEnv state("XDG_STATE_HOME", named("state"));
    ScopedEnv runtime("XDG_RUNTIME_DIR", named("run"));
    ScopedEnv chrome_config("CHROME_CONFIG_HOME", std::nullopt);
    const auto before = tree_of(user);
    const auto text = pdf_text(expect_pdf(velmora::pdf::print_html_to_pdf(kSmallDocument)));
    EXPECT_NE(text.find("Reçu N° 5"), std::string::npos) << c.what;
    const auto after = tree_of(user);
    for (const auto& [path, entry] : after) {
      const auto found = before.find(path);
      if (found == before.end()) {
        ADD_FAILURE() << c.what << ": written: " << path;
      } else if (found->second != entry) {
        ADD_FAILURE() << c.what << ": changed: " << path;
      }
    }
    for (const auto& [path, entry] : before) {
      if (!after.contains(path)) ADD_FAILURE() << c.what << ": removed: " << path;
    }
  }
  expect_nothing_left();
}

TEST_F(PdfTest, ChromePathNamingNothingOrBlanksFallsBackToTheUsualBrowser) {
  for (const std::string value : {"  /nonexistent/chrome  ", "   "}) {
    ScopedEnv chrome("CHROME_PATH", value);
    const auto result = velmora::pdf::print_html_to_pdf(kSmallDocument);
    expect_pdf(result);
  }
  expect_nothing_left();
}

TEST(BrowserChoice, ChromePathThenFixedPathsInOrderThenSearchPath) {
  TempDir dir;
  auto make = [&](const std::string& name) {
    const auto path = dir.path() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  };
  const auto chrome32 = make("x86/chrome");
  const auto edge64 = make("edge/msedge");
  const auto on_path = make("bin/chromium");
  const auto missing = dir.path() / "missing";
  struct Case {
    const char* what;
    BrowserLookup lookup;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"CHROME_PATH with blanks around an existing path", {"  " + edge64.string() + " \t", {chrome32}, {}}, edge64},
      {"CHROME_PATH naming nothing", {missing.string(), {missing, chrome32, edge64}, {}}, chrome32},
      {"CHROME_PATH blank", {"  ", {chrome32}, {}}, chrome32},
      {"only later fixed paths exist, in order", {std::nullopt, {missing, chrome32, edge64}, {}}, chrome32},
      {"nothing fixed, found on the search path",
       {std::nullopt, {missing}, "/nonexistent:" + on_path.parent_path().string()},
       on_path},
      {"nothing anywhere", {std::nullopt, {missing}, dir.path().string()}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(velmora::pdf::choose_browser(c.lookup), c.expected) << c.what;
}

TEST_F(PdfTest, NoBrowserOrANonBrowserGivesTheLaunchText) {
  ConversionOptions none;
  none.lookup = BrowserLookup{std::nullopt, {}, out_.path().string()};
  EXPECT_EQ(expect_failure(velmora::pdf::print_html_to_pdf(kSmallDocument, none)).rfind(kNoBrowser, 0), 0u);

  ConversionOptions not_a_browser;
  not_a_browser.lookup = BrowserLookup{"/bin/true", {}, std::nullopt};
  EXPECT_EQ(expect_failure(velmora::pdf::print_html_to_pdf(kSmallDocument, not_a_browser)).rfind(kNoBrowser, 0), 0u);
  expect_nothing_left();
}

// A "browser" that never answers and leaves a helper of its own running: the idle time-out gives it
// up and the whole process group goes.
TEST_F(PdfTest, SilentBrowserTimesOutAndItsHelpersAreKilled) {
  const auto fake = out_.path() / "silent-browser";
  std::ofstream(fake) << "#!/bin/sh\nsleep 300 &\nexec sleep 301\n";
  fs::permissions(fake, fs::perms::owner_all);
  ConversionOptions options;
  options.idle_timeout = std::chrono::milliseconds(500);
  options.lookup = BrowserLookup{fake.string(), {}, std::nullopt};
  const auto message = expect_failure(velmora::pdf::print_html_to_pdf(kSmallDocument, options));
  EXPECT_EQ(message.rfind(kNoBrowser, 0), 0u) << message;
  EXPECT_NE(message.find("ne répond plus"), std::string::npos) << message;
  expect_nothing_left();
}

// The page waits for an image from a loopback server that accepts the connection and never
// answers, so the load never ends.
// An image at an outside address that accepts but never answers used to hold the load until the
// idle time-out; the request is now failed at once, so the conversion goes through quickly.
TEST_F(PdfTest, ImageAtASilentOutsideAddressDoesNotHoldTheLoad) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string html =
      "<!DOCTYPE html><html><body><p>Logo</p><img src=\"http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
      "/logo.png\"></body></html>";
  // A held load would end in the idle time-out's failure; the image's request is failed before it
  // leaves the browser, so no connection ever waits at the silent address.
  expect_pdf(velmora::pdf::print_html_to_pdf(html));
  pollfd waiting{listener, POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 0), 0) << "a connection reached the silent address";
  close(listener);
  expect_nothing_left();
}

TEST_F(PdfTest, TwoConversionsAtOnceBothSucceed) {
  std::variant<std::string, PdfFailure> first, second;
  std::thread a([&] { first = velmora::pdf::print_html_to_pdf(three_page_document()); });
  std::thread b([&] { second = velmora::pdf::print_html_to_pdf(kSmallDocument); });
  a.join();
  b.join();
  EXPECT_NE(pdf_info(expect_pdf(first)).find("Pages:           3"), std::string::npos);
  EXPECT_NE(pdf_text(expect_pdf(second)).find("Reçu N° 5"), std::string::npos);
  expect_nothing_left();
}

}  // namespace
