#include "src/lib/logo_data_url.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "src/lib/os_error.hpp"

namespace velmora {

namespace {

// The Unicode White_Space characters.
bool is_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_white_space(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

// Reads the whole file; the system's error number on failure.
int read_whole_file(const std::string& path, std::string& content) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      close(fd);
      return saved;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return 0;
}

// The lower-cased text after the last "." of the last path component. A component without a ".",
// or whose only "." is its first character, has none, which counts as "png".
std::string extension_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (name == ".." || dot == std::string::npos || dot == 0) return "png";
  std::string extension = name.substr(dot + 1);
  for (auto& c : extension) c = static_cast<char>(g_ascii_tolower(c));
  return extension;
}

}  // namespace

std::string_view image_mime_for_extension(std::string_view extension) {
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  if (extension == "webp") return "image/webp";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "bmp") return "image/bmp";
  return "application/octet-stream";
}

webshell::Answer read_image_as_data_url(const std::string& path) {
  const std::string trimmed = trim_white_space(path);
  if (trimmed.empty()) return webshell::Answer::reject("Chemin logo vide");
  std::string content;
  // The file is read before its name is looked at, so a missing file fails whatever its name.
  if (const int error = read_whole_file(trimmed, content))
    return webshell::Answer::reject("Lecture logo: " + os_error_text(error));
  const auto mime = image_mime_for_extension(extension_of(trimmed));
  return webshell::Answer::resolve("data:" + std::string(mime) + ";base64," + webshell::base64_encode(content));
}

}  // namespace velmora
