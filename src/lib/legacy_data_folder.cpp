#include "src/lib/legacy_data_folder.hpp"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "src/lib/os_error.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/private_folders.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "[migration] ";

void line(std::ostream& stream, const std::string& text) { stream << kPrefix << text << std::endl; }

// Removes a file, a folder with its content, or a link (never what a link points to).
std::error_code remove_entry(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  return error;
}

// Moves an entry that the data folder does not hold; false when it failed and stays where it was.
bool move_absent_entry(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::rename(source, target, error);
  if (!error) return true;
  // A rename fails across file systems; copy, then remove the source only once the copy is whole.
  // A copy that stopped half-way is taken back: left in place, it would make the next start take
  // the entry for moved and drop the only complete copy.
  if (fs::is_directory(source, error)) {
    if (copy_dir_recursive(source, target)) {
      remove_entry(target);
      return false;
    }
  } else {
    fs::copy_file(source, target, fs::copy_options::none, error);
    if (error) {
      if (error != std::errc::file_exists) remove_entry(target);
      return false;
    }
  }
  return !remove_entry(source);
}

enum class Move { Done, Failed, KeptBoth };

// Moves one entry; on failure, or when the data folder already holds an entry of that name, the
// entry stays in the former folder. A former entry is never dropped for one of the same name: after a
// start whose move failed, the page creates an empty database in the data folder, and the former one
// is then the only real copy.
Move move_entry(const fs::path& source, const fs::path& target) {
  std::error_code error;
  // Following links: a dangling link in the data folder is replaced.
  const bool target_exists = fs::exists(target, error);
  if (error) return Move::Failed;
  if (target_exists) return Move::KeptBoth;
  return move_absent_entry(source, target) ? Move::Done : Move::Failed;
}

}  // namespace

std::string quoted_path(const fs::path& path) {
  const std::string& text = path.native();
  std::string quoted = "\"";
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(*p));
      quoted += escaped;
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case 0:
        quoted += "\\0";
        break;
      default:
        if (g_unichar_iscntrl(c)) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          quoted += escaped;
        } else {
          quoted.append(p, next);
        }
    }
    p = next;
  }
  return quoted + "\"";
}

std::variant<fs::path, std::string> resolve_app_data_dir(const std::string& identifier) {
  // Read at every call (not GLib's cached value) and with GLib's rule, so it names the folder that
  // the database service opens.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home) {
    return fs::path(data_home) / identifier;
  }
  const char* home = g_get_home_dir();
  if (!home || !*home) return std::string("unknown path");
  return fs::path(home) / ".local" / "share" / identifier;
}

std::error_code copy_dir_recursive(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) return error;
  fs::directory_iterator it(source, error);
  if (error) return error;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return error;
    const fs::path target = destination / it->path().filename();
    // Here a link to a folder is not a folder: it is copied as a file, that is, what it points to.
    const auto status = it->symlink_status(error);
    if (error) return error;
    if (fs::is_directory(status)) {
      if (auto failed = copy_dir_recursive(it->path(), target)) return failed;
      continue;
    }
    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
    if (error) return error;
  }
  return error;
}

void migrate_legacy_data_folder(const std::variant<fs::path, std::string>& resolved, std::ostream& out,
                                std::ostream& err) {
  if (const auto* failure = std::get_if<std::string>(&resolved)) {
    line(err, "Impossible de résoudre app_data_dir: " + *failure);
    return;
  }
  const fs::path& data_dir = std::get<fs::path>(resolved);
  const fs::path parent = data_dir.parent_path();
  if (parent.empty() || parent == data_dir) return;
  const fs::path former = parent / kLegacyDataFolderName;

  std::error_code error;
  // Once the move has been done this is every start's case: nothing to say.
  if (!fs::is_directory(former, error)) return;
  line(out, "Ancien dossier trouvé: " + quoted_path(former));

  error = webshell::make_private_folder(data_dir);
  if (error) {
    line(err, "Impossible de créer " + quoted_path(data_dir) + ": " + os_error_text(error));
    return;
  }
  fs::directory_iterator it(former, error);
  if (error) {
    line(err, "Impossible de lire l'ancien dossier " + quoted_path(former) + ": " + os_error_text(error));
    return;
  }

  // The former folder is removed only when every entry reached the data folder: a failed or kept
  // entry exists nowhere else, so the folder stays for the next start, which tries again.
  bool all_moved = true;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    const fs::path source = it->path();
    const fs::path target = data_dir / source.filename();
    switch (move_entry(source, target)) {
      case Move::Done:
        break;
      case Move::Failed:
        all_moved = false;
        line(err, "Échec du déplacement de " + quoted_path(source) + " vers " + quoted_path(target));
        break;
      case Move::KeptBoth:
        all_moved = false;
        line(err, "Conservé dans l'ancien dossier: " + quoted_path(source) + ", car " + quoted_path(target) +
                      " existe déjà");
        break;
    }
  }
  // A listing that broke off left entries unseen; they must not be removed with the folder.
  if (error) all_moved = false;
  if (!all_moved) return;

  fs::remove_all(former, error);
  if (error) {
    line(err, "Impossible de supprimer " + quoted_path(former) + ": " + os_error_text(error));
  } else {
    line(out, "Ancien dossier supprimé avec succès: " + quoted_path(former));
  }
}

void migrate_legacy_data_folder(webshell::App& app) {
  migrate_legacy_data_folder(resolve_app_data_dir(app.context().config.identifier), std::cout, std::cerr);
}

}  // namespace velmora
