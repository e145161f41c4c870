/*
 * Turns an SQLite result code or a system errno into the text a user reads. engine_failure takes
 * the codes from the connection and hands them to user_failure_text, while write_failure_text
 * works from an errno alone; both draw on the same sentence builders, so a full disk reads the
 * same either way. Nothing is stored: where a code leaves the culprit open between file and
 * folder, the file system is asked at the time of the call.
 */
#include "src/webshell/services/sql_failure.hpp"

#include <unistd.h>

#include <cerrno>

namespace webshell {

namespace {

namespace fs = std::filesystem;

bool writable(const fs::path& path) { return access(path.c_str(), W_OK) == 0; }

bool present(const fs::path& path) { return access(path.c_str(), F_OK) == 0; }

std::string full_disk(const fs::path& file) {
  return "Le disque est plein : l'enregistrement dans " + quoted(file) +
         " n'a pas pu se faire. Libérez de la place sur le disque, puis recommencez.";
}

std::string disk_failure(const fs::path& file) {
  return "Le disque n'a pas pu lire ou écrire " + quoted(file) + ". Vérifiez le disque, puis recommencez.";
}

std::string read_only_folder(const fs::path& file) {
  return "Le dossier " + quoted(file.parent_path()) +
         " est en lecture seule : l'application ne peut pas y créer ni y modifier " + quoted(file.filename()) +
         ". Donnez le droit d'écriture sur ce dossier, puis relancez l'application.";
}

std::string read_only_file(const fs::path& file) {
  return "Le fichier " + quoted(file) +
         " est en lecture seule : l'application ne peut pas y enregistrer. Donnez le droit d'écriture sur ce "
         "fichier, puis relancez l'application.";
}

// Which of the file and its folder refuses to be written, as far as the system tells now.
std::optional<std::string> read_only_place(const fs::path& file) {
  // access() also fails for a file that does not exist, so presence is tested first; a file yet to
  // be created would otherwise be called read-only in place of its folder.
  if (present(file) && !writable(file)) return read_only_file(file);
  if (!writable(file.parent_path())) return read_only_folder(file);
  return std::nullopt;
}

}  // namespace

std::string quoted(const fs::path& path) { return "« " + path.string() + " »"; }

// Call it before `db` is used again: a later SQLite call may replace both the code and the
// message.
std::string engine_text(sqlite3* db) {
  return "SQLite error " + std::to_string(sqlite3_extended_errcode(db)) + ": " + sqlite3_errmsg(db);
}

std::string damaged_file_text(const fs::path& file) {
  return "Le fichier " + quoted(file) +
         " est endommagé : une partie de son contenu ne peut plus être lue correctement. Remplacez-le par sa "
         "dernière sauvegarde complète.";
}

std::optional<std::string> user_failure_text(int code, int error_number, const fs::path& file) {
  if (file.empty()) return std::nullopt;
  // The low byte of an extended code is its primary code: SQLITE_READONLY_DIRECTORY, 1544, masks
  // to 8, SQLITE_READONLY.
  switch (code & 0xff) {
    case SQLITE_FULL:
      return full_disk(file);
    case SQLITE_IOERR:
      // A full disk or a spent quota can also surface as an I/O error; only the errno tells it
      // from a failing disk.
      if (error_number == ENOSPC || error_number == EDQUOT) return full_disk(file);
      return disk_failure(file);
    case SQLITE_READONLY:
      // Compared unmasked, since the primary code alone does not say that the folder is at fault.
      if (code == SQLITE_READONLY_DIRECTORY) return read_only_folder(file);
      if (auto place = read_only_place(file)) return place;
      return quoted(file) +
             " ne peut pas être modifié : il est en lecture seule, ou il a été déplacé ou remplacé pendant que "
             "l'application l'utilisait. Relancez l'application.";
    case SQLITE_CANTOPEN:
      if (error_number == EACCES || error_number == EPERM || error_number == EROFS) {
        if (auto place = read_only_place(file)) return place;
      }
      // Also reached when the errno gave no permission error. A missing folder fails the writable
      // test too, so without the presence test it would be called read-only.
      if (present(file.parent_path()) && !writable(file.parent_path())) return read_only_folder(file);
      return "Le fichier " + quoted(file) + " ne peut pas être ouvert.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "La base de données " + quoted(file) +
             " est occupée par une autre opération ou un autre programme : réessayez dans un instant.";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return damaged_file_text(file);
    default:
      return std::nullopt;
  }
}

std::string write_failure_text(int error_number, const fs::path& file) {
  if (error_number == ENOSPC || error_number == EDQUOT) return full_disk(file);
  if (error_number == EACCES || error_number == EPERM || error_number == EROFS) return read_only_folder(file);
  if (error_number == EIO) return disk_failure(file);
  return "Impossible d'écrire " + quoted(file) + " (erreur du système n° " + std::to_string(error_number) + ").";
}

std::string engine_failure(sqlite3* db, const fs::path& file) {
  const std::string engine = engine_text(db);
  // The name may come back null, from which no path can be built; `named` then stays empty and the
  // engine's text is answered alone.
  const char* opened = file.empty() ? sqlite3_db_filename(db, "main") : nullptr;
  const fs::path named = opened ? fs::path(opened) : file;
  auto sentence = user_failure_text(sqlite3_extended_errcode(db), sqlite3_system_errno(db), named);
  return sentence ? *sentence + " (" + engine + ")" : engine;
}

}  // namespace webshell
