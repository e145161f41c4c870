#include "src/webshell/services/sql_money_functions.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "src/webshell/services/sql_failure.hpp"
#include "src/webshell/services/sql_text_functions.hpp"

namespace webshell {

namespace {

// Wide enough for a thousandth of any number that toFixed writes in full (below 10^21, so below
// 10^24 thousandths, under 2^80).
using Wide = unsigned __int128;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The nearest whole number of thousandths to `magnitude` (≥ 0, below 10^21), an exact half going
// up: what toFixed(3) writes, read as whole thousandths. The value is taken as it is in binary,
// mantissa × 2^shift, so the product by 1000 is exact.
Wide exact_thousandths(double magnitude) {
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  const int shift = exponent - 53;
  const Wide scaled = static_cast<Wide>(mantissa) * 1000;  // below 2^63
  if (shift >= 0) return scaled << shift;
  // Shifted past 63 places, the scaled value is below half a thousandth.
  if (shift <= -64) return 0;
  const int places = -shift;
  const Wide kept = scaled >> places;
  const Wide dropped = scaled & ((static_cast<Wide>(1) << places) - 1);
  return kept + (dropped >= (static_cast<Wide>(1) << (places - 1)) ? 1 : 0);
}

// Number() of the decimal text of `thousandths` / 1000: the double nearest to it.
double number_of_thousandths(Wide thousandths) {
  char digits[40];
  char* end = digits + sizeof(digits);
  char* begin = end;
  for (int written = 0; written < 4 || thousandths > 0; ++written) {
    if (written == 3) *--begin = '.';
    *--begin = static_cast<char>('0' + static_cast<int>(thousandths % 10));
    thousandths /= 10;
  }
  double value = 0;
  std::from_chars(begin, end, value);
  return value;
}

// Math.round: the nearest whole number, a half going up (towards +∞).
double page_round(double value) {
  const double below = std::floor(value);
  return value - below >= 0.5 ? below + 1 : below;
}

// Below 2^51 thousandths, reading the text back and multiplying by 1000 errs by less than half a
// millime (two roundings of at most 2^-53 each), so Math.round gives the thousandths themselves.
constexpr Wide kReadBackExactBelow = static_cast<Wide>(1) << 51;

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// "0x1F", "0o17", "0b101" as Number() reads them: the whole number, NaN when a digit is not of
// the base or none is given.
double number_in_base(std::string_view digits, int base) {
  if (digits.empty()) return kNotANumber;
  Wide whole = 0;
  double beyond = 0;  // past 128 bits, a double carries on (within its own precision)
  bool wide = true;
  for (const char c : digits) {
    const int digit = digit_value(c);
    if (digit >= base) return kNotANumber;
    if (wide && whole > (~static_cast<Wide>(0) - static_cast<Wide>(digit)) / static_cast<Wide>(base)) {
      wide = false;
      beyond = static_cast<double>(whole);
    }
    if (wide) {
      whole = whole * static_cast<Wide>(base) + static_cast<Wide>(digit);
    } else {
      beyond = beyond * base + digit;
    }
  }
  return wide ? static_cast<double>(whole) : beyond;
}

// The base that the letter after a leading "0" names ("0x", "0o", "0b"), 0 for none.
int base_named(char letter) {
  switch (letter) {
    case 'x':
    case 'X':
      return 16;
    case 'o':
    case 'O':
      return 8;
    case 'b':
    case 'B':
      return 2;
    default:
      return 0;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal literal as Number() takes it, without its sign: digits with an optional point, at
// least one digit, then an optional exponent.
bool decimal_literal(std::string_view text) {
  size_t i = 0;
  size_t digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == exponent_start) return false;
  }
  return i == text.size();
}

// Number(text) of the page: blanks trimmed, "" is 0, a sign only before a decimal literal or
// "Infinity", and anything else NaN.
double page_number(std::string_view text) {
  const std::string_view trimmed = trim_blanks(text);
  if (trimmed.empty()) return 0;
  if (trimmed.size() >= 2 && trimmed[0] == '0') {
    if (const int base = base_named(trimmed[1]); base != 0) return number_in_base(trimmed.substr(2), base);
  }
  const bool negative = trimmed[0] == '-';
  const std::string_view unsigned_part = trimmed[0] == '-' || trimmed[0] == '+' ? trimmed.substr(1) : trimmed;
  double value = 0;
  if (unsigned_part == "Infinity") {
    value = std::numeric_limits<double>::infinity();
  } else if (!decimal_literal(unsigned_part)) {
    return kNotANumber;
  } else if (std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value).ec !=
             std::errc()) {
    // Out of range: too large reads as Infinity and too small as 0, both 0 millimes.
    return 0;
  }
  return negative ? -value : value;
}

// The page's number for a value of each storage class; NaN for a blob.
double page_number(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return static_cast<double>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return sqlite3_value_double(value);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      return page_number(std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value))));
    }
    default:
      return kNotANumber;
  }
}

void money_millimes_function(sqlite3_context* context, int, sqlite3_value** values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_double(context, money_millimes(page_number(values[0])));
}

}  // namespace

double money_millimes(double value) {
  if (!std::isfinite(value)) return 0;
  const double magnitude = std::fabs(value);
  // Number(value.toFixed(3)): from 10^21 on, toFixed writes the number's own text.
  double rounded = value;
  if (magnitude < 1e21) {
    const Wide thousandths = exact_thousandths(magnitude);
    if (thousandths < kReadBackExactBelow) {
      const auto whole = static_cast<double>(thousandths);
      return (value < 0 ? -whole : whole) + 0.0;
    }
    rounded = value < 0 ? -number_of_thousandths(thousandths) : number_of_thousandths(thousandths);
  }
  return page_round(rounded * 1000) + 0.0;
}

std::optional<std::string> register_money_functions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  if (sqlite3_create_function_v2(db, "money_millimes", 1, kFlags, nullptr, money_millimes_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
    return engine_failure(db);
  }
  return std::nullopt;
}

}  // namespace webshell
