/*
 * Works out which SMTP server a sender address should use, and supplies the text clean-up this
 * depends on. resolve_smtp_config tries the record in the credential store, then the built-in
 * provider table, then a host name guessed from the domain. A store or record that cannot be read
 * counts as absent, so that chain goes on to its next step instead of failing. account_for
 * lower-cases the address, which is what lets email_domain's result match the lower-case names of
 * the table.
 */
#include "src/email/smtp_config.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <set>
#include <utility>

#include "src/email/credential_store.hpp"

namespace velmora::email {

namespace {

// Calls `visit(code_point, byte_offset, byte_length)` for each character; invalid bytes count as
// one non-space character each, so they are kept as they are.
template <class Visit>
void for_each_char(const std::string& text, Visit visit) {
  size_t i = 0;
  while (i < text.size()) {
    const char* start = text.data() + i;
    const gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(text.size() - i));
    size_t length = 1;
    char32_t point = 0xFFFD;
    // GLib returns -1 for an invalid sequence and -2 for one cut short. Both keep the length of 1
    // set above, so the scan moves one byte on, tries again there and cannot stall.
    if (c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2)) {
      length = static_cast<size_t>(g_utf8_next_char(start) - start);
      point = c;
    }
    visit(point, i, length);
    i += length;
  }
}

}  // namespace

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 to U+200A are the typographic spaces. The zero-width space U+200B lies just outside
      // the range and counts as an ordinary character.
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool contains_unicode_space(const std::string& text) {
  bool found = false;
  // The visitor cannot stop the walk, so the text is read to its end and the result is only ever
  // switched to true.
  for_each_char(text, [&](char32_t c, size_t, size_t) { found = found || is_unicode_space(c); });
  return found;
}

std::string trim_unicode(const std::string& text) {
  size_t begin = std::string::npos;
  size_t end = 0;
  for_each_char(text, [&](char32_t c, size_t offset, size_t length) {
    // Spaces move neither bound, and each other character pushes the end past itself, so inner
    // spaces survive: for " a b " the bounds end at 1 and 4, giving "a b". If begin is still npos
    // at the end, the text was blank.
    if (is_unicode_space(c)) return;
    if (begin == std::string::npos) begin = offset;
    end = offset + length;
  });
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

std::string strip_whitespace(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, size_t offset, size_t length) {
    // Unlike trim_unicode this also closes the gaps inside the text: "abcd efgh" becomes
    // "abcdefgh".
    if (!is_unicode_space(c)) out.append(text, offset, length);
  });
  return out;
}

std::string account_for(const std::string& address) {
  const std::string trimmed = trim_unicode(address);
  // g_utf8_strdown needs valid UTF-8, so an address with invalid bytes is returned trimmed but
  // with its case unchanged.
  if (!g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) return trimmed;
  gchar* lowered = g_utf8_strdown(trimmed.data(), static_cast<gssize>(trimmed.size()));
  std::string out(lowered);
  g_free(lowered);
  return out;
}

std::string email_domain(const std::string& address) {
  const std::string account = account_for(address);
  const size_t at = account.rfind('@');
  return at == std::string::npos ? account : account.substr(at + 1);
}

std::optional<SmtpConfig> provider_preset(const std::string& domain) {
  struct Preset {
    const char* domain;
    const char* host;
    uint16_t port;
    const char* security;
  };
  static constexpr std::array<Preset, 13> presets{{
      {"gmail.com", kGoogleSmtpHost, 465, "ssl"},
      {"googlemail.com", kGoogleSmtpHost, 465, "ssl"},
      {"yahoo.com", "smtp.mail.yahoo.com", 465, "ssl"},
      {"yahoo.fr", "smtp.mail.yahoo.com", 465, "ssl"},
      {"zoho.com", "smtp.zoho.com", 465, "ssl"},
      {"icloud.com", "smtp.mail.me.com", 587, "starttls"},
      {"me.com", "smtp.mail.me.com", 587, "starttls"},
      {"outlook.com", "smtp-mail.outlook.com", 587, "starttls"},
      {"hotmail.com", "smtp-mail.outlook.com", 587, "starttls"},
      {"live.com", "smtp-mail.outlook.com", 587, "starttls"},
      {"msn.com", "smtp-mail.outlook.com", 587, "starttls"},
      {"hotmail.fr", "smtp-mail.outlook.com", 587, "starttls"},
      {"live.fr", "smtp-mail.outlook.com", 587, "starttls"},
  }};
  for (const auto& preset : presets) {
    // The whole domain must match, in lower case as email_domain returns it. A subdomain of a
    // listed provider finds no preset.
    if (domain == preset.domain) return SmtpConfig{preset.host, preset.port, preset.security};
  }
  return std::nullopt;
}

std::string config_to_json_text(const SmtpConfig& config) {
  nlohmann::ordered_json object;
  object["host"] = config.host;
  object["port"] = config.port;
  object["security"] = config.security;
  // Invalid UTF-8 is replaced rather than refused: the host was checked before it got here.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<SmtpConfig> config_from_json_text(const std::string& text) {
  std::set<std::string> keys;
  bool repeated = false;
  // The parser keeps a single value for a repeated key, so repeats can no longer be seen in its
  // result and are noted here while parsing. Depth 1 limits this to the keys of the outer object.
  // Returning true keeps every parsed element.
  const auto track_keys = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (depth == 1 && event == nlohmann::json::parse_event_t::key) {
      repeated = repeated || !keys.insert(parsed.get<std::string>()).second;
    }
    return true;
  };
  // The last argument turns exceptions off: malformed text yields a discarded value, tested on the
  // next line.
  const nlohmann::json value = nlohmann::json::parse(text, track_keys, false);
  if (value.is_discarded() || !value.is_object() || repeated) return std::nullopt;
  const auto host = value.find("host");
  const auto port = value.find("port");
  const auto security = value.find("security");
  if (host == value.end() || port == value.end() || security == value.end()) return std::nullopt;
  if (!host->is_string() || !security->is_string() || !port->is_number_integer()) return std::nullopt;
  // The range is checked before the value is narrowed to 16 bits, where 70000 would turn into
  // 4464. Port 0 passes here and is refused later by Transport::prepare.
  if (port->is_number_unsigned() ? port->get<uint64_t>() > 65535 : port->get<int64_t>() < 0) return std::nullopt;
  return SmtpConfig{host->get<std::string>(), static_cast<uint16_t>(port->get<uint64_t>()),
                    security->get<std::string>()};
}

std::optional<SmtpConfig> stored_smtp_config(const std::string& address) {
  auto entry = CredentialEntry::open(kSmtpConfigService, address);
  if (!entry.entry) return std::nullopt;
  const auto secret = entry.entry->read();
  if (!secret.secret) return std::nullopt;
  auto stored = config_from_json_text(*secret.secret);
  // A record with a blank host counts as absent, so the preset or the guess can take over. The
  // host itself is returned untrimmed.
  if (!stored || trim_unicode(stored->host).empty()) return std::nullopt;
  return stored;
}

SmtpConfig resolve_smtp_config(const std::string& address) {
  if (auto stored = stored_smtp_config(address)) return *stored;
  const std::string domain = email_domain(address);
  if (auto preset = provider_preset(domain)) return *preset;
  // This is a guess that nothing has tested. For an address without a domain the host stays empty,
  // which send_message reports as a server that is not configured.
  if (!domain.empty()) return SmtpConfig{"mail." + domain, 465, "ssl"};
  return SmtpConfig{"", 465, "ssl"};
}

}  // namespace velmora::email
