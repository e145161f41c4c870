// The SMTP transport over libcurl: implicit TLS unless the security is exactly "starttls", in which
// case STARTTLS is required before the credentials are sent; the certificate and host name are
// always verified (system store, or the bundle named by SSL_CERT_FILE).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "src/email/mail_message.hpp"
#include "src/email/smtp_config.hpp"

namespace velmora::email {

struct TransportOptions {
  std::chrono::milliseconds timeout{40'000};
  // Test seam: "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries that make a connection to HOST:PORT go to
  // CONNECT-HOST:CONNECT-PORT instead, still verifying the certificate for HOST. Empty in the product.
  std::vector<std::string> connect_to;
};

inline TransportOptions sending_options() { return TransportOptions{std::chrono::seconds(40), {}}; }
inline TransportOptions setup_options() { return TransportOptions{std::chrono::seconds(10), {}}; }

// Reads the password and settings of `address` from the credential store and sends. Returns the
// French failure text, or nothing on success.
std::optional<std::string> send_message(const std::string& address, MailMessage message,
                                        const TransportOptions& options = sending_options());

// Connects, secures, authenticates and checks that the session answers; sends nothing. Returns the
// client's English description of the failure, or nothing on success.
std::optional<std::string> test_smtp_connection(const std::string& address, const std::string& password,
                                                const SmtpConfig& candidate,
                                                const TransportOptions& options = setup_options());

// Whether the client's description carries 535, the server's refusal of the credentials, as a reply
// code: the kind's "(535)" or a quoted reply ("…: 535 5.7.8 …"), never digits inside a port, a
// duration or a server's name ("port 53512", "after 535 ms", "smtp535.b.tn").
bool names_refusal_code(const std::string& description);

// Whether a failed connection's description says that the server refused the credentials: the
// refusal code, or the words of a refusal in any case (the automatic setup's reading).
bool names_credentials_refusal(const std::string& description);

// The French answer for a failed sending, from the client's description.
std::string classify_send_failure(const std::string& description);

}  // namespace velmora::email
