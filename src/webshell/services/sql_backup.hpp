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

namespace webshell {

// Copies each of `sources` that exists into the new folder `folder` (absolute, its parent existing,
// the folder itself not) under its own file name. Answers the failure text, in French.
std::optional<std::string> back_up_into_new_folder(const std::vector<std::filesystem::path>& sources,
                                                   const std::filesystem::path& folder);

// The hidden temporary folder of a backup into `folder`.
std::string incomplete_backup_name(const std::filesystem::path& folder);

}  // namespace webshell
