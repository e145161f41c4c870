// The company logo chosen in browser mode: the page sends the picked image's name and bytes, and
// the host keeps the image in the data folder's "logo" folder, under the last component of that
// name, so that the settings, the preview and printing read it from there as in the window. The
// page never names the folder; the image is checked as the logo reader checks one.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "src/webshell/invocation.hpp"
#include "src/webshell/path_scope.hpp"

namespace velmora {

// The path where the logo named `file_name` is kept: `data_folder`/logo/ and the name's last
// component ("/" and "\" both end a folder). Refused, with a French text, when the name holds a
// control character, or when that component is empty, unsafe in a file name or not named as an image.
std::variant<std::filesystem::path, webshell::Answer> logo_upload_path(const std::filesystem::path& data_folder,
                                                                       const std::string& file_name);

// Checks the content against the target's image type and the size limit, then writes it at `target`,
// held by its folder as its check found it (the folders on the way made when missing, without
// following a link; a file of that name replaced in one step). Answers the path, or the refusal.
// Blocks on the disk: call it on the blocking pool.
webshell::Answer store_logo_file(webshell::HeldPath target, const std::string& content);

}  // namespace velmora
