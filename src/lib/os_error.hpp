// The user-facing description of a system error: its text followed by " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace velmora {

inline std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

inline std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace velmora
