// A message ready for the SMTP transport: mailboxes checked, every header formatted in ASCII
// (RFC 2047 encoded words, RFC 2231 file name), with no line break coming from any field.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora::email {

struct Mailbox {
  std::string name;     // display name, empty for none
  std::string address;  // checked, trimmed
};

// The mailbox of `address` trimmed, with `name` trimmed as its display name (none when blank).
// Fails with "Adresse email invalide: " + the trimmed address.
std::variant<Mailbox, std::string> parse_mailbox(const std::string& name, const std::string& address);

struct Attachment {
  std::string filename;
  std::string content_type;
  std::string bytes;
};

struct MailMessage {
  std::string sender;                   // envelope sender (the From address)
  std::vector<std::string> recipients;  // envelope recipients (To then Cc)
  std::vector<std::string> headers;     // "Name: value" lines, folded with CRLF + space where long
  std::string text;                     // plain-text body, sent unchanged
  std::optional<Attachment> attachment;
  std::string attachment_disposition;  // "attachment; filename…" header value when there is one
};

struct MessageParts {
  Mailbox from;
  std::vector<Mailbox> to;
  std::vector<Mailbox> cc;
  std::string subject;
  std::string text;
  std::optional<Attachment> attachment;
};

// Fails with "Message invalide: " + description.
std::variant<MailMessage, std::string> build_message(MessageParts parts);

// Exposed for tests: header encodings.
std::string encode_header_text(const std::string& text);             // RFC 2047 when not plain ASCII
std::string encode_filename_parameter(const std::string& filename);  // RFC 2231 when not plain ASCII

}  // namespace velmora::email
