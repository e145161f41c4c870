// The blocking work of the sending commands, with the PDF conversion and the transport options
// passed in so tests can drive them against loopback servers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "src/email/email_commands.hpp"
#include "src/email/smtp_transport.hpp"
#include "src/lib/pdf/pdf.hpp"

namespace velmora::email {

using PdfConverter = std::function<std::variant<std::string, pdf::PdfFailure>(const std::string& html)>;

// Each returns the French failure text, or nothing on success.
std::optional<std::string> email_send_document_task(const EmailSendDocumentArgs& args, const PdfConverter& to_pdf,
                                                    const TransportOptions& options = sending_options());
std::optional<std::string> email_send_test_task(const EmailSendTestArgs& args,
                                                const TransportOptions& options = sending_options());

// True when at least one entry is not blank once trimmed.
bool has_recipient(const std::vector<std::string>& to);

}  // namespace velmora::email
