// The SMTP settings of a sender address, their JSON form, the account naming rule and the
// resolution of the settings when none are stored (provider presets, then a guessed host).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::email {

struct SmtpConfig {
  std::string host;
  uint16_t port = 0;
  std::string security;  // "ssl" or "starttls"; only exactly "starttls" selects STARTTLS

  bool operator==(const SmtpConfig&) const = default;
};

// Compact JSON object {"host":…,"port":…,"security":…} in this order.
std::string config_to_json_text(const SmtpConfig& config);
// Accepts white space around the object; anything else than exactly the three typed keys is refused.
std::optional<SmtpConfig> config_from_json_text(const std::string& text);

// Unicode white space, as the credential account and the settings checks use it.
bool is_unicode_space(char32_t c);
bool contains_unicode_space(const std::string& text);
std::string trim_unicode(const std::string& text);
// Removes every white-space character (application passwords are shown in blank-separated groups).
std::string strip_whitespace(const std::string& text);

// The credential account of an address: trimmed and lower-cased.
std::string account_for(const std::string& address);
// The account's text after its last "@" (the whole account when it has none).
std::string email_domain(const std::string& address);
std::optional<SmtpConfig> provider_preset(const std::string& domain);

// The host names shared by the presets and the automatic setup's fallback servers.
inline constexpr const char* kGoogleSmtpHost = "smtp.gmail.com";
inline constexpr const char* kMicrosoft365SmtpHost = "smtp.office365.com";

// The stored settings of the address when they can be read and their host is not blank; any
// failure of the store or of the record counts as nothing stored.
std::optional<SmtpConfig> stored_smtp_config(const std::string& address);

// Stored settings when readable with a non-blank host, else the preset, else "mail." + domain.
SmtpConfig resolve_smtp_config(const std::string& address);

}  // namespace velmora::email
