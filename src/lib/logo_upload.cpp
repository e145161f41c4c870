#include "src/lib/logo_upload.hpp"

#include <glib.h>

#include "src/lib/logo_data_url.hpp"
#include "src/lib/os_error.hpp"
#include "src/webshell/held_files.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/private_folders.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameMax = 255;  // bytes of one file-name component

// A component the folder can hold as it is: valid UTF-8, not "." or "..".
bool safe_component(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kNameMax) return false;
  return g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr);
}

}  // namespace

std::variant<fs::path, webshell::Answer> logo_upload_path(const fs::path& data_folder, const std::string& file_name) {
  if (auto refusal = webshell::control_character_refusal(file_name, webshell::ReceivedText::Name)) {
    return webshell::Answer::reject(*refusal);
  }
  const auto slash = file_name.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  if (!safe_component(name)) return webshell::Answer::reject("Le nom du fichier choisi ne convient pas pour le logo.");
  if (!image_mime_of(name)) {
    return webshell::Answer::reject(
        "Le fichier choisi n'est pas une image : choisissez un fichier PNG, JPG, SVG, WebP, GIF ou BMP.");
  }
  return data_folder / "logo" / name;
}

webshell::Answer store_logo_file(webshell::HeldPath target, const std::string& content) {
  if (content.size() > kLogoSizeLimit)
    return webshell::Answer::reject("L'image choisie dépasse la taille permise (5 Mo).");
  const auto mime = image_mime_of(target.path);
  if (!mime || !image_content_matches(*mime, content)) {
    return webshell::Answer::reject(
        "Le fichier choisi n'est pas une image valide : son contenu ne correspond pas à son type.");
  }
  // The folders on the way that are missing, then the file, each made in the folder held before it.
  // Written beside the target and renamed over it: a failure leaves the former file whole.
  const auto in_books = [](const fs::path&) { return true; };
  int error = webshell::make_held_folders(target, target.below.size() - 1, true, in_books);
  if (!error) error = webshell::replace_held_file(target, content, webshell::kPrivateFileMode, true);
  if (error) return webshell::Answer::reject("Enregistrement du logo impossible : " + os_error_text(error));
  return webshell::Answer::resolve(target.path.string());
}

}  // namespace velmora
