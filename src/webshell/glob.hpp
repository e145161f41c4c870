// Glob over a whole text, as window labels and URL scopes use it: "*" matches any run of
// characters ("/" included), every other character matches itself, letter case counts.
#pragma once

#include <string_view>

namespace webshell {

bool glob_matches(std::string_view pattern, std::string_view text);

// The same over one path component; `ignore_case` matches ASCII letters regardless of case (the
// path rule of Windows; Linux paths are case-sensitive).
bool component_glob_matches(std::string_view pattern, std::string_view component, bool ignore_case);

}  // namespace webshell
