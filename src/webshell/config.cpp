#include "src/webshell/config.hpp"

#include <charconv>
#include <stdexcept>

namespace webshell {

namespace {

uint64_t parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) throw std::invalid_argument("bad version number");
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) throw std::invalid_argument("bad version number");
  return value;
}

}  // namespace

SemanticVersion SemanticVersion::parse(const std::string& text) {
  SemanticVersion version;
  std::string core = text;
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
