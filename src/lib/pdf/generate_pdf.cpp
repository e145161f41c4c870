/*
 * Serves two requests around the same HTML conversion: generate_pdf saves the result to a file
 * chosen in a dialog, and render_pdf hands the bytes back to the page. Both convert inside
 * answer_from_blocking, which receives the responder along with the work. In generate_pdf the
 * order is name check, dialog, database check, conversion, then writing, and a refusal at one step
 * ends the request there.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "src/lib/os_error.hpp"
#include "src/lib/pdf/pdf.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/dialogs.hpp"

namespace velmora::pdf {

namespace {

// Creates the file or replaces its whole content.
std::optional<std::string> write_pdf(const std::filesystem::path& path, const std::string& bytes) {
  // The mode counts only when the file is created, and the process umask narrows it; an existing
  // file keeps its permissions.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error_text(errno);
  size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from `written` until all are
    // stored.
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int saved = errno;
      close(fd);
      return os_error_text(saved);
    }
    written += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its error counts as a failure too.
  if (close(fd) != 0) return os_error_text(errno);
  return std::nullopt;
}

}  // namespace

void generate_pdf(webshell::App& app, uint64_t page, GeneratePdfArgs args, webshell::Responder responder) {
  if (auto refusal = webshell::control_character_refusal(args.filename, webshell::ReceivedText::Name)) {
    responder.reject(*refusal);
    return;
  }
  webshell::dialogs::FileDialogOptions options;
  options.title = "Enregistrer le PDF";
  options.filters = {{"PDF", {"pdf"}}};
  options.default_path = args.filename;
  // The dialog comes first: a cancelled dialog costs no conversion.
  auto pending = std::make_shared<webshell::Responder>(std::move(responder));
  // The callback moves the HTML and the responder out of its captures, so it can serve only one
  // result. `responder` was emptied above; from here on, answers go through `pending`.
  webshell::dialogs::save_file(
      app, page, std::move(options),
      [html = std::move(args.html), pending,
       open_files = app.open_database_files()](std::optional<std::filesystem::path> chosen) mutable {
        if (!chosen) {
          pending->reject("Enregistrement annulé");
          return;
        }
        // Writing over a file of an open database would destroy it and drop SQLite's locks on it.
        if (open_files->holding(*chosen)) {
          pending->reject("Ecriture PDF: " + webshell::open_database_reason("le fichier choisi"));
          return;
        }
        // The work owns the HTML and the path, so it depends on nothing from the dialog callback,
        // which may have returned by then.
        webshell::answer_from_blocking(
            "Tache PDF: ",
            [html = std::move(html), path = std::move(*chosen)]() -> webshell::Answer {
              auto converted = print_html_to_pdf(html);
              if (auto* failure = std::get_if<PdfFailure>(&converted))
                return webshell::Answer::reject(failure->message);
              // Written only now that the whole PDF exists, so a failed conversion leaves the file as it was.
              if (auto error = write_pdf(path, std::get<std::string>(converted))) {
                return webshell::Answer::reject("Ecriture PDF: " + *error);
              }
              return webshell::Answer::resolve(nullptr);
            },
            std::move(*pending));
      });
}

void render_pdf(std::string html, webshell::Responder responder) {
  webshell::answer_from_blocking(
      "Tache PDF: ",
      [html = std::move(html)]() -> webshell::Answer {
        auto converted = print_html_to_pdf(html);
        if (auto* failure = std::get_if<PdfFailure>(&converted)) return webshell::Answer::reject(failure->message);
        // The PDF is binary data held in a string, so it is converted to JSON before it goes to
        // the page.
        return webshell::Answer::resolve(webshell::bytes_to_json(std::get<std::string>(converted)));
      },
      std::move(responder));
}

}  // namespace velmora::pdf
