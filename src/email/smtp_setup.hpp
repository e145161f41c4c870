// Automatic SMTP setup: tries the likely servers of an address in turn and stores the first that
// accepts the password.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "src/email/smtp_config.hpp"
#include "src/email/smtp_transport.hpp"

namespace velmora::email {

struct SmtpCandidate {
  SmtpConfig config;
  bool is_fallback = false;  // a shared provider: its refusal does not mean the password is wrong

  bool operator==(const SmtpCandidate&) const = default;
};

// Stored settings, then the preset, or the domain's usual names and the two shared providers.
std::vector<SmtpCandidate> setup_candidates(const std::string& address);

// The settings found and stored, or the French failure text.
std::variant<SmtpConfig, std::string> email_setup_task(const std::string& address, const std::string& password,
                                                       const TransportOptions& options = setup_options());

}  // namespace velmora::email
