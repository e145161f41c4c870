// The application's build-time configuration: identity, the one window, the updater settings.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "src/webshell/config.hpp"

namespace manifest {

inline constexpr std::string_view kProductName = "Velmora";
inline constexpr std::string_view kVersion = "1.0.8";
inline constexpr std::string_view kIdentifier = "data.velmora";
inline constexpr std::string_view kUpdateEndpoint = "https://mises-a-jour.velmora.tn/updates/latest.json";
// Base64 of a minisign public-key file; the secret key that signs packages is kept off the repository.
inline constexpr std::string_view kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNkU5ODU1RkI2OENCQjNBMwpSV1Nqczh0bysxV1licy9Oa3RhWnpHYUQwNUJXa3"
    "c4WmphQnRtOW5WUlN3WTdIWitGWTZuVEVNVAo=";

// Windows executable resources have no Linux equivalent; their values are kept here for the code
// that reports them.
inline constexpr std::string_view kCompanyName = "velmora";
inline constexpr std::string_view kFileDescription = "Velmora";
inline constexpr std::array<uint16_t, 4> kFileVersion = {1, 0, 8, 0};

webshell::WindowConfig main_window_config();
webshell::AppConfig app_config();
webshell::PackageInfo package_info();
// The 32 x 32 RGBA icon of any window that sets none (4,096 bytes).
const std::array<uint8_t, 32 * 32 * 4>& default_window_icon();

}  // namespace manifest
