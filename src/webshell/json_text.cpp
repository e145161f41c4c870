/*
 * Writes JSON values straight onto the end of a caller's string, and rewrites finished JSON text
 * so that only ASCII remains. The appenders add no commas, colons or brackets, so the caller
 * supplies the structure around them. Both text paths treat a non-ASCII byte alike: the sequence
 * is validated and measured first, then decoded without further checks, then written as one or two
 * escapes.
 */
#include "src/webshell/json_text.hpp"

#include <charconv>
#include <cmath>

namespace webshell::json_text {

namespace {

// Length of the valid UTF-8 sequence starting at `text[i]`, or 0 when it is not valid.
size_t utf8_sequence(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  uint32_t min;
  // C0 and C1 could only start overlong forms, and leads above F4 only code points past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3 A9
  // that gives 3, then (3 << 6) | 0x29 = 0xE9.
  uint32_t code = lead & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Some sequences are well formed but still invalid: E0 80 80 is an overlong 0, ED A0 80 the
  // surrogate D800, F4 90 80 80 is 0x110000.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// True for the bytes that a JSON string holds as they are.
bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void append_escape(std::string& out, uint32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(unit >> shift) & 0xF]);
}

// Requires a length that utf8_sequence returned for this index, since nothing is checked here.
uint32_t decode_utf8(std::string_view text, size_t i, size_t length) {
  uint32_t code = static_cast<unsigned char>(text[i]) & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return code;
}

// A character outside ASCII as its \u escape, or the pair of escapes of its UTF-16 surrogates.
void append_code_point(std::string& out, uint32_t code) {
  if (code >= 0x10000) {
    // U+1F600 leaves 0xF600, whose high ten bits 0x3D give d83d and low ten bits 0x200 give de00.
    append_escape(out, 0xD800 + ((code - 0x10000) >> 10));
    append_escape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    append_escape(out, code);
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  size_t i = 0;
  while (i < text.size()) {
    // Runs of plain characters are copied in one piece.
    size_t run = i;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          append_escape(out, c);
      }
      ++i;
      continue;
    }
    const size_t length = utf8_sequence(text, i);
    append_code_point(out, length ? decode_utf8(text, i, length) : 0xFFFD);
    // Only one byte is skipped after a failure, so E2 82 41 yields two U+FFFD and keeps the "A".
    i += length ? length : 1;
  }
  out.push_back('"');
}

std::string ascii_only(std::string text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == text.size()) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  out.append(text, 0, i);
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Quotes and backslashes pass unchanged, because the input is already escaped JSON.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const size_t length = utf8_sequence(text, i);
    append_code_point(out, length ? decode_utf8(text, i, length) : 0xFFFD);
    i += length ? length : 1;
  }
  return out;
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  // The longest shortest form of a double takes 24 characters, so the conversion cannot run out of
  // room.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string_view number(buffer, static_cast<size_t>(end - buffer));
  out += number;
  // A whole double still reads back as a number without a fraction: "3" is fine for JSON.
}

void append_int(std::string& out, int64_t value) {
  // The longest value, the minimum int64_t, takes 20 characters with its sign.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace webshell::json_text
