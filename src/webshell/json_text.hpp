// Direct JSON text writing for large answers (thousands of rows), where building a JSON tree first
// would cost more than the query itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace webshell::json_text {

// Appends `text` as a JSON string in ASCII alone: every other character as its \u escape, and an
// invalid UTF-8 byte as U+FFFD. A JavaScript engine keeps such a text in one byte per character,
// and the window's reply needs no second pass over it (see ascii_only).
void append_string(std::string& out, std::string_view text);
// Appends the shortest text that reads back as the same double; non-finite values become null.
void append_double(std::string& out, double value);
void append_int(std::string& out, int64_t value);

// The same JSON text in ASCII alone: every other character (only ever inside a string) becomes its
// \u escape, and an invalid UTF-8 byte U+FFFD. A JavaScript engine keeps such a text in one byte
// per character, where any other character makes it two.
std::string ascii_only(std::string text);

}  // namespace webshell::json_text
