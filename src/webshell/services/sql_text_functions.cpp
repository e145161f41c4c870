#include "src/webshell/services/sql_text_functions.hpp"

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

#include "src/webshell/services/sql_failure.hpp"

namespace webshell {

namespace {

// The code of a byte that starts no valid UTF-8 sequence: it is kept as it is.
constexpr gunichar kNotAChar = 0xFFFFFFFF;

struct Unit {
  gunichar code;
  size_t size;
};

Unit unit_at(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1};
  const gunichar code = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
  if (code == static_cast<gunichar>(-1) || code == static_cast<gunichar>(-2)) return {kNotAChar, 1};
  return {code, static_cast<size_t>(g_utf8_skip[lead])};
}

void append_char(std::string& out, gunichar code) {
  char bytes[6];
  out.append(bytes, static_cast<size_t>(g_unichar_to_utf8(code, bytes)));
}

// GLib maps the case of letters only; the Roman numerals and the circled letters have a case too.
gunichar lower_of(gunichar code) {
  const gunichar lower = g_unichar_tolower(code);
  if (lower != code) return lower;
  if (code >= 0x2160 && code <= 0x216F) return code + 0x10;
  if (code >= 0x24B6 && code <= 0x24CF) return code + 0x1A;
  return code;
}

gunichar upper_of(gunichar code) {
  const gunichar upper = g_unichar_toupper(code);
  if (upper != code) return upper;
  if (code == 0x0345) return 0x0399;  // the iota subscript, a mark
  if (code >= 0x2170 && code <= 0x217F) return code - 0x10;
  if (code >= 0x24D0 && code <= 0x24E9) return code - 0x1A;
  return code;
}

// The characters whose upper case is several characters, as Unicode's special casing gives them
// for every language.
struct FullUpper {
  gunichar code;
  const char* text;
};
// Packed: one entry a line would make the table a hundred lines long.
// clang-format off
constexpr FullUpper kFullUpper[] = {
    {0x00DF, "SS"}, {0x0149, "\u02BCN"}, {0x01F0, "J\u030C"}, {0x0390, "\u0399\u0308\u0301"},
    {0x03B0, "\u03A5\u0308\u0301"}, {0x0587, "\u0535\u0552"}, {0x1E96, "H\u0331"}, {0x1E97, "T\u0308"},
    {0x1E98, "W\u030A"}, {0x1E99, "Y\u030A"}, {0x1E9A, "A\u02BE"}, {0x1F50, "\u03A5\u0313"},
    {0x1F52, "\u03A5\u0313\u0300"}, {0x1F54, "\u03A5\u0313\u0301"}, {0x1F56, "\u03A5\u0313\u0342"},
    {0x1F80, "\u1F08\u0399"}, {0x1F81, "\u1F09\u0399"}, {0x1F82, "\u1F0A\u0399"}, {0x1F83, "\u1F0B\u0399"},
    {0x1F84, "\u1F0C\u0399"}, {0x1F85, "\u1F0D\u0399"}, {0x1F86, "\u1F0E\u0399"}, {0x1F87, "\u1F0F\u0399"},
    {0x1F88, "\u1F08\u0399"}, {0x1F89, "\u1F09\u0399"}, {0x1F8A, "\u1F0A\u0399"}, {0x1F8B, "\u1F0B\u0399"},
    {0x1F8C, "\u1F0C\u0399"}, {0x1F8D, "\u1F0D\u0399"}, {0x1F8E, "\u1F0E\u0399"}, {0x1F8F, "\u1F0F\u0399"},
    {0x1F90, "\u1F28\u0399"}, {0x1F91, "\u1F29\u0399"}, {0x1F92, "\u1F2A\u0399"}, {0x1F93, "\u1F2B\u0399"},
    {0x1F94, "\u1F2C\u0399"}, {0x1F95, "\u1F2D\u0399"}, {0x1F96, "\u1F2E\u0399"}, {0x1F97, "\u1F2F\u0399"},
    {0x1F98, "\u1F28\u0399"}, {0x1F99, "\u1F29\u0399"}, {0x1F9A, "\u1F2A\u0399"}, {0x1F9B, "\u1F2B\u0399"},
    {0x1F9C, "\u1F2C\u0399"}, {0x1F9D, "\u1F2D\u0399"}, {0x1F9E, "\u1F2E\u0399"}, {0x1F9F, "\u1F2F\u0399"},
    {0x1FA0, "\u1F68\u0399"}, {0x1FA1, "\u1F69\u0399"}, {0x1FA2, "\u1F6A\u0399"}, {0x1FA3, "\u1F6B\u0399"},
    {0x1FA4, "\u1F6C\u0399"}, {0x1FA5, "\u1F6D\u0399"}, {0x1FA6, "\u1F6E\u0399"}, {0x1FA7, "\u1F6F\u0399"},
    {0x1FA8, "\u1F68\u0399"}, {0x1FA9, "\u1F69\u0399"}, {0x1FAA, "\u1F6A\u0399"}, {0x1FAB, "\u1F6B\u0399"},
    {0x1FAC, "\u1F6C\u0399"}, {0x1FAD, "\u1F6D\u0399"}, {0x1FAE, "\u1F6E\u0399"}, {0x1FAF, "\u1F6F\u0399"},
    {0x1FB2, "\u1FBA\u0399"}, {0x1FB3, "\u0391\u0399"}, {0x1FB4, "\u0386\u0399"}, {0x1FB6, "\u0391\u0342"},
    {0x1FB7, "\u0391\u0342\u0399"}, {0x1FBC, "\u0391\u0399"}, {0x1FC2, "\u1FCA\u0399"}, {0x1FC3, "\u0397\u0399"},
    {0x1FC4, "\u0389\u0399"}, {0x1FC6, "\u0397\u0342"}, {0x1FC7, "\u0397\u0342\u0399"}, {0x1FCC, "\u0397\u0399"},
    {0x1FD2, "\u0399\u0308\u0300"}, {0x1FD3, "\u0399\u0308\u0301"}, {0x1FD6, "\u0399\u0342"},
    {0x1FD7, "\u0399\u0308\u0342"}, {0x1FE2, "\u03A5\u0308\u0300"}, {0x1FE3, "\u03A5\u0308\u0301"},
    {0x1FE4, "\u03A1\u0313"}, {0x1FE6, "\u03A5\u0342"}, {0x1FE7, "\u03A5\u0308\u0342"}, {0x1FF2, "\u1FFA\u0399"},
    {0x1FF3, "\u03A9\u0399"}, {0x1FF4, "\u038F\u0399"}, {0x1FF6, "\u03A9\u0342"}, {0x1FF7, "\u03A9\u0342\u0399"},
    {0x1FFC, "\u03A9\u0399"}, {0xFB00, "FF"}, {0xFB01, "FI"}, {0xFB02, "FL"}, {0xFB03, "FFI"}, {0xFB04, "FFL"},
    {0xFB05, "ST"}, {0xFB06, "ST"}, {0xFB13, "\u0544\u0546"}, {0xFB14, "\u0544\u0535"}, {0xFB15, "\u0544\u053B"},
    {0xFB16, "\u054E\u0546"}, {0xFB17, "\u0544\u053D"}
};
// clang-format on

void append_upper(std::string& out, gunichar code) {
  const auto* found = std::lower_bound(std::begin(kFullUpper), std::end(kFullUpper), code,
                                       [](const FullUpper& entry, gunichar wanted) { return entry.code < wanted; });
  if (found != std::end(kFullUpper) && found->code == code) {
    out += found->text;
  } else {
    append_char(out, upper_of(code));
  }
}

// Whether a character is skipped when looking for the letters around a capital sigma: marks,
// format characters, modifier letters and symbols, and the apostrophes, points and colons found
// inside words.
constexpr gunichar kInWordPunctuation[] = {0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x055F, 0x05F4, 0x2018, 0x2019,
                                           0x2024, 0x2027, 0xFE13, 0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};

bool case_ignorable(gunichar code) {
  if (code == kNotAChar) return false;
  if (std::ranges::find(kInWordPunctuation, code) != std::end(kInWordPunctuation)) return true;
  switch (g_unichar_type(code)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_FORMAT:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_MODIFIER_SYMBOL:
      return true;
    default:
      return false;
  }
}

// Whether a character that is not case-ignorable has a case: the cased letters, the ordinal
// indicators, the Roman numerals and the circled and squared Latin letters.
bool cased(gunichar code) {
  if (code == kNotAChar) return false;
  switch (g_unichar_type(code)) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
      return true;
    default:
      break;
  }
  return code == 0x00AA || code == 0x00BA || (code >= 0x2160 && code <= 0x217F) || (code >= 0x24B6 && code <= 0x24E9) ||
         (code >= 0x1F130 && code <= 0x1F149) || (code >= 0x1F150 && code <= 0x1F169) ||
         (code >= 0x1F170 && code <= 0x1F189);
}

// Whether the first character from `i` on that is not case-ignorable is cased.
bool cased_follows(std::string_view text, size_t i) {
  while (i < text.size()) {
    const Unit unit = unit_at(text, i);
    if (!case_ignorable(unit.code)) return cased(unit.code);
    i += unit.size;
  }
  return false;
}

std::string lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (const char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
    return out;
  }
  // Whether the last character before this one that is not case-ignorable is cased.
  bool after_cased = false;
  for (size_t i = 0; i < text.size();) {
    const Unit unit = unit_at(text, i);
    if (unit.code == kNotAChar) {
      out.push_back(text[i]);
    } else if (unit.code == 0x0130) {
      out += "i\u0307";  // İ keeps its dot above
    } else if (unit.code == 0x03A3) {
      // A capital sigma that closes a word becomes the final sigma.
      append_char(out, after_cased && !cased_follows(text, i + unit.size) ? 0x03C2 : 0x03C3);
    } else {
      append_char(out, lower_of(unit.code));
    }
    if (!case_ignorable(unit.code)) after_cased = cased(unit.code);
    i += unit.size;
  }
  return out;
}

// The blanks that JavaScript trims and matches with \s.
constexpr gunichar kBlanks[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x00A0,
                                0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};

bool blank(gunichar code) {
  return (code >= 0x2000 && code <= 0x200A) || std::ranges::find(kBlanks, code) != std::end(kBlanks);
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const Unit unit = unit_at(text, begin);
    if (!blank(unit.code)) break;
    begin += unit.size;
  }
  size_t end = begin;
  for (size_t i = begin; i < text.size();) {
    const Unit unit = unit_at(text, i);
    i += unit.size;
    if (!blank(unit.code)) end = i;
  }
  return text.substr(begin, end - begin);
}

namespace {

std::string number_key(std::string_view text) {
  std::string_view suffix = trim_blanks(text);
  if (const size_t dash = suffix.find('-'); dash != std::string_view::npos) suffix.remove_prefix(dash + 1);

  // The digits 0-9 are single bytes that no other character's UTF-8 holds, and no upper-casing makes
  // or takes one away.
  std::string digits;
  for (const char c : suffix) {
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
  }
  if (!digits.empty()) return digits;
  if (suffix.find_first_of("0123456789") != std::string_view::npos) return "0";
  std::string key;
  for (size_t i = 0; i < suffix.size();) {
    const Unit unit = unit_at(suffix, i);
    if (unit.code == kNotAChar) {
      key.push_back(suffix[i]);
    } else if (!blank(unit.code)) {
      append_upper(key, unit.code);
    }
    i += unit.size;
  }
  return key;
}

// Runs `fold` on the text of the one argument, as CAST(x AS TEXT) gives it; NULL answers `null_result`
// (nullptr for NULL itself).
template <std::string (*fold)(std::string_view)>
void text_function(sqlite3_context* context, sqlite3_value* value, const char* null_result) {
  if (sqlite3_value_type(value) == SQLITE_NULL) {
    if (null_result == nullptr) {
      sqlite3_result_null(context);
    } else {
      sqlite3_result_text(context, null_result, -1, SQLITE_STATIC);
    }
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const int size = sqlite3_value_bytes(value);
  if (text == nullptr && size > 0) {
    sqlite3_result_error_nomem(context);
    return;
  }
  try {
    const std::string result = fold(std::string_view(text ? text : "", static_cast<size_t>(size)));
    sqlite3_result_text64(context, result.data(), result.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

void text_lower_function(sqlite3_context* context, int, sqlite3_value** values) {
  text_function<lower>(context, values[0], nullptr);
}

void document_number_key_function(sqlite3_context* context, int, sqlite3_value** values) {
  text_function<number_key>(context, values[0], "");
}

}  // namespace

std::optional<std::string> register_text_functions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
  const std::pair<const char*, Function> functions[] = {
      {"text_lower", text_lower_function},
      {"document_number_key", document_number_key_function},
  };
  for (const auto& [name, function] : functions) {
    if (sqlite3_create_function_v2(db, name, 1, kFlags, nullptr, function, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return engine_failure(db);
    }
  }
  return std::nullopt;
}

}  // namespace webshell
