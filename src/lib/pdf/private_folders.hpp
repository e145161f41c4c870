// The private temporary folders of a conversion (the document's folder, the browser's profile),
// made in the system's temporary folder under names that tell they are ours and which process made
// them: "velmora-pdf-<kind>-<pid>-XXXXXX". A conversion removes its own when it ends; those of a
// run that was killed on the way are removed at the next start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::pdf {

// A fresh folder of `kind` ("document", "profile") for this process, or the system's error text.
std::variant<std::filesystem::path, std::string> make_private_folder(std::string_view kind);

// Removes, in `temp_folder`, the private folders of this user whose process is gone; the folders
// of a running process (this one's included) and everything else stay. Answers how many went.
int remove_abandoned_folders(const std::filesystem::path& temp_folder);

// The same in the system's temporary folder; never fails.
void remove_abandoned_folders();

// Writes `content` as the whole of the file at `path` (a file of one of these folders); answers the
// system's error text when it cannot.
std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace velmora::pdf
