#include "src/webshell/open_database_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace webshell {

namespace {

std::optional<std::pair<dev_t, ino_t>> identity_of(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair{info.st_dev, info.st_ino};
}

// The files SQLite keeps beside a database: the write-ahead log and its index, or the rollback journal.
constexpr std::array<const char*, 4> kCompanions = {"", "-wal", "-shm", "-journal"};

}  // namespace

OpenDatabaseFiles::Hold::Hold(std::shared_ptr<OpenDatabaseFiles> owner, std::list<Entry>::iterator entry)
    : owner_(std::move(owner)), entry_(entry) {}

OpenDatabaseFiles::Hold::Hold(Hold&& other) noexcept : owner_(std::move(other.owner_)), entry_(other.entry_) {}

OpenDatabaseFiles::Hold& OpenDatabaseFiles::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::move(other.owner_);
    entry_ = other.entry_;
  }
  return *this;
}

OpenDatabaseFiles::Hold::~Hold() { release(); }

void OpenDatabaseFiles::Hold::record_identity() {
  if (!owner_) return;
  auto identity = identity_of(entry_->file);
  std::lock_guard lock(owner_->mutex_);
  if (identity) entry_->identity = identity;
}

void OpenDatabaseFiles::Hold::release() {
  if (!owner_) return;
  std::lock_guard lock(owner_->mutex_);
  owner_->entries_.erase(entry_);
  owner_.reset();
}

OpenDatabaseFiles::Hold OpenDatabaseFiles::hold(const std::filesystem::path& file) {
  // SQLite opens a file under its name with symbolic links resolved, and names its companions after
  // that name; a file that does not exist yet keeps its name as given.
  std::error_code error;
  auto named = std::filesystem::weakly_canonical(file, error);
  if (error) named = file.lexically_normal();
  const auto identity = identity_of(named);
  std::lock_guard lock(mutex_);
  entries_.push_back({named, identity});
  return Hold(shared_from_this(), std::prev(entries_.end()));
}

std::optional<std::filesystem::path> OpenDatabaseFiles::holding(const std::filesystem::path& path) const {
  const auto wanted = identity_of(path);
  const std::string name = path.lexically_normal().string();
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_) {
    // By name first: a companion SQLite has not made yet (a rollback journal beside a file in WAL
    // mode) would be taken for SQLite's own the moment it exists.
    const bool named = std::any_of(kCompanions.begin(), kCompanions.end(),
                                   [&](const char* suffix) { return name == entry.file.string() + suffix; });
    if (named) return entry.file;
    if (!wanted) continue;
    if (entry.identity == wanted) return entry.file;
    // Looked up now: SQLite creates and deletes its companions while the file is open.
    const bool companion = std::any_of(kCompanions.begin(), kCompanions.end(), [&](const char* suffix) {
      return identity_of(entry.file.string() + suffix) == wanted;
    });
    if (companion) return entry.file;
  }
  return std::nullopt;
}

std::string open_database_reason(const std::string& subject) {
  return subject + " appartient à une base de données ouverte par l'application";
}

}  // namespace webshell
