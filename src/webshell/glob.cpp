/*
 * Matches text against patterns whose one wildcard is "*": both public functions hand over to the
 * same scanning loop and differ only in how letter case counts.
 */
#include "src/webshell/glob.hpp"

#include <cstddef>

namespace webshell {

namespace {

char fold(char c, bool ignore_case) { return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Iterative wildcard match with one back-tracking point per "*": linear in practice, never
// exponential on patterns with many stars.
bool wildcard_match(std::string_view pattern, std::string_view text, bool ignore_case) {
  size_t p = 0, t = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && fold(pattern[p], ignore_case) == fold(text[t], ignore_case)) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The latest star takes one more character and the pattern restarts behind it: "*ab" on
      // "aab" fails at the second "a", then matches from index 1. Earlier stars need no second
      // try, because the latest can absorb the same characters.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) { return wildcard_match(pattern, text, false); }

bool component_glob_matches(std::string_view pattern, std::string_view component, bool ignore_case) {
  return wildcard_match(pattern, component, ignore_case);
}

}  // namespace webshell
