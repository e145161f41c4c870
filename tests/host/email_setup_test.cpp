// Automatic setup: the candidate list, and the search against loopback servers reached through the
// transport's host mapping (nothing leaves the machine).
#include <glib.h>
#include <gtest/gtest.h>

#include "src/email/credential_store.hpp"
#include "src/email/email_commands.hpp"
#include "src/email/smtp_setup.hpp"
#include "support/smtp_peer.hpp"

namespace velmora::email {
void PrintTo(const SmtpCandidate& c, std::ostream* out) {
  *out << config_to_json_text(c.config) << (c.is_fallback ? " fallback" : "");
}
}  // namespace velmora::email

namespace {

using namespace velmora::email;
using testing_support::SmtpPeer;

const char* kNotFound =
    "Impossible de trouver automatiquement le serveur d'envoi de cette adresse. Utilisez les options avancées.";
const char* kRefused =
    "Le serveur a refusé la connexion. Vérifiez l'adresse email de la société et le mot de passe (mot de passe "
    "d'application si votre fournisseur l'exige).";

void store_config(const std::string& address, const SmtpConfig& config) {
  auto entry = CredentialEntry::open(kSmtpConfigService, address);
  ASSERT_TRUE(entry.entry) << entry.failure;
  ASSERT_FALSE(entry.entry->write(config_to_json_text(config)));
}

TEST(EmailSetupCandidates, OrderAndDeduplication) {
  const std::string guessed = testing_support::unique_address("velmora.test");
  const std::vector<SmtpCandidate> usual = {
      {{"mail.velmora.test", 465, "ssl"}, false},       {{"smtp.velmora.test", 465, "ssl"}, false},
      {{"mail.velmora.test", 587, "starttls"}, false},  {{"smtp.velmora.test", 587, "starttls"}, false},
      {{kMicrosoft365SmtpHost, 587, "starttls"}, true}, {{kGoogleSmtpHost, 465, "ssl"}, true},
  };
  EXPECT_EQ(setup_candidates(guessed), usual);

  // Stored settings come first; one equal in host and port to a later candidate replaces it.
  store_config(guessed, {"smtp.velmora.test", 587, "ssl"});
  auto with_stored = usual;
  with_stored.erase(with_stored.begin() + 3);
  with_stored.insert(with_stored.begin(), {{"smtp.velmora.test", 587, "ssl"}, false});
  EXPECT_EQ(setup_candidates(guessed), with_stored);

  const std::string preset = testing_support::unique_address("gmail.com");
  EXPECT_EQ(setup_candidates(preset), (std::vector<SmtpCandidate>{{{kGoogleSmtpHost, 465, "ssl"}, false}}));
  store_config(preset, {kGoogleSmtpHost, 465, "starttls"});
  EXPECT_EQ(setup_candidates(preset), (std::vector<SmtpCandidate>{{{kGoogleSmtpHost, 465, "starttls"}, false}}));

  EXPECT_TRUE(setup_candidates(testing_support::unique_address("") /* ends with "@" */).empty());
}

class EmailSetup : public ::testing::Test {
 protected:
  const std::string address_ = "Compta." + testing_support::unique_address("velmora.test");
  SmtpPeer peer_{address_};
  testing_support::SilentServer silent_;
  const uint16_t closed_ = testing_support::closed_port();

  // Every candidate of the address goes to loopback: unlisted ones to a closed port. The search's
  // own time-out per candidate: a short one would fail a real server slowed by a busy machine.
  TransportOptions options(std::map<std::string, uint16_t> targets) const {
    TransportOptions out = setup_options();
    for (const char* name : {"mail.velmora.test:465", "smtp.velmora.test:465", "mail.velmora.test:587",
                             "smtp.velmora.test:587", "smtp.office365.com:587", "smtp.gmail.com:465"}) {
      const auto target = targets.find(name);
      out.connect_to.push_back(std::string(name) +
                               ":127.0.0.1:" + std::to_string(target == targets.end() ? closed_ : target->second));
    }
    return out;
  }
};

TEST_F(EmailSetup, FirstServerThatAcceptsIsStored) {
  const auto result = email_setup_task(address_, testing_support::kPeerPassword,
                                       options({{"smtp.velmora.test:465", silent_.port()},
                                                {"mail.velmora.test:587", peer_.port("plain")},
                                                {"smtp.velmora.test:587", peer_.port("starttls")},
                                                {"smtp.office365.com:587", peer_.port("starttls")}}));
  ASSERT_TRUE(std::holds_alternative<SmtpConfig>(result)) << std::get<std::string>(result);
  EXPECT_EQ(std::get<SmtpConfig>(result), (SmtpConfig{"smtp.velmora.test", 587, "starttls"}));
  EXPECT_EQ(email_get_config({address_}).value.dump(),
            R"({"host":"smtp.velmora.test","port":587,"security":"starttls"})");
  EXPECT_EQ(email_has_password({address_}).value, true);
  auto entry = CredentialEntry::open(kPasswordService, address_);
  EXPECT_EQ(entry.entry->read().secret, testing_support::kPeerSecret);
  // Tried once, with the trimmed address and the password without its blanks; no mail was sent.
  EXPECT_EQ(peer_.auth_log(), "starttls LOGIN " + address_ + " ok\n");
  EXPECT_TRUE(peer_.messages().empty());
}

TEST_F(EmailSetup, NothingFoundOrRefused) {
  struct Case {
    const char* name;
    const char* password;
    std::map<std::string, uint16_t> targets;
    const char* expected;
  };
  const Case cases[] = {
      {"guessed host refuses the password", "wrong", {{"mail.velmora.test:465", peer_.port("tls")}}, kRefused},
      {"only the shared providers refuse",
       "wrong",
       {{"smtp.office365.com:587", peer_.port("starttls")}, {"smtp.gmail.com:465", peer_.port("tls")}},
       kNotFound},
      {"session unusable after AUTH",
       testing_support::kPeerPassword,
       {{"mail.velmora.test:465", peer_.port("badnoop")}},
       kNotFound},
      {"certificate for another name", "wrong", {{"mail.velmora.test:465", peer_.port("wrongname")}}, kNotFound},
      {"nothing answers", testing_support::kPeerPassword, {}, kNotFound},
  };
  for (const Case& c : cases) {
    const auto result = email_setup_task(address_, c.password, options(c.targets));
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
    EXPECT_EQ(std::get<std::string>(result), c.expected) << c.name;
  }
  // A search that finds nothing changes nothing.
  EXPECT_EQ(email_has_password({address_}).value, false);
  EXPECT_EQ(email_get_config({address_}).value["host"], "mail.velmora.test");
}

TEST(EmailSetupCommand, ChecksInOrder) {
  struct Case {
    EmailSetupArgs args;
    const char* expected;
  };
  // Only the refusals before any connection: a real search would reach the shared providers off this
  // machine (the search itself is tested above through the loopback mapping).
  for (const Case& c : {Case{{" ", " "}, "Renseignez d'abord l'email de la société."},
                        Case{{"a@b.tn", " \u00a0 "}, "Le mot de passe est vide."}}) {
    std::optional<webshell::Answer> answer;
    email_setup(c.args, webshell::Responder([&](webshell::Answer a) { answer = std::move(a); }));
    const gint64 deadline = g_get_monotonic_time() + 30 * G_TIME_SPAN_SECOND;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, c.expected);
  }
}

}  // namespace
