// A backup of database files into one new folder, whole or not at all. Each file is copied by
// SQLite's online backup from a read-only connection of its own (never by opening the file outside
// SQLite, which would drop the locks of the connections on it) into memory, where the copy must pass
// "PRAGMA integrity_check"; only then are its bytes written, by this code and not by SQLite, into a
// hidden temporary folder beside the target, reached through descriptors opened without following
// any link: a folder swapped for a link after the target was checked is refused, never followed.
// The temporary folder holds a marker file from its making. When every copy is written it takes the
// target's name in one rename, relative to the held descriptor of the parent, and the target is then
// checked to be the very folder made (by device and inode): a temporary folder moved away or
// replaced meanwhile is a failure, and what took its name is left as it was. A failure removes the
// folder made; a backup killed half-way leaves only that hidden, marked folder, which the next
// backup into the same parent removes. Nothing else is ever removed: not a hidden folder without
// the marker, nor anything a link leads to. The folders a backup makes are 0700 and its files 0600,
// whatever the umask.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/webshell/services/sql_connection.hpp"

namespace webshell {

// One source file as it stood when it was taken: a read-only connection of its own holds a read
// transaction open on it until it is copied, so that the copy is of that state whatever is committed
// meanwhile. Taken in a moment; the copy may then run on another thread.
struct SourceState {
  std::filesystem::path file;
  SqliteHandle connection;
  std::string failure;  // why the file could not be opened, in French; empty when it was
};

// The state of each of `sources` that exists, as it stands now.
std::vector<SourceState> take_source_states(const std::vector<std::filesystem::path>& sources);

// Copies each of `states` into the new folder `folder` (absolute, its parent existing, the folder
// itself not) under its file's name. Answers the failure text, in French.
std::optional<std::string> back_up_into_new_folder(std::vector<SourceState> states,
                                                   const std::filesystem::path& folder);

// The same, of the state of each of `sources` that exists as it stands at the call.
std::optional<std::string> back_up_into_new_folder(const std::vector<std::filesystem::path>& sources,
                                                   const std::filesystem::path& folder);

// The hidden temporary folder of a backup into `folder`.
std::string incomplete_backup_name(const std::filesystem::path& folder);

}  // namespace webshell
