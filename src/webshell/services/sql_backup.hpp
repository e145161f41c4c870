// A backup of database files into one new folder, whole or not at all. Each file is copied by
// SQLite's online backup from a read-only connection of its own (never by opening the file outside
// SQLite, which would drop the locks of the connections on it) into memory, where the copy must pass
// "PRAGMA integrity_check"; only then are its bytes written, by this code and not by SQLite, into a
// hidden temporary folder beside the target, reached through descriptors opened without following
// any link: a folder swapped for a link after the target was checked is refused, never followed.
// When every copy is written the temporary folder takes the target's name in one rename; a failure
// removes it, and a backup killed half-way leaves only that hidden folder, which the next backup into
// the same parent removes. Nothing else is ever removed.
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
