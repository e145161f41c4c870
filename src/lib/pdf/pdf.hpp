// Conversion of a document's HTML into PDF through a headless Chromium-family browser, and the
// `generate_pdf` command that saves it where the user chooses (or `render_pdf`, which answers it).
#pragma once

#include <chrono>
#include <string>
#include <variant>

#include "src/lib/pdf/browser_lookup.hpp"
#include "src/webshell/invocation.hpp"

namespace webshell {
class App;
}

namespace velmora::pdf {

struct PdfFailure {
  std::string message;  // French, reaches the page unchanged
};

// Blocks for the whole conversion; call it on the blocking pool only. Returns the PDF bytes.
std::variant<std::string, PdfFailure> print_html_to_pdf(const std::string& html);

struct ConversionOptions {
  // The browser is given up when it has sent nothing for this long.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(120);
  BrowserLookup lookup = BrowserLookup::from_environment();
};

// The same conversion with its browser lookup and idle time-out given (tests shorten the time-out).
std::variant<std::string, PdfFailure> print_html_to_pdf(const std::string& html, const ConversionOptions& options);

struct GeneratePdfArgs {
  std::string html;
  std::string filename;
};

// A file name holding a control character refused first, then the save dialog (a cancelled dialog
// costs no conversion), then the conversion on the blocking pool, then the file write; answers null. A failed task is
// answered "Tache PDF: " + its description. The save dialog is that of the page load `page`.
void generate_pdf(webshell::App& app, uint64_t page, GeneratePdfArgs args, webshell::Responder responder);

// The conversion alone, on the blocking pool; answers the PDF's bytes (browser mode downloads them).
void render_pdf(std::string html, webshell::Responder responder);

}  // namespace velmora::pdf
