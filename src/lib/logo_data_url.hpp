// The company logo read from disk as a data URL, its media type taken from the file name.
#pragma once

#include <string>
#include <string_view>

#include "src/webshell/invocation.hpp"

namespace velmora {

// The media type of a lower-cased file extension ("application/octet-stream" when unknown).
std::string_view image_mime_for_extension(std::string_view extension);

// "data:<type>;base64,<content>", or a French failure ("Chemin logo vide", "Lecture logo: …").
webshell::Answer read_image_as_data_url(const std::string& path);

}  // namespace velmora
