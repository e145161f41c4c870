// The company logo read from disk as a data URL. Only an image may be read: a regular file of at
// most kLogoSizeLimit bytes, named with an image extension and whose bytes begin as that kind of
// image does, inside the page's file grants or picked in a dialog during the run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/webshell/invocation.hpp"
#include "src/webshell/path_scope.hpp"

namespace velmora {

inline constexpr size_t kLogoSizeLimit = 5 * 1024 * 1024;

// The media type of a lower-cased file extension ("application/octet-stream" when unknown).
std::string_view image_mime_for_extension(std::string_view extension);

// The lower-cased text after the last "." of the path's last component; empty when it has none (a
// component without a ".", or whose only "." is its first character).
std::string image_extension_of(const std::filesystem::path& path);

// The media type of an image file's name: "image/..." for an image extension, else std::nullopt.
std::optional<std::string_view> image_mime_of(const std::filesystem::path& path);

// The content begins as an image of that media type does; an SVG is text holding an <svg> element.
bool image_content_matches(std::string_view mime, std::string_view content);

// Answers a requested path held by its folder, as the file commands hold theirs (see
// webshell::open_scoped_path), when the page may reach it; std::nullopt otherwise.
using LogoAccess = std::function<std::optional<webshell::HeldPath>(const std::string& requested)>;

// The scope of the page's file grants for the given "plugin:fs|…" commands, resolved for the
// invoking window, with the paths the user picked in a dialog. The file is then reached relative to
// the folder the check held, never by its path again. Main thread.
LogoAccess file_grant_access(const webshell::Invocation& invocation, std::initializer_list<const char*> commands);

// The logo's read scope for one invocation: the grants for reading and for testing existence
// ("plugin:fs|read_text_file", "plugin:fs|exists").
LogoAccess logo_read_access(const webshell::Invocation& invocation);

// The checks before the read, on the calling thread: the trimmed path (a control character
// refused, empty: "Chemin logo vide"), its scope and its extension. Answers the path to read, held
// by its folder, or the refusal.
std::variant<webshell::HeldPath, webshell::Answer> check_logo_path(const std::string& path, const LogoAccess& may_read);

// Reads a checked path in the folder its check held, following no link, without ever blocking on
// it (a FIFO or a device is refused, not opened for reading) and answers
// "data:<type>;base64,<content>", or "Lecture logo: " + the system's error.
webshell::Answer read_logo_file(const webshell::HeldPath& checked);

}  // namespace velmora
