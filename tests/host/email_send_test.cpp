// Sending through a real SMTP server on loopback: the message as a mail reader parses it back, the
// security modes, and every failure mapped to its French text.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

#include "src/email/credential_store.hpp"
#include "src/email/email_commands.hpp"
#include "src/email/email_tasks.hpp"
#include "src/webshell/invocation.hpp"
#include "support/smtp_peer.hpp"
#include "support/test_support.hpp"

namespace {

using namespace velmora::email;
using testing_support::SmtpPeer;

using json = nlohmann::json;

const char* kRefused =
    "Le serveur a refusé la connexion. Vérifiez l'adresse email de la société et le mot de passe (mot de passe "
    "d'application si votre fournisseur l'exige, ex. Gmail avec validation en 2 étapes).";
const char* kInsecure =
    "Connexion sécurisée impossible. Vérifiez le serveur SMTP, le port et le mode de sécurité (SSL/TLS ou STARTTLS).";
const char* kTimeout = "Délai dépassé. Vérifiez votre connexion Internet.";
const char* kUnreachable =
    "Impossible de joindre le serveur SMTP. Vérifiez votre connexion Internet et le nom du serveur.";
const char* kNoPassword = "Mot de passe d'application non configuré. Ouvrez Paramètres > Envoi d'emails.";

json parse_mail(const std::string& eml) {
  const auto result =
      testing_support::run_process({"/usr/bin/python3", VELMORA_SOURCE_DIR "/tests/support/parse_mail.py", eml});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return json::parse(result.out);
}

std::string decode(const json& part) { return webshell::base64_decode(part["bytes"].get<std::string>()).value(); }

// Waits on the main loop for an asynchronous command's answer.
webshell::Answer await_answer(const std::function<void(webshell::Responder)>& start) {
  std::optional<webshell::Answer> answer;
  start(webshell::Responder([&](webshell::Answer a) { answer = std::move(a); }));
  const gint64 deadline = g_get_monotonic_time() + 60 * G_TIME_SPAN_SECOND;
  while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  return answer.value_or(webshell::Answer::reject("no answer"));
}

class EmailSend : public ::testing::Test {
 protected:
  // Capitals kept in the login: the server only knows the address exactly as typed, trimmed.
  const std::string address_ = "Compta." + testing_support::unique_address("Velmora.test");
  SmtpPeer peer_{address_};

  void configure(const std::string& host, uint16_t port, const std::string& security,
                 const char* password = testing_support::kPeerPassword) {
    ASSERT_TRUE(email_save_config({address_, host, port, security}).ok);
    if (password) {
      ASSERT_TRUE(email_save_password({address_, password}).ok);
    }
  }

  EmailSendDocumentArgs document() const {
    EmailSendDocumentArgs args;
    args.sender_email = " " + address_ + " ";
    args.sender_name = "Société Éléphant & Fils, \"SARL\"";
    args.to = {" a@client.tn ", "  ", "b@client.tn"};
    args.cc = {"", "c@copie.tn"};
    args.subject = "Facture N° FA-2024/001 — Société Éléphant";
    args.body = "Bonjour,\n\nVeuillez trouver ci-joint la facture.\n.\nUne ligne très longue " + std::string(200, 'x') +
                "\r\nCordialement, é ü ✓";
    args.html = "<html><body>Facture</body></html>";
    args.filename = "Facture N° FA-2024-001 – Société Éléphant & Fils.pdf";
    return args;
  }
};

TEST_F(EmailSend, DocumentIsParsedBackExactly) {
  configure("localhost", peer_.port("tls"), "ssl");
  const std::string pdf = std::string("%PDF-1.4\r\n.\r\n\0\1\2\xff binary", 24) + std::string(5000, '\x80');
  const PdfConverter to_pdf = [&](const std::string& html) {
    EXPECT_EQ(html, "<html><body>Facture</body></html>");
    return std::variant<std::string, velmora::pdf::PdfFailure>(pdf);
  };
  const auto args = document();
  ASSERT_EQ(email_send_document_task(args, to_pdf), std::nullopt);

  const auto messages = peer_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["mail_from"], address_);
  EXPECT_EQ(messages[0]["rcpt_tos"], json({"a@client.tn", "b@client.tn", "c@copie.tn"}));
  const json mail = parse_mail(messages[0]["eml"]);
  EXPECT_EQ(mail["defects"], json::array());
  EXPECT_EQ(mail["subject"], args.subject);
  EXPECT_EQ(mail["from_name"], args.sender_name);
  EXPECT_EQ(mail["to"], json({"a@client.tn", "b@client.tn"}));
  EXPECT_EQ(mail["cc"], json({"c@copie.tn"}));
  EXPECT_EQ(mail["content_type"], "multipart/mixed");
  ASSERT_EQ(mail["parts"].size(), 2u);
  EXPECT_EQ(mail["parts"][0]["type"], "text/plain");
  EXPECT_EQ(mail["parts"][0]["charset"], "utf-8");
  EXPECT_EQ(decode(mail["parts"][0]), args.body);
  EXPECT_EQ(mail["parts"][1]["type"], "application/pdf");
  EXPECT_EQ(mail["parts"][1]["disposition"], "attachment");
  EXPECT_EQ(mail["parts"][1]["filename"], args.filename);
  EXPECT_EQ(decode(mail["parts"][1]), pdf);
  EXPECT_EQ(peer_.auth_log(), "tls PLAIN " + address_ + " ok\n");
}

TEST_F(EmailSend, TestMessageThroughStartTlsWithBareSender) {
  configure("localhost", peer_.port("starttls"), "starttls");
  const auto answer = await_answer([&](webshell::Responder r) { email_send_test({address_, "  "}, std::move(r)); });
  ASSERT_TRUE(answer.ok) << answer.value;
  const auto messages = peer_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["rcpt_tos"], json({address_}));
  const json mail = parse_mail(messages[0]["eml"]);
  EXPECT_EQ(mail["from"], address_);
  EXPECT_EQ(mail["to"], json({address_}));
  EXPECT_EQ(mail["subject"], "Test d'envoi Velmora");
  ASSERT_EQ(mail["parts"].size(), 1u);
  EXPECT_EQ(mail["content_type"], "text/plain");
  // A text body always ends with the line break that precedes the end of the data.
  EXPECT_EQ(decode(mail["parts"][0]), "Votre configuration d'envoi d'emails fonctionne correctement.\n");
  EXPECT_EQ(peer_.auth_log(), "starttls LOGIN " + address_ + " ok\n");
}

TEST_F(EmailSend, AnySecurityOtherThanStartTlsMeansTlsFromTheFirstByte) {
  configure("localhost", peer_.port("tls"), "ssl");
  // Settings typed by the user are refused unless "ssl" or "starttls"; a stored record may hold anything.
  auto entry = CredentialEntry::open(kSmtpConfigService, address_);
  ASSERT_TRUE(entry.entry);
  ASSERT_FALSE(entry.entry->write(config_to_json_text({"localhost", peer_.port("tls"), "STARTTLS"})));
  EXPECT_EQ(email_send_test_task({address_, "Velmora"}), std::nullopt);
  EXPECT_EQ(peer_.messages().size(), 1u);
}

TEST_F(EmailSend, FailuresInFrench) {
  testing_support::SilentServer silent;
  struct Case {
    const char* name;
    std::string host;
    uint16_t port;
    const char* security;
    const char* password;
    const char* expected;
  };
  const Case cases[] = {
      {"wrong password (535)", "localhost", peer_.port("tls"), "ssl", "wrong", kRefused},
      {"closed port", "127.0.0.1", testing_support::closed_port(), "ssl", "x", kUnreachable},
      {"server never greets (plain)", "127.0.0.1", silent.port(), "starttls", "x", kTimeout},
      {"server never greets (TLS)", "127.0.0.1", silent.port(), "ssl", "x", kTimeout},
      {"certificate for another name", "localhost", peer_.port("wrongname"), "ssl", "x", kInsecure},
      {"no STARTTLS offered", "localhost", peer_.port("plain"), "starttls", "x", kInsecure},
      {"TLS spoken to a plain port", "localhost", peer_.port("starttls"), "ssl", "x", kInsecure},
  };
  // Only the silent server is waited for a short time: every other answer may take what a busy
  // machine needs.
  TransportOptions quick = sending_options();
  quick.timeout = std::chrono::milliseconds(1500);
  for (const Case& c : cases) {
    configure(c.host, c.port, c.security, c.password);
    const TransportOptions& options = c.port == silent.port() ? quick : sending_options();
    EXPECT_EQ(email_send_test_task({address_, ""}, options), c.expected) << c.name;
  }
  // The password never travelled to the server that offered no STARTTLS.
  EXPECT_EQ(peer_.auth_log().find("plain "), std::string::npos) << peer_.auth_log();
  EXPECT_TRUE(peer_.messages().empty());
}

TEST_F(EmailSend, NoPasswordStillConvertsFirst) {
  configure("localhost", peer_.port("tls"), "ssl", nullptr);
  int conversions = 0;
  const PdfConverter to_pdf = [&](const std::string&) {
    ++conversions;
    return std::variant<std::string, velmora::pdf::PdfFailure>(std::string("%PDF"));
  };
  EXPECT_EQ(email_send_document_task(document(), to_pdf), kNoPassword);
  EXPECT_EQ(conversions, 1);
  // A conversion failure is the answer of a message that could be sent.
  const PdfConverter failing = [](const std::string&) {
    return std::variant<std::string, velmora::pdf::PdfFailure>(velmora::pdf::PdfFailure{"Document non converti."});
  };
  EXPECT_EQ(email_send_document_task(document(), failing), "Document non converti.");
}

// Every refusal of the message comes before the conversion, the longest step: a document is never
// converted for a message that cannot be sent.
TEST(EmailMessage, RefusedBeforeTheConversionAndNoLineBreakReachesAHeader) {
  int conversions = 0;
  const PdfConverter to_pdf = [&](const std::string&) {
    ++conversions;
    return std::variant<std::string, velmora::pdf::PdfFailure>(std::string("%PDF"));
  };
  struct Case {
    const char* name;
    std::function<void(EmailSendDocumentArgs&)> change;
    std::string expected;  // exact text, or a prefix ending with ": "
  };
  const Case cases[] = {
      {"sender", [](auto& a) { a.sender_email = " pas une adresse "; }, "Adresse email invalide: pas une adresse"},
      {"sender name", [](auto& a) { a.sender_name = "X\r\nBcc: y@z.tn"; }, "Adresse email invalide: s@v.tn"},
      {"recipient", [](auto& a) { a.to = {"a@b.tn\r\nBcc: y@z.tn"}; }, "Adresse email invalide: a@b.tn\r\nBcc: y@z.tn"},
      {"recipient with a name", [](auto& a) { a.to = {"Nom <a@b.tn>"}; }, "Adresse email invalide: Nom <a@b.tn>"},
      // The send dialog's own check lets these through.
      {"recipient with an accent", [](auto& a) { a.to = {"élise@b.tn"}; }, "Adresse email invalide: élise@b.tn"},
      {"recipient with two full stops", [](auto& a) { a.to = {"a..b@c.tn"}; }, "Adresse email invalide: a..b@c.tn"},
      {"first bad copy after good recipients",
       [](auto& a) {
         a.cc = {"ok@b.tn", "x@", "y@"};
       },
       "Adresse email invalide: x@"},
      {"subject", [](auto& a) { a.subject = "Facture\r\nBcc: y@z.tn"; },
       "Message invalide: l'objet contient un saut de ligne"},
      {"subject not UTF-8", [](auto& a) { a.subject = "Facture \xE9t\xE9"; },
       "Message invalide: l'objet n'est pas un texte UTF-8 valide"},
      {"file name", [](auto& a) { a.filename = "a\n.pdf"; },
       "Message invalide: le nom de la pièce jointe contient un caractère de contrôle"},
      {"no file name", [](auto& a) { a.filename = ""; }, "Message invalide: la pièce jointe n'a pas de nom de fichier"},
  };
  for (const Case& c : cases) {
    EmailSendDocumentArgs args{"s@v.tn", "S", {"a@b.tn"}, {}, "Sujet", "Corps", "<p></p>", "f.pdf"};
    c.change(args);
    conversions = 0;
    const auto failure = email_send_document_task(args, to_pdf);
    ASSERT_TRUE(failure) << c.name;
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(failure->starts_with(c.expected)) << c.name << ": " << *failure;
    } else {
      EXPECT_EQ(*failure, c.expected) << c.name;
    }
    EXPECT_EQ(conversions, 0) << c.name;
  }
}

TEST(EmailMessage, NoRecipientIsRefusedBeforeAnyWork) {
  for (const std::vector<std::string>& to : {std::vector<std::string>{}, std::vector<std::string>{" ", "\t"}}) {
    std::optional<webshell::Answer> answer;
    // The answer arrives at once, on the calling thread: nothing was handed to the blocking pool.
    email_send_document({"s@v.tn", "S", to, {"c@v.tn"}, "Sujet", "Corps", "<p></p>", "f.pdf"},
                        webshell::Responder([&](webshell::Answer a) { answer = std::move(a); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, "Renseignez au moins un destinataire.");
  }
}

// A client's description of a failure and the French text it is sorted to.
struct FailureCase {
  const char* description;
  const char* expected;
};

TEST(EmailMessage, FailureMapping) {
  using Case = FailureCase;
  for (const Case& c : {
           Case{"permanent error (535): Authentication failed", kRefused},
           Case{"permanent error (534): Username and Password not accepted", kRefused},
           Case{"network error: timed out: SSL connection timeout", kTimeout},  // not a TLS failure
           Case{"tls error: SSL certificate problem: unable to get local issuer certificate", kInsecure},
           Case{"network error: failed to resolve the server name: Could not resolve host: x", kUnreachable},
           Case{"network error: Connexion refusée (os error 111)", kUnreachable},
           Case{"permanent error (535): Authentication failed: 535", kRefused},
           Case{"permanent error (535): 535-5.7.8 Credentials rejected", kRefused},
           // 535 only as the server's reply code: never digits of a port, a duration or a name.
           Case{"network error: Failed to connect to 127.0.0.1 port 53512 after 0 ms: Couldn't connect to server: "
                "Connexion refusée (os error 111)",
                kUnreachable},
           Case{"network error: Failed to connect to smtp.b.tn port 465 after 535 ms: Couldn't connect to server: "
                "Connexion refusée (os error 111)",
                kUnreachable},
           Case{"network error: timed out: Connection timed out after 40535 milliseconds", kTimeout},
           Case{"network error: failed to resolve the server name: Could not resolve host: smtp535.b.tn", kUnreachable},
           Case{"permanent error (550): RCPT failed", "Échec de l'envoi: permanent error (550): RCPT failed"},
       }) {
    EXPECT_EQ(classify_send_failure(c.description), c.expected) << c.description;
  }
}

// A Turkish locale, generated for the test in a folder of its own and made the process's locale as
// the window's start makes the user's; the former locale comes back on destruction.
class TurkishLocale {
 public:
  TurkishLocale() : former_(std::setlocale(LC_ALL, nullptr)) {
    const auto made = testing_support::run_process(
        {"/usr/bin/localedef", "-i", "tr_TR", "-f", "UTF-8", (folder_.path() / "tr_TR.UTF-8").string()});
    failure_ = made.err;
    setenv("LOCPATH", folder_.path().c_str(), 1);
    active_ = made.exit_code == 0 && std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
  }
  ~TurkishLocale() {
    std::setlocale(LC_ALL, former_.c_str());
    unsetenv("LOCPATH");
  }
  TurkishLocale(const TurkishLocale&) = delete;
  TurkishLocale& operator=(const TurkishLocale&) = delete;
  bool active() const { return active_; }
  const std::string& failure() const { return failure_; }

 private:
  testing_support::TempDir folder_;
  std::string former_;
  std::string failure_;
  bool active_ = false;
};

// There the C library lower-cases "I" to itself (its lower case is the dotless i): a reply written
// in capitals is sorted as in any other locale.
TEST(EmailMessage, FailureMappingUnderATurkishLocale) {
  const TurkishLocale turkish;
  ASSERT_TRUE(turkish.active()) << "tr_TR.UTF-8 could not be generated (Debian package locales): " << turkish.failure();
  // The locale has the trait (compared with "i": the compiler takes the C library's lower case for
  // never a capital, and would answer a comparison with "I" itself).
  volatile unsigned char capital = 'I';
  ASSERT_NE(std::tolower(capital), 'i');
  using Case = FailureCase;
  for (const Case& c : {
           Case{"SSL CERTIFICATE PROBLEM: SELF SIGNED CERTIFICATE", kInsecure},
           Case{"network error: Connection TIMED OUT after 40000 milliseconds", kTimeout},
           Case{"Couldn't connect to server: CONNECTION REFUSED", kUnreachable},
       }) {
    EXPECT_EQ(classify_send_failure(c.description), c.expected) << c.description;
  }
  // The automatic setup's reading of a refused password.
  EXPECT_TRUE(names_credentials_refusal("permanent error (534): AUTHENTICATION FAILED"));
  EXPECT_TRUE(names_credentials_refusal("login denied: 5.7.8 INVALID CREDENTIALS"));
  EXPECT_FALSE(names_credentials_refusal("network error: CONNECTION REFUSED"));
}

TEST_F(EmailSend, DocumentConvertedByTheRealBrowser) {
  configure("localhost", peer_.port("tls"), "ssl");
  auto args = document();
  args.html = "<!doctype html><html><body><h1>Facture N° 1</h1></body></html>";
  const auto answer = await_answer([&](webshell::Responder r) { email_send_document(args, std::move(r)); });
  ASSERT_TRUE(answer.ok) << answer.value;
  const auto messages = peer_.messages();
  ASSERT_EQ(messages.size(), 1u);
  const json mail = parse_mail(messages[0]["eml"]);
  ASSERT_EQ(mail["parts"].size(), 2u);
  EXPECT_TRUE(decode(mail["parts"][1]).starts_with("%PDF-"));
}

}  // namespace
