// SQL functions that fold text exactly as the page's JavaScript does, so that a filter or a key
// computed in SQL finds what the same rule finds in the page. They never depend on the process
// locale: a Turkish one leaves "I" → "i", as in the page.
//
//   text_lower(x)           String(x).toLowerCase(): full Unicode lower-casing, "İ" → "i̇" and the
//                           final "ς" of a Greek word. NULL → NULL; a number → its text as
//                           CAST(x AS TEXT) gives, lower-cased.
//   document_number_key(x)  normalizeDocumentNumber(x) of ui/data/documentNumbers.ts, the key by
//                           which a document number is found: the digits of the text after the
//                           first "-" (trimmed and upper-cased) without leading zeros ("FC-00042" →
//                           "42", "BL-00012-02" → "1202", "FC-000" → "0"), or that text without
//                           blanks when it holds no digit 0-9 ("FC-A B" → "AB"). NULL → "".
//
// The character data is GLib's. Bytes that are no valid UTF-8 are kept as they are, and count as
// characters that are neither letters nor blanks.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

// Registers both functions on `db`; answers the engine's failure text when it refuses one.
std::optional<std::string> register_text_functions(sqlite3* db);

// `text` without the blanks that JavaScript's trim() takes away at either end.
std::string_view trim_blanks(std::string_view text);

}  // namespace webshell
