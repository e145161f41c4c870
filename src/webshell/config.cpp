/*
 * Reads version text into a SemanticVersion, writes it back and orders two versions. parse cuts
 * off build metadata, then the pre-release, and what remains must be three dot-separated numbers;
 * precedence compares those numbers, then walks the pre-release texts identifier by identifier.
 */
#include "src/webshell/config.hpp"

#include <charconv>
#include <stdexcept>
#include <tuple>

namespace webshell {

namespace {

// Accepts "0" and "10"; throws on "", "07", "1a" and values past 64 bits.
uint64_t parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) throw std::invalid_argument("bad version number");
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) throw std::invalid_argument("bad version number");
  return value;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::weak_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool numeric_a = all_digits(a);
  const bool numeric_b = all_digits(b);
  // The digits stay text, so an identifier too long for uint64_t can still be compared.
  if (numeric_a && numeric_b) {
    // Without leading zeros (as parsed), a longer number is the larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // Exactly one is numeric here, and it ranks lower: "1" comes before "alpha".
  if (numeric_a != numeric_b) return numeric_a ? std::weak_ordering::less : std::weak_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::weak_ordering precedence(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
    return order;
  }
  // A release is above its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // false sorts before true: 1.0.0-rc gives false against true for 1.0.0, so it is lower; two
    // releases are equal.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  std::string_view rest_a = a.pre_release;
  std::string_view rest_b = b.pre_release;
  for (;;) {
    const auto dot_a = rest_a.find('.');
    const auto dot_b = rest_b.find('.');
    // substr with npos takes the whole rest, so the last identifier needs no special case. For
    // "rc.9" against "rc.10", "rc" ties, then one digit against two makes the first lower.
    if (auto order = compare_identifier(rest_a.substr(0, dot_a), rest_b.substr(0, dot_b)); order != 0) return order;
    if (dot_a == std::string_view::npos || dot_b == std::string_view::npos) {
      // The shorter list of identifiers is the lower one.
      return (dot_a != std::string_view::npos) <=> (dot_b != std::string_view::npos);
    }
    rest_a.remove_prefix(dot_a + 1);
    rest_b.remove_prefix(dot_b + 1);
  }
}

SemanticVersion SemanticVersion::parse(const std::string& text) {
  SemanticVersion version;
  std::string core = text;
  // The plus is looked for first because metadata may hold hyphens: "1.0.0+a-b" has no
  // pre-release.
  if (auto plus = core.find('+'); plus != std::string::npos) {
    version.build_metadata = core.substr(plus + 1);
    core.resize(plus);
    if (version.build_metadata.empty()) throw std::invalid_argument("empty build metadata");
  }
  if (auto dash = core.find('-'); dash != std::string::npos) {
    version.pre_release = core.substr(dash + 1);
    core.resize(dash);
    if (version.pre_release.empty()) throw std::invalid_argument("empty pre-release");
  }
  const auto first = core.find('.');
  const auto second = first == std::string::npos ? first : core.find('.', first + 1);
  if (second == std::string::npos || core.find('.', second + 1) != std::string::npos) {
    throw std::invalid_argument("a version has three numbers");
  }
  version.major = parse_number(std::string_view(core).substr(0, first));
  // For "1.20.3" the dots are at 1 and 4, so two characters are taken from position 2: "20".
  version.minor = parse_number(std::string_view(core).substr(first + 1, second - first - 1));
  version.patch = parse_number(std::string_view(core).substr(second + 1));
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build_metadata.empty()) out += "+" + build_metadata;
  return out;
}

}  // namespace webshell
