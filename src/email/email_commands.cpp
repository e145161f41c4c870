/*
 * Answers the front end's email commands: SMTP settings, application password, setup and sending.
 * The settings and password commands work directly on the calling thread, while setup and the two
 * sends hand their work to answer_from_blocking() and answer through the responder. In the storing
 * and sending helpers failures travel as plain text, with std::nullopt for success, until
 * answer_of() turns them into a reject or a resolve. Both send tasks build the whole message first
 * and pass it to send_message() last.
 */
#include "src/email/email_commands.hpp"

#include <utility>

#include "src/email/credential_store.hpp"
#include "src/email/email_tasks.hpp"
#include "src/email/mail_message.hpp"
#include "src/email/smtp_config.hpp"
#include "src/email/smtp_setup.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/runtime.hpp"

namespace velmora::email {

namespace {

constexpr const char* kTaskPrefix = "Tâche email: ";
constexpr const char* kAddressFirst = "Renseignez d'abord l'email de la société.";

webshell::Answer answer_of(const std::optional<std::string>& failure) {
  return failure ? webshell::Answer::reject(*failure) : webshell::Answer::resolve();
}

// The config is parsed back from the same text form that email_save_config() stores, so the front
// end gets an object, not a string; ordered_json keeps the keys in that text's order.
webshell::Answer config_answer(const SmtpConfig& config) {
  return webshell::Answer::resolve(nlohmann::ordered_json::parse(config_to_json_text(config)));
}

// Writes `secret` to the entry of `address` under `service`: the entry's failure unchanged, then
// "Enregistrement impossible: " + the store's description.
std::optional<std::string> store_secret(const char* service, const std::string& address, const std::string& secret) {
  auto opened = CredentialEntry::open(service, address);
  if (!opened.entry) return opened.failure;
  if (auto error = opened.entry->write(secret)) return "Enregistrement impossible: " + error->description;
  return std::nullopt;
}

// To or Cc mailboxes from the non-blank entries; the first entry refused is reported.
std::variant<std::vector<Mailbox>, std::string> mailboxes_of(const std::vector<std::string>& entries) {
  std::vector<Mailbox> out;
  for (const auto& entry : entries) {
    // Blank entries are dropped, not refused, so the result can be empty. That is normal for Cc;
    // for To, email_send_document() asks has_recipient() first.
    if (trim_unicode(entry).empty()) continue;
    auto mailbox = parse_mailbox("", entry);
    if (auto* failure = std::get_if<std::string>(&mailbox)) return *failure;
    out.push_back(std::get<Mailbox>(std::move(mailbox)));
  }
  return out;
}

}  // namespace

webshell::Answer email_get_config(const EmailAddressArgs& args) {
  return config_answer(resolve_smtp_config(args.email));
}

// The checks run in a fixed order and the first failure is the one reported. The host is trimmed
// before it is tested and stored, so " mail " is kept as "mail", while "my mail" is refused for
// the space inside.
webshell::Answer email_save_config(const EmailSaveConfigArgs& args) {
  const std::string host = trim_unicode(args.host);
  if (trim_unicode(args.email).empty()) return webshell::Answer::reject(kAddressFirst);
  if (host.empty() || contains_unicode_space(host)) return webshell::Answer::reject("Serveur SMTP invalide.");
  if (args.port == 0) return webshell::Answer::reject("Port SMTP invalide.");
  // Compared letter for letter, so "SSL" is refused.
  if (args.security != "ssl" && args.security != "starttls") {
    return webshell::Answer::reject("Sécurité SMTP invalide.");
  }
  const std::string json = config_to_json_text(SmtpConfig{host, args.port, args.security});
  return answer_of(store_secret(kSmtpConfigService, args.email, json));
}

webshell::Answer email_has_password(const EmailAddressArgs& args) {
  if (trim_unicode(args.email).empty()) return webshell::Answer::resolve(false);
  auto opened = CredentialEntry::open(kPasswordService, args.email);
  // False also stands for an unreachable keyring and for a failed read; email_keyring_problem() is
  // the command that tells the first of these apart.
  return webshell::Answer::resolve(opened.entry && opened.entry->read().secret.has_value());
}

webshell::Answer email_save_password(const EmailSavePasswordArgs& args) {
  const std::string password = strip_whitespace(args.password);
  if (trim_unicode(args.email).empty()) return webshell::Answer::reject(kAddressFirst);
  // Tested after stripping, so a password of nothing but spaces is refused; the stripped text is
  // also what gets stored.
  if (password.empty()) return webshell::Answer::reject("Le mot de passe d'application est vide.");
  return answer_of(store_secret(kPasswordService, args.email, password));
}

webshell::Answer email_delete_password(const EmailAddressArgs& args) {
  auto opened = CredentialEntry::open(kPasswordService, args.email);
  if (!opened.entry) return webshell::Answer::reject(opened.failure);
  // A missing entry counts as deleted, so deleting twice succeeds. Only the password entry goes;
  // the SMTP settings are under another service and stay.
  if (auto error = opened.entry->remove(); error && !error->missing) {
    return webshell::Answer::reject("Suppression impossible: " + error->description);
  }
  return webshell::Answer::resolve();
}

webshell::Answer email_keyring_problem() {
  // The problem is a resolved value, not a rejection: the command itself has succeeded in finding
  // out.
  if (auto problem = credential_store_problem()) return webshell::Answer::resolve(*problem);
  return webshell::Answer::resolve();
}

// Uses the same blank test as mailboxes_of(), so a list that passes here gives that function at
// least one entry to parse.
bool has_recipient(const std::vector<std::string>& to) {
  for (const auto& entry : to) {
    if (!trim_unicode(entry).empty()) return true;
  }
  return false;
}

// A failure before send_message() ends the task with that step's own text and nothing is sent. The
// conversion is called on the current thread, so this belongs in blocking work.
std::optional<std::string> email_send_document_task(const EmailSendDocumentArgs& args, const PdfConverter& to_pdf,
                                                    const TransportOptions& options) {
  // The message is built, its addresses and headers checked, before the conversion, which takes the
  // longest: no document is converted for a message that cannot be sent. The PDF fills the
  // attachment afterwards.
  auto from = parse_mailbox(args.sender_name, args.sender_email);
  if (auto* failure = std::get_if<std::string>(&from)) return *failure;
  auto to = mailboxes_of(args.to);
  if (auto* failure = std::get_if<std::string>(&to)) return *failure;
  auto cc = mailboxes_of(args.cc);
  if (auto* failure = std::get_if<std::string>(&cc)) return *failure;
  auto message =
      build_message(MessageParts{std::get<Mailbox>(std::move(from)), std::get<std::vector<Mailbox>>(std::move(to)),
                                 std::get<std::vector<Mailbox>>(std::move(cc)), args.subject, args.body,
                                 Attachment{args.filename, "application/pdf", {}}});
  if (auto* failure = std::get_if<std::string>(&message)) return *failure;
  auto pdf = to_pdf(args.html);
  if (auto* failure = std::get_if<pdf::PdfFailure>(&pdf)) return failure->message;
  // A reference into the variant, so the PDF goes into the built message itself, in the attachment
  // that was passed above with empty bytes.
  auto& mail = std::get<MailMessage>(message);
  mail.attachment->bytes = std::get<std::string>(std::move(pdf));
  return send_message(args.sender_email, std::move(mail), options);
}

// The sender is also the one recipient. The address is parsed twice because only the From mailbox
// carries the display name.
std::optional<std::string> email_send_test_task(const EmailSendTestArgs& args, const TransportOptions& options) {
  auto from = parse_mailbox(args.sender_name, args.email);
  if (auto* failure = std::get_if<std::string>(&from)) return *failure;
  auto to = parse_mailbox("", args.email);
  if (auto* failure = std::get_if<std::string>(&to)) return *failure;
  auto message = build_message(MessageParts{std::get<Mailbox>(std::move(from)),
                                            {std::get<Mailbox>(std::move(to))},
                                            {},
                                            "Test d'envoi Velmora",
                                            "Votre configuration d'envoi d'emails fonctionne correctement.",
                                            std::nullopt});
  if (auto* failure = std::get_if<std::string>(&message)) return *failure;
  return send_message(args.email, std::get<MailMessage>(std::move(message)), options);
}

// The arguments are moved into the task, which must own them because it can outlive this call.
// Success answers with the settings email_setup_task() returns, in the same shape as
// email_get_config().
void email_setup(EmailSetupArgs args, webshell::Responder responder) {
  webshell::answer_from_blocking(
      kTaskPrefix,
      [args = std::move(args)] {
        auto result = email_setup_task(args.email, args.password);
        if (auto* failure = std::get_if<std::string>(&result)) return webshell::Answer::reject(*failure);
        return config_answer(std::get<SmtpConfig>(result));
      },
      std::move(responder));
}

void email_send_test(EmailSendTestArgs args, webshell::Responder responder) {
  webshell::answer_from_blocking(
      kTaskPrefix, [args = std::move(args)] { return answer_of(email_send_test_task(args)); }, std::move(responder));
}

void email_send_document(EmailSendDocumentArgs args, webshell::Responder responder) {
  // Refused before any blocking work: no document is converted for nobody, nor under a name that
  // could not be sent.
  if (auto refusal = webshell::control_character_refusal(args.filename, webshell::ReceivedText::Name)) {
    // Each path uses the responder once: a refusal returns here, before the responder is moved
    // into answer_from_blocking().
    responder.reject(*refusal);
    return;
  }
  // Only To counts: blank To entries with a filled Cc are still refused.
  if (!has_recipient(args.to)) {
    responder.reject("Renseignez au moins un destinataire.");
    return;
  }
  webshell::answer_from_blocking(
      kTaskPrefix,
      [args = std::move(args)] {
        const PdfConverter to_pdf = [](const std::string& html) { return pdf::print_html_to_pdf(html); };
        return answer_of(email_send_document_task(args, to_pdf));
      },
      std::move(responder));
}

}  // namespace velmora::email
