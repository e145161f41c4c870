// Every host command that receives a path, a file name or an address refuses one holding a control
// character before any other check: the system would cut the text at a NUL, so the text checked
// would not be the one acted on (a name refused whole, then written cut short).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using nlohmann::json;

// The refusal's text: `shown` is the received text with each control character as "�".
json refused(const std::string& what, const std::string& shown, const std::string& code) {
  return {{"ok", false}, {"value", what + " : « " + shown + " » contient un caractère de contrôle (" + code + ")."}};
}

json call(const ServedHost& host, const std::string& command, const json& args) {
  return json::parse(invoke_over_http(host, command, args.dump()));
}

// The arguments of a document's sending, with the sender and the attachment's name given.
json document_sending(const std::string& sender, const std::string& filename) {
  return {{"senderEmail", sender}, {"senderName", "Société"}, {"to", {"client@example.tn"}}, {"cc", json::array()},
          {"subject", "Devis"},    {"body", "Bonjour"},       {"html", "<p>x</p>"},          {"filename", filename}};
}

// One command, its arguments and its answer.
struct Case {
  const char* command;
  json args;
  json expected;
};

TEST(ControlCharacters, EveryCommandTakingAPathOrANameRefusesThemAndWritesNothing) {
  ServedHost host;
  auto call = [&](const std::string& command, const json& args) { return ::call(host, command, args); };
  const fs::path data = host.data_dir();
  const fs::path backups = host.home() / ".local/share/data.velmora.sauvegarde";
  const std::string db = "sqlite:gestion_commercial.db";
  fs::create_directories(backups);
  fs::create_directories(host.home() / "Documents");
  ASSERT_EQ(call("plugin:sql|load", {{"db", db}})["ok"], true);
  ASSERT_EQ(
      call("plugin:sql|execute", {{"db", db}, {"query", "CREATE TABLE t (v TEXT)"}, {"values", json::array()}})["ok"],
      true);

  const std::string d = data.string();
  const std::string nul(1, '\0');
  const json png = {{"$bytes", "iVBORw0KGgo="}};
  const std::vector<Case> cases = {
      // The live database's companion, reached by cutting the name at its NUL.
      {"plugin:fs|write_text_file",
       {{"path", d + "/gestion_commercial.db-journal" + nul + ".txt"}, {"data", "x"}},
       refused("Chemin refusé", d + "/gestion_commercial.db-journal�.txt", "U+0000")},
      {"plugin:fs|write_file",
       {{"path", d + "/note\n.txt"}, {"data", png}},
       refused("Chemin refusé", d + "/note�.txt", "U+000A")},
      {"plugin:fs|read_text_file", {{"path", d + "/x\x01"}}, refused("Chemin refusé", d + "/x�", "U+0001")},
      {"plugin:fs|read_file", {{"path", d + "/x\x7f"}}, refused("Chemin refusé", d + "/x�", "U+007F")},
      {"plugin:fs|exists",
       {{"path", "gestion_commercial.db" + nul}, {"options", {{"baseDir", "AppData"}}}},
       refused("Chemin refusé", "gestion_commercial.db�", "U+0000")},
      {"plugin:fs|exists",
       {{"path", "x"}, {"options", {{"baseDir", "AppData" + nul}}}},
       refused("Nom refusé", "AppData�", "U+0000")},
      {"plugin:fs|mkdir",
       {{"path", (host.home() / "Documents/a\tb").string()}},
       refused("Chemin refusé", (host.home() / "Documents/a�b").string(), "U+0009")},
      {"plugin:fs|copy_file",
       {{"fromPath", d + "/gestion_commercial.db"}, {"toPath", d + "/copie\u0085.db"}},
       refused("Chemin refusé", d + "/copie�.db", "U+0085")},
      {"plugin:fs|read_dir",
       {{"path", backups.string() + "\x1b"}},
       refused("Chemin refusé", backups.string() + "�", "U+001B")},
      {"plugin:sql|backup",
       {{"dbs", {db}}, {"path", (backups / ("a" + nul + "b")).string()}},
       refused("Chemin refusé", (backups / "a�b").string(), "U+0000")},
      {"plugin:sql|backup",
       {{"dbs", {db + nul}}, {"path", (backups / "b").string()}},
       refused("Chemin refusé", db + "�", "U+0000")},
      {"plugin:sql|load", {{"db", db + nul + "x"}}, refused("Chemin refusé", db + "�x", "U+0000")},
      {"plugin:sql|select",
       {{"db", db + "\n"}, {"query", "SELECT 1"}, {"values", json::array()}},
       refused("Chemin refusé", db + "�", "U+000A")},
      {"plugin:dialog|save",
       {{"options", {{"defaultPath", "facture" + nul + ".pdf"}}}},
       refused("Chemin refusé", "facture�.pdf", "U+0000")},
      {"plugin:dialog|open", {{"options", {{"defaultPath", "/tmp\r"}}}}, refused("Chemin refusé", "/tmp�", "U+000D")},
      {"generate_pdf",
       {{"html", "<p>x</p>"}, {"filename", "facture\r.pdf"}},
       refused("Nom refusé", "facture�.pdf", "U+000D")},
      {"email_send_document", document_sending("societe@example.tn", "devis" + nul + ".pdf"),
       refused("Nom refusé", "devis�.pdf", "U+0000")},
      {"save_logo_image",
       {{"fileName", "logo" + nul + ".png"}, {"data", png}},
       refused("Nom refusé", "logo�.png", "U+0000")},
      {"read_image_as_data_url",
       {{"path", d + "/logo/logo.png" + nul}},
       refused("Chemin refusé", d + "/logo/logo.png�", "U+0000")},
      {"plugin:opener|open_url",
       {{"url", "ftp://velmora.tn/\n"}},
       refused("Adresse refusée", "ftp://velmora.tn/�", "U+000A")},
      {"plugin:path|join", {{"paths", {d, "a" + nul}}}, refused("Chemin refusé", "a�", "U+0000")},
      {"plugin:path|basename", {{"path", d + "\x02"}}, refused("Chemin refusé", d + "�", "U+0002")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.expected) << c.command << " " << c.args.dump();

  for (const char* name : {"gestion_commercial.db-journal", "note", "x", "copie", "logo"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / name))) << name;
  }
  EXPECT_TRUE(fs::is_empty(host.home() / "Documents"));
  EXPECT_TRUE(fs::is_empty(backups));

  // The backup still works afterwards.
  const fs::path dated = backups / "sauvegarde-2026-03-01_10-00-00";
  EXPECT_EQ(call("plugin:sql|backup", {{"dbs", {db}}, {"path", dated.string()}}),
            (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(fs::is_regular_file(dated / "gestion_commercial.db"));
}

// The sender's address names the credential-store entries and the SMTP login, the SMTP host the
// server: a text cut at its NUL would reach other entries, or another server, than the one checked.
TEST(ControlCharacters, TheSendersAddressAndTheSmtpHostAreRefusedBeforeTheCredentialStoreIsTouched) {
  ServedHost host;
  auto call = [&](const std::string& command, const json& args) { return ::call(host, command, args); };
  const std::string address = "compta" + std::to_string(std::random_device()()) + "@societe.tn";
  const std::string nul(1, '\0');
  const std::string cut = address + nul + "autre";  // the account a C string would see is `address`
  const std::string shown = address + "�autre";
  const std::vector<Case> cases = {
      {"email_save_config",
       {{"email", cut}, {"host", "smtp.societe.tn"}, {"port", 465}, {"security", "ssl"}},
       refused("Adresse refusée", shown, "U+0000")},
      {"email_save_config",
       {{"email", address}, {"host", "smtp.societe.tn" + nul + ".ailleurs.tn"}, {"port", 465}, {"security", "ssl"}},
       refused("Adresse refusée", "smtp.societe.tn�.ailleurs.tn", "U+0000")},
      {"email_save_password", {{"email", cut}, {"password", "secret"}}, refused("Adresse refusée", shown, "U+0000")},
      {"email_get_config", {{"email", address + "\n"}}, refused("Adresse refusée", address + "�", "U+000A")},
      {"email_has_password", {{"email", address + "\x01"}}, refused("Adresse refusée", address + "�", "U+0001")},
      {"email_delete_password", {{"email", cut}}, refused("Adresse refusée", shown, "U+0000")},
      {"email_setup", {{"email", cut}, {"password", "secret"}}, refused("Adresse refusée", shown, "U+0000")},
      {"email_send_test",
       {{"email", address + "\x7f"}, {"senderName", "Société"}},
       refused("Adresse refusée", address + "�", "U+007F")},
      {"email_send_document", document_sending(cut, "devis.pdf"), refused("Adresse refusée", shown, "U+0000")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.expected) << c.command << " " << c.args.dump();

  // Nothing was stored for the address the cut text would have named.
  EXPECT_EQ(call("email_get_config", {{"email", address}}),
            (json{{"ok", true}, {"value", {{"host", "mail.societe.tn"}, {"port", 465}, {"security", "ssl"}}}}));
  EXPECT_EQ(call("email_has_password", {{"email", address}}), (json{{"ok", true}, {"value", false}}));
}

}  // namespace
