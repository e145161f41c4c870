// Replacing the running program's file in place with a verified package: written beside it under a
// temporary name, flushed, made executable and renamed over it, so the folder always holds either
// the old program or the whole new one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// Whether `target` and its folder may be written. Answers std::nullopt, or a text that begins
// "cannot replace executable: ".
std::optional<std::string> check_replaceable(const std::filesystem::path& target);

// Puts `bytes` at `target` (mode 0755). On failure the temporary file is removed and the old file
// stays; the text begins "cannot replace executable: ". The texts never carry the path, which may
// hold any word.
std::optional<std::string> replace_executable(const std::filesystem::path& target, std::string_view bytes);

}  // namespace webshell
