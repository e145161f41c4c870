// The database files that SQLite holds open in this process. On Linux, closing any descriptor of a
// file drops every POSIX lock the process holds on it, SQLite's included: another connection, in
// another process, then takes the file for unused, checkpoints it and deletes the write-ahead log
// that this process still writes into. So no code but SQLite may open such a file, its "-wal",
// "-shm" or "-journal" companions included; the file services ask here first.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace webshell {

// Shared: each hold keeps the registry alive.
class OpenDatabaseFiles : public std::enable_shared_from_this<OpenDatabaseFiles> {
  struct Entry {
    std::filesystem::path file;                       // as SQLite names it, symbolic links resolved
    std::optional<std::pair<dev_t, ino_t>> identity;  // of the file SQLite opened
  };

 public:
  // Keeps one file registered for as long as it lives. Move-only.
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    ~Hold();

    // Records the identity of the file now at the registered name: called once SQLite has opened or
    // created it, so that the file is known by its device and inode even after it is renamed.
    void record_identity();

   private:
    friend class OpenDatabaseFiles;
    Hold(std::shared_ptr<OpenDatabaseFiles> owner, std::list<Entry>::iterator entry);
    void release();
    std::shared_ptr<OpenDatabaseFiles> owner_;
    std::list<Entry>::iterator entry_;
  };

  // Registers `file` (to be held while SQLite has it open) from this moment.
  Hold hold(const std::filesystem::path& file);

  // The registered database file that `path` is, or whose companion it is: by name (the file and its
  // "-wal", "-shm" and "-journal" companions, whether they exist or not), and by device and inode, so
  // that a link or a second name of the file or of a companion is caught; std::nullopt for any other
  // path.
  std::optional<std::filesystem::path> holding(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::list<Entry> entries_;
};

// The reason a file service gives when it refuses a file of an open database, with `subject`
// ("il", or the quoted path) as its subject.
std::string open_database_reason(const std::string& subject);

}  // namespace webshell
