/*
 * Turns a requested image path into a data URL in two stages. check_logo_path trims the path, asks
 * a LogoAccess callback whether the page may reach it and checks the extension; read_logo_file
 * then opens the file, bounds its size, compares its content with the extension and encodes it. A
 * HeldPath travels between the stages, so the read starts from the folder held during the check
 * instead of resolving the whole path again. The callback comes from file_grant_access and refers
 * to the App, so it must not outlive it.
 */
#include "src/lib/logo_data_url.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "src/lib/os_error.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/unique_fd.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The Unicode White_Space characters.
bool is_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_white_space(const std::string& text) {
  // The GLib stepping functions below need valid UTF-8, so other text comes back untouched, white
  // space included.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  // Goes back by whole characters, since a space such as U+00A0 takes two bytes (C2 A0) and can't
  // be recognised from the last one. A text of white space alone already has begin == end here and
  // gives an empty string.
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

webshell::Answer refusal(int error) { return webshell::Answer::reject("Lecture logo: " + os_error_text(error)); }

}  // namespace

// The comparison is exact: "PNG" would get the generic type, so image_extension_of lowers the case
// first. The fallback must not begin with "image/", because image_mime_of tells images apart by
// that prefix.
std::string_view image_mime_for_extension(std::string_view extension) {
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  if (extension == "webp") return "image/webp";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "bmp") return "image/bmp";
  return "application/octet-stream";
}

std::string image_extension_of(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.find_last_of('.');
  // A leading dot marks a hidden file, not an extension: ".png" gives nothing, while "a.b.PNG"
  // gives "png".
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = name.substr(dot + 1);
  for (auto& c : extension) c = static_cast<char>(g_ascii_tolower(c));
  return extension;
}

std::optional<std::string_view> image_mime_of(const fs::path& path) {
  const auto mime = image_mime_for_extension(image_extension_of(path));
  if (!mime.starts_with("image/")) return std::nullopt;
  return mime;
}

bool image_content_matches(std::string_view mime, std::string_view content) {
  if (mime == "image/png") return content.starts_with("\x89PNG\r\n\x1a\n");
  if (mime == "image/jpeg") return content.starts_with("\xFF\xD8\xFF");
  if (mime == "image/gif") return content.starts_with("GIF87a") || content.starts_with("GIF89a");
  // The length is tested first because substr(8, 4) throws on content shorter than 8 bytes. Bytes
  // 4 to 7 lie between the two tags and are not compared.
  if (mime == "image/webp")
    return content.size() >= 12 && content.starts_with("RIFF") && content.substr(8, 4) == "WEBP";
  if (mime == "image/bmp") return content.starts_with("BM");
  if (mime == "image/svg+xml") return content.find("<svg") != std::string_view::npos;
  return false;
}

LogoAccess logo_read_access(const webshell::Invocation& invocation) {
  return file_grant_access(invocation, {"plugin:fs|read_text_file", "plugin:fs|exists"});
}

LogoAccess file_grant_access(const webshell::Invocation& invocation, std::initializer_list<const char*> commands) {
  // Without an app or its permissions there is nothing to grant, so the returned callback refuses
  // every path.
  if (!invocation.app || !invocation.app->context().permissions) {
    return [](const std::string&) { return std::optional<webshell::HeldPath>(); };
  }
  webshell::App& app = *invocation.app;
  // The grants decide, exactly as they would for the page's own file commands.
  webshell::ScopeLists scopes, global;
  // Each command is authorised through a probe that carries the caller's window, webview and
  // origin, and authorize leaves the matching scopes in it. A command for which authorize returns
  // something is skipped and adds nothing; the others pool their allow and deny entries.
  for (const char* key : commands) {
    webshell::Invocation probe;
    probe.command = key;
    probe.window_label = invocation.window_label;
    probe.webview_label = invocation.webview_label;
    probe.origin = invocation.origin;
    if (app.context().permissions->authorize(probe)) continue;
    scopes.allow.insert(scopes.allow.end(), probe.command_scopes.allow.begin(), probe.command_scopes.allow.end());
    scopes.deny.insert(scopes.deny.end(), probe.command_scopes.deny.begin(), probe.command_scopes.deny.end());
    global = probe.global_scopes;
  }
  // The scopes and path variables are copied once, when the callback is made, whereas the path
  // allowance and the open database files are asked for at each call. `app` is held by reference.
  return [&app, scopes, global, variables = webshell::resolve_path_variables(app.context().config.identifier)](
             const std::string& requested) -> std::optional<webshell::HeldPath> {
    auto checked = webshell::open_scoped_path(requested, scopes, global, variables, app.path_allowance());
    auto* held = std::get_if<webshell::HeldPath>(&checked);
    // A file of an open database (a second name of it, say "logo.png") is never opened here:
    // closing it would drop SQLite's locks on it.
    if (!held || app.open_database_files()->holding(held->path)) return std::nullopt;
    return std::move(*held);
  };
}

std::variant<webshell::HeldPath, webshell::Answer> check_logo_path(const std::string& path,
                                                                   const LogoAccess& may_read) {
  // The path read is the trimmed one: the white space at its ends is no part of it.
  const std::string trimmed = trim_white_space(path);
  // Runs after the trimming, so a newline at the end of a valid path is simply dropped, while one
  // in the middle still reaches this check.
  if (auto refusal = webshell::control_character_refusal(trimmed, webshell::ReceivedText::Path)) {
    return webshell::Answer::reject(*refusal);
  }
  if (trimmed.empty()) return webshell::Answer::reject("Chemin logo vide");
  auto held = may_read(trimmed);
  // A path outside the grants and a file of an open database both arrive here as nullopt, and so
  // give the same EACCES text.
  if (!held) return refusal(EACCES);
  // The name must say "image": a file without extension or of another kind is never read.
  if (!image_mime_of(held->path)) return refusal(EINVAL);
  return std::move(*held);
}

webshell::Answer read_logo_file(const webshell::HeldPath& checked) {
  if (!checked.in_its_folder()) return refusal(ENOENT);
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below, never read.
  const webshell::UniqueFd fd(
      openat(checked.folder.get(), checked.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return refusal(errno);
  struct stat info {};
  // The checks use the open descriptor, so they describe the very file that is read below, even if
  // its name is given to another file meanwhile.
  if (fstat(fd.get(), &info) != 0) return refusal(errno);
  if (S_ISDIR(info.st_mode)) return refusal(EISDIR);
  if (!S_ISREG(info.st_mode)) return refusal(EINVAL);
  if (static_cast<uint64_t>(info.st_size) > kLogoSizeLimit) return refusal(EFBIG);

  // The file may grow while it is read: never take more than the limit.
  std::string content;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return refusal(errno);
    }
    if (n == 0) break;
    content.append(buffer.data(), static_cast<size_t>(n));
    // Tested after each chunk, so `content` exceeds the limit by at most one buffer. 80 full reads
    // of 65536 bytes make exactly 5242880, which is accepted; one more byte gives EFBIG.
    if (content.size() > kLogoSizeLimit) return refusal(EFBIG);
  }
  const auto mime = image_mime_for_extension(image_extension_of(checked.path));
  // An empty file ends here too, with EINVAL, since no image type matches empty content.
  if (!image_content_matches(mime, content)) return refusal(EINVAL);
  return webshell::Answer::resolve("data:" + std::string(mime) + ";base64," + webshell::base64_encode(content));
}

}  // namespace velmora
