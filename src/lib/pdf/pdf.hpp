// Conversion of a document's HTML into PDF through a headless Chromium-family browser, and the
// `generate_pdf` command that saves it where the user chooses.
#pragma once

#include <string>
#include <variant>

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

struct GeneratePdfArgs {
  std::string html;
  std::string filename;
};

// Save dialog first (a cancelled dialog costs no conversion), then the conversion on the blocking
// pool, then the file write; answers null. A failed task is answered "Tache PDF: " + its description.
void generate_pdf(webshell::App& app, GeneratePdfArgs args, webshell::Responder responder);

}  // namespace velmora::pdf
