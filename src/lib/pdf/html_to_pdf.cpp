#include <glib.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "src/lib/os_error.hpp"
#include "src/lib/pdf/headless_browser.hpp"
#include "src/lib/pdf/pdf.hpp"
#include "src/lib/pdf/private_folders.hpp"

namespace velmora::pdf {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr auto kSettlePause = std::chrono::milliseconds(500);

// A4 portrait with 3 mm margins; the document's own @page rule wins where it sets the size.
json print_parameters() {
  return json{
      {"landscape", false},    {"printBackground", true}, {"preferCSSPageSize", true},
      {"paperWidth", 8.27},    {"paperHeight", 11.69},    {"marginTop", 0.118},
      {"marginBottom", 0.118}, {"marginLeft", 0.118},     {"marginRight", 0.118},
  };
}

const std::string kNoBrowser =
    "Navigateur headless indisponible (installez Chrome ou Edge, ou definissez CHROME_PATH): ";

// The private folder of one conversion, removed with its content when the call ends; a failed
// removal changes nothing of the result.
class ConversionFolder {
 public:
  std::optional<std::string> create() {
    auto made = make_private_folder("document");
    if (auto* error = std::get_if<std::string>(&made)) return *error;
    path_ = std::get<fs::path>(std::move(made));
    return std::nullopt;
  }
  ~ConversionFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

PdfFailure failure(const std::string& prefix, const std::string& detail) { return PdfFailure{prefix + detail}; }

// The print HTML carries user data (names, addresses, notes): one value left unescaped must not let
// the document reach a local file or an outside address. Every request of the tab is paused; the
// document itself and "data:" addresses go on, every other request fails. Scripts do not run, so
// nothing can call out by a way the request interception does not see.
std::optional<std::string> confine_document(HeadlessBrowser& browser, const std::string& session,
                                            const std::string& document_url) {
  browser.set_event_hook([&browser, session, document_url](const json& event) {
    if (event.value("method", std::string()) != "Fetch.requestPaused" || event.value("sessionId", "") != session) {
      return false;
    }
    const json& params = event.value("params", json::object());
    const std::string request_id = params.value("requestId", "");
    const std::string url = params.contains("request") ? params["request"].value("url", "") : "";
    if (url == document_url || url.starts_with("data:")) {
      browser.send("Fetch.continueRequest", {{"requestId", request_id}}, session);
    } else {
      browser.send("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "BlockedByClient"}}, session);
    }
    return true;
  });
  if (auto scripts = browser.call("Emulation.setScriptExecutionDisabled", {{"value", true}}, session); scripts.error) {
    return scripts.error;
  }
  auto fetch = browser.call("Fetch.enable", {{"patterns", json::array({json{{"urlPattern", "*"}}})}}, session);
  return fetch.error;
}

}  // namespace

std::variant<std::string, PdfFailure> print_html_to_pdf(const std::string& html) {
  return print_html_to_pdf(html, ConversionOptions{});
}

std::variant<std::string, PdfFailure> print_html_to_pdf(const std::string& html, const ConversionOptions& options) {
  // Declared first, so the browser (declared after it) is closed before the folder is removed.
  ConversionFolder folder;
  if (auto error = folder.create()) return failure("Temp: ", *error);

  const fs::path document = folder.path() / "document.html";
  if (auto error = write_file(document, html)) return failure("Ecriture HTML: ", *error);

  std::error_code error;
  const fs::path canonical = fs::canonical(document, error);
  if (error) return failure("Canonicalize: ", os_error_text(error));

  std::unique_ptr<gchar, decltype(&g_free)> url(g_filename_to_uri(canonical.c_str(), nullptr, nullptr), g_free);
  if (!url) return PdfFailure{"URL fichier invalide"};

  const auto executable = choose_browser(options.lookup);
  HeadlessBrowser browser(options.idle_timeout);
  if (!executable) return failure(kNoBrowser, "aucun navigateur Chromium, Chrome ou Edge n'a été trouvé");
  if (auto launch_error = browser.launch(*executable)) return failure(kNoBrowser, *launch_error);

  auto target = browser.call("Target.createTarget", {{"url", "about:blank"}});
  if (target.error) return failure("Onglet: ", *target.error);
  auto attached =
      browser.call("Target.attachToTarget", {{"targetId", target.value.value("targetId", "")}, {"flatten", true}});
  if (attached.error) return failure("Onglet: ", *attached.error);
  const std::string session = attached.value.value("sessionId", "");
  if (auto enabled = browser.call("Page.enable", json::object(), session); enabled.error) {
    return failure("Onglet: ", *enabled.error);
  }
  if (auto error = confine_document(browser, session, url.get())) return failure("Onglet: ", *error);

  auto navigated = browser.call("Page.navigate", {{"url", url.get()}}, session);
  if (navigated.error) return failure("Navigation: ", *navigated.error);
  if (auto text = navigated.value.find("errorText"); text != navigated.value.end() && text->is_string()) {
    return failure("Navigation: ", text->get<std::string>());
  }

  if (auto loaded = browser.wait_for_event("Page.loadEventFired", session)) return failure("Chargement: ", *loaded);

  std::this_thread::sleep_for(kSettlePause);

  auto printed = browser.call("Page.printToPDF", print_parameters(), session);
  if (printed.error) return failure("PrintToPDF: ", *printed.error);
  const auto data = printed.value.find("data");
  if (data == printed.value.end() || !data->is_string()) {
    return failure("PrintToPDF: ", "réponse sans données");
  }
  auto bytes = webshell::base64_decode(data->get<std::string>());
  if (!bytes) return failure("PrintToPDF: ", "données base64 invalides");
  return std::move(*bytes);
}

}  // namespace velmora::pdf
