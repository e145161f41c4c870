// Temporary stand-in so that the command table links before the e-mail bodies are merged; every
// command answers a rejection "pending". Delete this file when the e-mail commands land.
#include "src/email/email_commands.hpp"

namespace velmora::email {

webshell::Answer email_get_config(const EmailAddressArgs&) { return webshell::Answer::reject("pending"); }
webshell::Answer email_save_config(const EmailSaveConfigArgs&) { return webshell::Answer::reject("pending"); }
webshell::Answer email_has_password(const EmailAddressArgs&) { return webshell::Answer::reject("pending"); }
webshell::Answer email_save_password(const EmailSavePasswordArgs&) { return webshell::Answer::reject("pending"); }
webshell::Answer email_delete_password(const EmailAddressArgs&) { return webshell::Answer::reject("pending"); }
void email_setup(EmailSetupArgs, webshell::Responder responder) { responder.reject("pending"); }
void email_send_test(EmailSendTestArgs, webshell::Responder responder) { responder.reject("pending"); }
void email_send_document(EmailSendDocumentArgs, webshell::Responder responder) { responder.reject("pending"); }

}  // namespace velmora::email
