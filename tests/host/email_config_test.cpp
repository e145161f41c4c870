// SMTP settings, their JSON form, their resolution and the five settings commands, against the real
// Secret Service (gnome-keyring under tests/support/with-session.sh).
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/email/credential_store.hpp"
#include "src/email/email_commands.hpp"
#include "src/email/smtp_config.hpp"
#include "support/smtp_peer.hpp"
#include "support/test_support.hpp"

namespace {

using namespace velmora::email;
using testing_support::unique_address;

}  // namespace

namespace velmora::email {
// Checks SMTP settings from the text functions up to the commands that store them. The first tests
// cover JSON reading, white space and domains; the next resolve an address to a stored record, a
// known provider or a guess; the last run the commands against the keyring and, in a child
// process, without one. Entries live in a keyring shared by all the tests, so those that store
// something use a unique address. GoogleTest finds this printer by the namespace of its argument,
// so it must stay in that of SmtpConfig; failed comparisons then show the settings as JSON.
void PrintTo(const SmtpConfig& config, std::ostream* out) { *out << config_to_json_text(config); }
}  // namespace velmora::email

namespace {

// Gives the text of a refusal. A value that is not a string comes back as its JSON, so the
// caller's comparison fails and shows it, where a direct conversion would throw.
std::string rejection(const webshell::Answer& answer) {
  EXPECT_FALSE(answer.ok) << answer.value.dump();
  return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
}

// Writes to the keyring without the checks of email_save_config, to plant records that the command
// would refuse. The address is used as it is, so it must already be trimmed and in small letters,
// the form under which the commands look it up. A failed ASSERT leaves this helper only, not the
// test that called it.
void store_raw(const char* service, const std::string& address, const std::string& secret) {
  auto opened = CredentialEntry::open(service, address);
  ASSERT_TRUE(opened.entry) << opened.failure;
  ASSERT_FALSE(opened.entry->write(secret));
}

TEST(SmtpConfigJson, CompactInOrderAndStrictOnReading) {
  EXPECT_EQ(config_to_json_text({"smtp.example.tn", 587, "starttls"}),
            R"({"host":"smtp.example.tn","port":587,"security":"starttls"})");
  EXPECT_EQ(config_from_json_text(" \n{\"security\":\"ssl\",\"port\":465,\"host\":\"h\"}\t"),
            (SmtpConfig{"h", 465, "ssl"}));
  // Each object here breaks a single rule, so a reader that loosens one of them fails on its own
  // line. 65536 is one past the largest port, 65535.
  for (const char* bad :
       {R"({"host":"h","port":465})",                              // key missing
        R"({"host":"h","host":"g","port":465,"security":"ssl"})",  // key repeated
        R"({"host":"h","port":"465","security":"ssl"})",           // port as text
        R"({"host":"h","port":465.5,"security":"ssl"})", R"({"host":"h","port":65536,"security":"ssl"})",
        R"({"host":"h","port":-1,"security":"ssl"})", R"({"host":1,"port":465,"security":"ssl"})",
        R"({"host":"h","port":465,"security":"ssl"} x)",  // characters after the object
        R"(["h",465,"ssl"])", "not json", ""}) {
    EXPECT_FALSE(config_from_json_text(bad)) << bad;
  }
}

TEST(SmtpConfigText, WhiteSpaceAccountAndDomain) {
  // The no-break space (U+00A0) and the ideographic space (U+3000) go as well as the ASCII blanks,
  // inside the text and at its end. trim_unicode, by contrast, keeps the blanks between words.
  EXPECT_EQ(strip_whitespace("abcd efgh\u00a0ijkl\u3000mnop\t\r\n"), "abcdefghijklmnop");
  EXPECT_EQ(trim_unicode("\u2003 a b \u00a0"), "a b");
  EXPECT_EQ(account_for("  Contact@Société.TN \n"), "contact@société.tn");
  struct Case {
    const char* address;
    const char* domain;
  };
  for (const Case& c : {Case{"a@b@Example.TN", "example.tn"}, Case{"Sans-Arobase", "sans-arobase"}, Case{"   ", ""},
                        Case{"fin@", ""}}) {
    EXPECT_EQ(email_domain(c.address), c.domain) << c.address;
  }
}

TEST(SmtpConfigResolve, PresetThenGuessWhenNothingStored) {
  struct Case {
    std::string address;
    SmtpConfig expected;
  };
  // A new local part for each run, so that no record left in the keyring can answer in place of
  // the preset or the guess.
  const std::string unique = unique_address();
  const std::string local = unique.substr(0, unique.find('@'));
  // A provider is matched on the whole domain, whatever its capitals. Any other domain gets
  // "mail." before it, port 465 and ssl, so "mail.gmail.com" becomes "mail.mail.gmail.com". An
  // empty domain gives an empty host, not a bare "mail.".
  for (const Case& c : {
           Case{local + "@GMail.com", {kGoogleSmtpHost, 465, "ssl"}},
           Case{local + "@hotmail.fr", {"smtp-mail.outlook.com", 587, "starttls"}},
           Case{local + "@me.com", {"smtp.mail.me.com", 587, "starttls"}},
           Case{local + "@mail.gmail.com", {"mail.mail.gmail.com", 465, "ssl"}},  // no sub-domain matching
           Case{local + "@a@societe.tn", {"mail.societe.tn", 465, "ssl"}},
           Case{local, {"mail." + local, 465, "ssl"}},
           Case{" ", {"", 465, "ssl"}},
           Case{local + "@", {"", 465, "ssl"}},
       }) {
    EXPECT_EQ(resolve_smtp_config(c.address), c.expected) << c.address;
  }
}

TEST(EmailCommands, SavedSettingsAreFoundWhateverTheCapitalsAndBlanks) {
  const std::string address = unique_address("societe.tn");
  // The blanks around the address and the host are dropped before storing, as the answer below
  // shows. Port 2525 and starttls differ from the guess for this domain (465, ssl), so that answer
  // can only come from the stored record.
  EXPECT_TRUE(email_save_config({"  " + address + " ", "  smtp.societe.tn\t", 2525, "starttls"}).ok);
  std::string upper = address;
  // The cast to unsigned char is needed because std::toupper is undefined for a negative char.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto answer = email_get_config({upper});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value.dump(), R"({"host":"smtp.societe.tn","port":2525,"security":"starttls"})");

  // A stored record with a blank host, or not JSON at all, is ignored.
  store_raw(kSmtpConfigService, address, R"({"host":"  ","port":25,"security":"ssl"})");
  // The record is dropped as a whole: the port is the guessed 465, not the stored 25.
  EXPECT_EQ(email_get_config({address}).value.dump(), R"({"host":"mail.societe.tn","port":465,"security":"ssl"})");
  store_raw(kSmtpConfigService, address, "{oops");
  EXPECT_EQ(email_get_config({address}).value["host"], "mail.societe.tn");
}

TEST(EmailCommands, SaveConfigChecksInOrder) {
  struct Case {
    EmailSaveConfigArgs args;
    const char* failure;
  };
  // Each case is also wrong in the fields checked later, or has a single fault, so the message
  // shows which check comes first: address, host, port, then security. The security word must
  // match exactly; it is neither trimmed nor put in small letters, unlike the address.
  for (const Case& c : {
           Case{{" ", "", 0, "x"}, "Renseignez d'abord l'email de la société."},
           Case{{"a@b.tn", "  ", 0, "x"}, "Serveur SMTP invalide."},
           Case{{"a@b.tn", "smtp b.tn", 0, "x"}, "Serveur SMTP invalide."},
           Case{{"a@b.tn", "smtp.b.tn", 0, "x"}, "Port SMTP invalide."},
           Case{{"a@b.tn", "smtp.b.tn", 465, "SSL"}, "Sécurité SMTP invalide."},
           Case{{"a@b.tn", "smtp.b.tn", 465, " ssl"}, "Sécurité SMTP invalide."},
       }) {
    EXPECT_EQ(rejection(email_save_config(c.args)), c.failure) << c.args.host << "/" << c.args.security;
  }
}

TEST(EmailCommands, PasswordLifecycle) {
  const std::string address = unique_address();
  EXPECT_EQ(email_has_password({address}).value, false);
  // A blank address has no password and is no failure here, whereas saving under an empty one is
  // refused.
  EXPECT_EQ(email_has_password({"  "}).value, false);
  EXPECT_EQ(rejection(email_save_password({"", "secret"})), "Renseignez d'abord l'email de la société.");
  // White space is removed before the check for emptiness, the no-break space included, so this
  // password counts as empty.
  EXPECT_EQ(rejection(email_save_password({address, " \u00a0\t"})), "Le mot de passe d'application est vide.");
  EXPECT_TRUE(email_delete_password({address}).ok);  // nothing stored yet: no failure

  ASSERT_TRUE(email_save_config({address, "smtp.velmora.test", 587, "starttls"}).ok);
  ASSERT_TRUE(email_save_password({" " + address, "abcd efgh ijkl mnop"}).ok);
  EXPECT_EQ(email_has_password({address}).value, true);
  // Reads the entry directly, since the commands only tell whether a password exists. It was saved
  // under an address with a leading blank, and its four groups of letters must come back joined.
  auto opened = CredentialEntry::open(kPasswordService, address);
  ASSERT_TRUE(opened.entry);
  EXPECT_EQ(opened.entry->read().secret, "abcdefghijklmnop");

  EXPECT_TRUE(email_delete_password({address}).ok);
  EXPECT_EQ(email_has_password({address}).value, false);
  // The same open entry is read again after the deletion, so it must report what the keyring holds
  // now, not the secret it returned before.
  const auto missing = opened.entry->read();
  // The flag sets an absent entry apart from a keyring that failed.
  EXPECT_TRUE(missing.error.missing);
  EXPECT_EQ(missing.error.description, "No matching entry found in secure storage");
  // The settings entry stays.
  EXPECT_EQ(email_get_config({address}).value["host"], "smtp.velmora.test");
}

// What the user reads where no keyring can be reached: what is missing and what to do.
const std::string kNoKeyring =
    "Coffre d'identifiants indisponible: aucun trousseau de clés de session de bureau n'est accessible ici, "
    "et le mot de passe d'envoi ne peut être gardé nulle part ailleurs. Lancez l'application depuis une "
    "session de bureau (dans sa fenêtre) pour configurer l'envoi d'emails.";

// Null means that there is no problem; without a keyring the same command answers with the text
// above.
TEST(EmailCommands, TheKeyringOfTheSessionIsReachable) { EXPECT_EQ(email_keyring_problem().value, nullptr); }

// Runs in a child process whose session bus leads nowhere, or that has none (see the test below).
TEST(EmailCommands, WithoutSecretServiceChild) {
  // In an ordinary run this test is skipped; only the parent test below sets the variable.
  if (!std::getenv("VELMORA_EXPECT_NO_SECRET_SERVICE")) GTEST_SKIP() << "run by WithoutSecretService";
  // Must come before the first command, which would look for the bus. DISPLAY goes too, because
  // D-Bus can use it to find or start a session bus when no address is given.
  if (std::getenv("VELMORA_NO_SESSION_BUS")) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
  }
  // Reading does not fail without a keyring: no password is reported, and the settings are those
  // guessed from the domain. Saving and deleting must say why they cannot work, even a deletion
  // with nothing stored, which succeeds when the keyring is there.
  EXPECT_EQ(email_has_password({"a@b.tn"}).value, false);
  EXPECT_EQ(email_get_config({"a@b.tn"}).value.dump(), R"({"host":"mail.b.tn","port":465,"security":"ssl"})");
  for (const auto& answer : {email_save_password({"a@b.tn", "pw"}), email_delete_password({"a@b.tn"}),
                             email_save_config({"a@b.tn", "smtp.b.tn", 465, "ssl"})}) {
    EXPECT_EQ(rejection(answer), kNoKeyring);
  }
  EXPECT_EQ(email_keyring_problem().value, kNoKeyring);
}

// Runs the child test in a process of its own for each case, because the environment belongs to
// the whole process and changing it here would reach the other tests.
TEST(EmailCommands, WithoutSecretService) {
  const std::vector<testing_support::Env> cases = {
      {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},  // a bus that is gone
      {{"VELMORA_NO_SESSION_BUS", "1"}},                             // no desktop session at all
  };
  // Copied, not referenced, because a variable is added to each environment and the list is const.
  for (auto env : cases) {
    env["VELMORA_EXPECT_NO_SECRET_SERVICE"] = "1";
    // On Linux /proc/self/exe is the running program, so the child is this same test binary,
    // limited by the filter to one test.
    const auto result =
        testing_support::run_process({"/proc/self/exe", "--gtest_filter=EmailCommands.WithoutSecretServiceChild"}, env);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    // The exit code is not enough: it is also 0 when the child test is skipped or when the filter
    // matches nothing. Only a test that really ran is counted as passed.
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
  }
}

}  // namespace
