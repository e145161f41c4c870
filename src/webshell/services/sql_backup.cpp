#include "src/webshell/services/sql_backup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "src/webshell/held_folder.hpp"
#include "src/webshell/private_folders.hpp"
#include "src/webshell/services/sql_connection.hpp"
#include "src/webshell/services/sql_failure.hpp"
#include "src/webshell/unique_fd.hpp"

namespace webshell {

namespace {

namespace fs = std::filesystem;

constexpr const char* kIncompleteSuffix = ".incomplete";
// The file that marks a hidden folder as one a backup made, from its making until its rename.
constexpr const char* kMarker = ".velmora-backup-incomplete";

// A failure of one backup, answered as its text.
struct Failure {
  std::string text;
};

// Opens the existing folder `folder` (absolute) one component at a time from the root, following
// no link on the way; throws the failure.
UniqueFd open_folder_no_links(const fs::path& folder) {
  UniqueFd current = open_folder_without_links(folder);
  if (current.valid()) return current;
  if (errno == ENOENT) throw Failure{"le dossier " + quoted(folder) + " n'existe pas."};
  if (errno == ENOTDIR || errno == ELOOP) {
    throw Failure{"le chemin " + quoted(folder) +
                  " ne mène pas à un dossier : un fichier ou un lien a pris la place d'un dossier."};
  }
  throw Failure{write_failure_text(errno, folder / "")};
}

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> identity_of(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

// What `name` in `parent` is itself (a link is not followed).
std::optional<Identity> identity_at(int parent, const std::string& name) {
  struct stat info {};
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

// The names in the folder open as `folder`, "." and ".." aside.
std::vector<std::string> entry_names(int folder) {
  std::vector<std::string> names;
  UniqueFd listed(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listed.valid() ? fdopendir(listed.get()) : nullptr;
  if (!entries) return names;
  (void)listed.release();
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(entries);
  return names;
}

// Removes what the folder open as `folder` holds, but folders: a link goes as a link, its target
// untouched. The marker goes last, so that a tidy cut short leaves the folder marked.
void empty_folder(int folder) {
  for (const auto& name : entry_names(folder)) {
    if (name != kMarker) unlinkat(folder, name.c_str(), 0);
  }
  unlinkat(folder, kMarker, 0);
}

// Removes the hidden folder `name` of `parent` that is open as `folder`: emptied through that
// descriptor, then its name removed only while the name still stands for that folder.
void remove_made_folder(int parent, const std::string& name, int folder) {
  empty_folder(folder);
  const auto made = identity_of(folder);
  if (made && identity_at(parent, name) == made) unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The hidden folders that killed backups left in `parent`: only those that hold the marker, so
// never a folder of the user's that bears such a name, and never through a link.
void remove_incomplete_backups(int parent) {
  for (const auto& name : entry_names(parent)) {
    if (name[0] != '.' || !name.ends_with(kIncompleteSuffix)) continue;
    UniqueFd folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat marker {};
    if (!folder.valid() || fstatat(folder.get(), kMarker, &marker, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(marker.st_mode)) {
      continue;
    }
    remove_made_folder(parent, name, folder.get());
  }
}

// Test seam: when VELMORA_BACKUP_PAUSE names a FIFO, a backup waits, once its first file is written
// into the temporary folder, until a writer has opened the FIFO and closed it again, so that a test
// can kill the program in the middle of a backup. Never active unless the variable is set.
void pause_for_tests() {
  const char* fifo = std::getenv("VELMORA_BACKUP_PAUSE");
  if (!fifo || !*fifo) return;
  UniqueFd reader(open(fifo, O_RDONLY | O_CLOEXEC));
  char buffer[64];
  while (reader.valid() && read(reader.get(), buffer, sizeof buffer) > 0) {
  }
}

// The backup's texts are French alone: the engine's own English text of a failure on `db` goes to
// the log, for support, and the user is told the sentence for it.
std::string engine_failure_in_french(sqlite3* db, const fs::path& file) {
  const int code = sqlite3_extended_errcode(db);
  std::cerr << "[backup] " << file.string() << ": " << engine_text(db) << std::endl;
  return user_failure_text(code, sqlite3_system_errno(db), file)
      .value_or("La copie de " + quoted(file) + " n'a pas pu se faire (erreur SQLite n° " + std::to_string(code) +
                ").");
}

struct SerializedFree {
  void operator()(unsigned char* data) const { sqlite3_free(data); }
};

// The copy in memory of the state of `taken`, which must pass the integrity check; throws the
// failure. The check and the copy read within the read transaction that holds that state. (The copy
// itself is not read: its header keeps the source's WAL mark, which an in-memory database cannot
// open.)
SqliteHandle copy_in_memory(SourceState& taken) {
  const fs::path& source = taken.file;
  if (!taken.failure.empty()) throw Failure{taken.failure};
  sqlite3* from = taken.connection.get();
  SqliteHandle to;
  // A private in-memory database of SQLite's "memdb" kind, whose image can be read in one piece.
  if (auto error = open_sqlite("file:velmora-backup?vfs=memdb",
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, to)) {
    std::cerr << "[backup] the copy in memory cannot be opened: " << *error << std::endl;
    throw Failure{"Impossible de sauvegarder " + quoted(source) + " : mémoire insuffisante."};
  }
  if (sqlite3_get_autocommit(from) != 0 && sqlite3_exec(from, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw Failure{engine_failure_in_french(from, source)};
  }
  const FileVerdict verdict = check_file(from, "PRAGMA integrity_check");
  if (verdict.state == FileVerdict::State::Damaged) {
    std::cerr << "[backup] " << source.string() << " fails the integrity check: " << verdict.detail << std::endl;
    throw Failure{damaged_file_text(source) + " Il ne passe pas la vérification d'intégrité."};
  }
  if (verdict.state == FileVerdict::State::Unchecked) throw Failure{engine_failure_in_french(from, source)};
  // Every page in one step, within the same read transaction.
  sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from, "main");
  if (backup == nullptr) throw Failure{engine_failure_in_french(to.get(), source)};
  const int step = sqlite3_backup_step(backup, -1);
  // finish() puts the failure of the copy on the target's connection.
  if (sqlite3_backup_finish(backup) != SQLITE_OK || step != SQLITE_DONE) {
    throw Failure{engine_failure_in_french(to.get(), source)};
  }
  sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr);
  return to;
}

void write_all(int fd, const unsigned char* data, size_t size, const fs::path& shown) {
  for (size_t written = 0; written < size;) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure{write_failure_text(errno, shown)};
    written += static_cast<size_t>(n);
  }
}

// Writes the checked copy of `taken` under its file's name in the folder `folder` (shown to the user
// as `shown`).
void write_copy(SourceState& taken, int folder, const fs::path& shown) {
  const fs::path& source = taken.file;
  SqliteHandle copy = copy_in_memory(taken);
  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(copy.get(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
  std::unique_ptr<unsigned char, SerializedFree> owned;
  if (image == nullptr) {
    owned.reset(sqlite3_serialize(copy.get(), "main", &size, 0));
    image = owned.get();
  }
  if (image == nullptr) throw Failure{"Impossible de sauvegarder " + quoted(source) + " : mémoire insuffisante."};
  const std::string name = source.filename().string();
  UniqueFd file(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (!file.valid() || fchmod(file.get(), kPrivateFileMode) != 0) throw Failure{write_failure_text(errno, shown)};
  write_all(file.get(), image, static_cast<size_t>(size), shown);
  if (fsync(file.get()) != 0) throw Failure{write_failure_text(errno, shown)};
  if (const int error = file.close()) throw Failure{write_failure_text(error, shown)};
}

void flush_folder(int folder) {
  UniqueFd listed(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listed.valid()) fsync(listed.get());
}

}  // namespace

std::string incomplete_backup_name(const fs::path& folder) {
  return "." + folder.filename().string() + kIncompleteSuffix;
}

std::vector<SourceState> take_source_states(const std::vector<fs::path>& sources) {
  std::vector<SourceState> states;
  for (const auto& source : sources) {
    struct stat info {};
    if (stat(source.c_str(), &info) != 0) continue;
    SourceState& taken = states.emplace_back(SourceState{source, nullptr, {}});
    if (auto error = open_sqlite(source, SQLITE_OPEN_READONLY, taken.connection)) {
      std::cerr << "[backup] " << source.string() << ": " << *error << std::endl;
      taken.failure = "Le fichier " + quoted(source) + " ne peut pas être ouvert pour être sauvegardé.";
      continue;
    }
    // A read begins the transaction that holds the state. One that fails leaves the transaction to
    // the copy, whose check then says what the file has.
    sqlite3* db = taken.connection.get();
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  return states;
}

std::optional<std::string> back_up_into_new_folder(const std::vector<fs::path>& sources, const fs::path& folder) {
  return back_up_into_new_folder(take_source_states(sources), folder);
}

std::optional<std::string> back_up_into_new_folder(std::vector<SourceState> present, const fs::path& folder) {
  const fs::path parent = folder.parent_path();
  const std::string name = folder.filename().string();
  const std::string incomplete = incomplete_backup_name(folder);
  const std::string refused = "Impossible de faire la sauvegarde dans " + quoted(folder) + " : ";
  const std::string swapped = "le dossier temporaire " + quoted(parent / incomplete) +
                              " a été déplacé ou remplacé pendant la sauvegarde : elle n'a pas été enregistrée.";

  if (present.empty()) return refused + "aucun des fichiers à sauvegarder n'existe.";

  // Every step below acts relative to the held descriptors of the backup folder and of the folder
  // made, and the names are checked against the made folder's identity: a name swapped meanwhile is
  // a failure, never followed.
  UniqueFd root;
  try {
    root = open_folder_no_links(parent);
  } catch (const Failure& failure) {
    return refused + failure.text;
  }
  // The folder held is the user's own: the backup root may be a link, resolved when the target was
  // checked, and this is the folder it led to.
  struct stat held {};
  if (fstat(root.get(), &held) != 0 || held.st_uid != geteuid()) {
    return refused + "le dossier " + quoted(parent) + " ne vous appartient pas : l'application n'y écrit pas.";
  }
  remove_incomplete_backups(root.get());
  struct stat existing {};
  if (fstatat(root.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return refused + "elle existe déjà.";
  if (mkdirat(root.get(), incomplete.c_str(), kPrivateFolderMode) != 0) {
    return refused + write_failure_text(errno, folder);
  }
  UniqueFd made(openat(root.get(), incomplete.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // mkdirat's mode passes through the umask.
  if (!made.valid() || fchmod(made.get(), kPrivateFolderMode) != 0) {
    const int error = errno;
    unlinkat(root.get(), incomplete.c_str(), AT_REMOVEDIR);  // only while empty
    return refused + write_failure_text(error, folder);
  }
  const auto made_identity = identity_of(made.get());
  // A folder just made is empty: one that holds anything was put in its place meanwhile.
  if (!made_identity || !entry_names(made.get()).empty()) return refused + swapped;
  try {
    UniqueFd marker(
        openat(made.get(), kMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
    if (!marker.valid()) throw Failure{write_failure_text(errno, folder / kMarker)};
    marker.close();
    for (size_t i = 0; i < present.size(); ++i) {
      write_copy(present[i], made.get(), folder / present[i].file.filename());
      if (i == 0) pause_for_tests();
    }
    flush_folder(made.get());
    if (identity_at(root.get(), incomplete) != made_identity) throw Failure{swapped};
    if (renameat2(root.get(), incomplete.c_str(), root.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
      throw Failure{errno == EEXIST ? std::string("elle existe déjà.") : write_failure_text(errno, folder)};
    }
    // Swapped between the check and the rename: what took the dated name is put back.
    if (identity_at(root.get(), name) != made_identity) {
      renameat2(root.get(), name.c_str(), root.get(), incomplete.c_str(), RENAME_NOREPLACE);
      throw Failure{swapped};
    }
  } catch (const Failure& failure) {
    remove_made_folder(root.get(), incomplete, made.get());
    return refused + failure.text;
  }
  unlinkat(made.get(), kMarker, 0);
  flush_folder(made.get());
  flush_folder(root.get());
  return std::nullopt;
}

}  // namespace webshell
