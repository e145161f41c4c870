// The e-mail native commands: argument records as the page sends them, and the command bodies the
// native command table calls once it has decoded the arguments. Synchronous bodies answer at once;
// asynchronous ones run their blocking work on the pool and answer through the responder.
#pragma once

#include <string>
#include <vector>

#include "src/webshell/invocation.hpp"

namespace velmora::email {

struct EmailAddressArgs {
  std::string email;
};

struct EmailSaveConfigArgs {
  std::string email;
  std::string host;
  uint16_t port = 0;
  std::string security;
};

struct EmailSavePasswordArgs {
  std::string email;
  std::string password;
};

struct EmailSetupArgs {
  std::string email;
  std::string password;
};

struct EmailSendTestArgs {
  std::string email;
  std::string sender_name;  // "senderName"
};

struct EmailSendDocumentArgs {
  std::string sender_email;  // "senderEmail"
  std::string sender_name;   // "senderName"
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string body;
  std::string html;
  std::string filename;
};

// Blocking: they read or write the credential store on the calling thread. The command table runs
// them on the pool, so a slow or locked keyring never holds up the main loop.
webshell::Answer email_get_config(const EmailAddressArgs& args);
webshell::Answer email_save_config(const EmailSaveConfigArgs& args);
webshell::Answer email_has_password(const EmailAddressArgs& args);
webshell::Answer email_save_password(const EmailSavePasswordArgs& args);
webshell::Answer email_delete_password(const EmailAddressArgs& args);
// Null when the session's keyring can be reached, else the French text that says what is missing
// and what to do (the page shows it where it would otherwise send the user to the settings).
webshell::Answer email_keyring_problem();

// Asynchronous: a failed blocking task is answered "Tâche email: " + its description.
void email_setup(EmailSetupArgs args, webshell::Responder responder);
void email_send_test(EmailSendTestArgs args, webshell::Responder responder);
void email_send_document(EmailSendDocumentArgs args, webshell::Responder responder);

}  // namespace velmora::email
