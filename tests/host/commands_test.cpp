// The native command table: exact name matching, argument decoding and its texts, and the logo
// read as a data URL.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "src/lib/commands.hpp"
#include "src/webshell/runtime.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome {
  bool handled = false;
  std::optional<webshell::Answer> answer;
};

// Dispatches on this thread (marked as the main thread) and captures a synchronous answer.
Outcome dispatch(const std::string& command, json args) {
  webshell::mark_main_thread();
  Outcome outcome;
  webshell::Invocation invocation;
  invocation.command = command;
  invocation.args = std::move(args);
  webshell::Responder responder([&outcome](webshell::Answer answer) { outcome.answer = std::move(answer); });
  outcome.handled = velmora::invoke_dispatch(invocation, responder);
  return outcome;
}

std::string rejection(const std::string& command, json args) {
  auto outcome = dispatch(command, std::move(args));
  EXPECT_TRUE(outcome.handled) << command;
  if (!outcome.answer || outcome.answer->ok) {
    ADD_FAILURE() << command << " was not rejected";
    return {};
  }
  return outcome.answer->value.get<std::string>();
}

const json kDocument = {{"senderEmail", "a@b.tn"}, {"senderName", "Société"}, {"to", {"c@d.tn"}},
                        {"cc", json::array()},     {"subject", "Facture"},    {"body", "Bonjour"},
                        {"html", "<p>x</p>"},      {"filename", "f.pdf"}};

json without(json record, const std::string& key) {
  record.erase(key);
  return record;
}

json with(json record, const std::string& key, json value) {
  record[key] = std::move(value);
  return record;
}

TEST(NativeCommands, NamesMatchExactly) {
  EXPECT_EQ(velmora::native_commands().size(), 10u);
  for (const auto name : velmora::native_commands()) {
    std::string upper(name);
    upper[0] = static_cast<char>(std::toupper(upper[0]));
    for (const std::string& variant : {upper, std::string(name) + " ", " " + std::string(name)}) {
      EXPECT_FALSE(dispatch(variant, json::object()).handled) << "'" << variant << "'";
    }
    EXPECT_TRUE(dispatch(std::string(name), json::object()).handled) << name;
  }
}

TEST(NativeCommands, DecodingFailuresNameTheFirstBadKey) {
  const std::string save_config = "invalid args `port` for command `email_save_config`: ";
  const json config = {{"email", "a@b.tn"}, {"host", "smtp.b.tn"}, {"security", "ssl"}};
  struct Case {
    std::string command;
    json args;
    std::string expected;  // the whole text, or its beginning when it ends with ": "
  };
  const Case cases[] = {
      {"email_get_config", json::object(),
       "invalid args `email` for command `email_get_config`: command email_get_config missing required key email"},
      {"email_get_config",
       {{"email", 5}},
       "invalid args `email` for command `email_get_config`: invalid type: integer `5`, expected a string"},
      {"email_has_password",
       {{"email", nullptr}},
       "invalid args `email` for command `email_has_password`: invalid type: null, expected a string"},
      {"email_save_config", with(config, "port", 70000), save_config},
      {"email_save_config", with(config, "port", -1), save_config},
      {"email_save_config", with(config, "port", "25"), save_config},
      {"email_save_config", with(config, "port", 25.5), save_config},
      // Members are read in order: the missing host is reported, not the bad port after it.
      {"email_save_config",
       {{"email", "a@b.tn"}, {"port", "x"}},
       "invalid args `host` for command `email_save_config`: command email_save_config missing required key host"},
      {"email_send_document", without(kDocument, "cc"),
       "invalid args `cc` for command `email_send_document`: command email_send_document missing required key cc"},
      {"email_send_document", with(kDocument, "to", "c@d.tn"), "invalid args `to` for command `email_send_document`: "},
      {"email_send_document", with(kDocument, "to", {"c@d.tn", 3}),
       "invalid args `to` for command `email_send_document`: "},
      {"generate_pdf",
       {{"html", "<p>x</p>"}},
       "invalid args `filename` for command `generate_pdf`: command generate_pdf missing required key filename"},
      {"read_image_as_data_url",
       {{"$bytes", "AAEC"}},
       "invalid args `path` for command `read_image_as_data_url`: command read_image_as_data_url expected a value "
       "for key path but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    const auto text = rejection(c.command, c.args);
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(text.starts_with(c.expected) && text.size() > c.expected.size()) << c.args.dump() << " -> " << text;
    } else {
      EXPECT_EQ(text, c.expected) << c.args.dump();
    }
  }
}

// Valid records reach the command bodies; port 0 and unknown extra members are not the table's
// business. Each record is one its body refuses with its own French text, so the keyring is not
// written and no server is contacted; asynchronous bodies answer through the main loop.
TEST(NativeCommands, ValidRecordsReachTheirBodies) {
  const json config = {{"email", "a@b.tn"}, {"host", "h"}, {"port", 0}, {"security", "ssl"}, {"extra", true}};
  struct Case {
    std::string command;
    json args;
    std::string expected;
  };
  const Case cases[] = {
      {"email_save_config", config, "Port SMTP invalide."},
      {"email_save_password", {{"email", "a@b.tn"}, {"password", " "}}, "Le mot de passe d'application est vide."},
      {"email_setup", {{"email", "a@b.tn"}, {"password", " "}}, "Le mot de passe est vide."},
      {"email_send_test",
       {{"email", "pas une adresse"}, {"senderName", "S"}},
       "Adresse email invalide: pas une adresse"},
      {"email_send_document", with(kDocument, "to", {" "}), "Renseignez au moins un destinataire."},
  };
  for (const auto& c : cases) {
    webshell::mark_main_thread();
    std::optional<webshell::Answer> answer;
    webshell::Invocation invocation;
    invocation.command = c.command;
    invocation.args = c.args;
    webshell::Responder responder([&answer](webshell::Answer a) { answer = std::move(a); });
    EXPECT_TRUE(velmora::invoke_dispatch(invocation, responder)) << c.command;
    const gint64 deadline = g_get_monotonic_time() + 30 * G_TIME_SPAN_SECOND;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_FALSE(answer->ok) << c.command;
    EXPECT_EQ(answer->value, c.expected) << c.command;
  }
}

TEST(LogoDataUrl, NameDecidesTheTypeAndTheContentIsEncoded) {
  testing_support::TempDir dir;
  auto file = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir.path() / name, std::ios::binary) << content;
    return (dir.path() / name).string();
  };
  const std::string ab = "ab";  // "YWI=": padded base64
  const std::pair<std::string, std::string> cases[] = {
      {" \t" + file("logo.PNG", ab) + " \n\u00a0", "data:image/png;base64,YWI="},
      {file("logo", ab), "data:image/png;base64,YWI="},
      {file(".hidden", ab), "data:image/png;base64,YWI="},
      {file("photo.JpEg", ab), "data:image/jpeg;base64,YWI="},
      {file("icon.svg", ab), "data:image/svg+xml;base64,YWI="},
      {file("scan.tiff", ab), "data:application/octet-stream;base64,YWI="},
      {file("name.", ab), "data:application/octet-stream;base64,YWI="},
      {file("empty.gif", ""), "data:image/gif;base64,"},
      {file("bytes.webp", std::string("\xff\xfe\x00\x01", 4)), "data:image/webp;base64,//4AAQ=="},
  };
  for (const auto& [path, expected] : cases) {
    const auto outcome = dispatch("read_image_as_data_url", {{"path", path}});
    ASSERT_TRUE(outcome.answer) << path;
    EXPECT_TRUE(outcome.answer->ok) << path;
    EXPECT_EQ(outcome.answer->value, expected) << path;
  }
  const std::pair<std::string, std::string> failures[] = {
      {" \t\n", "Chemin logo vide"},
      {"", "Chemin logo vide"},
      {(dir.path() / "missing.png").string(), "Lecture logo: No such file or directory (os error 2)"},
      {dir.path().string(), "Lecture logo: Is a directory (os error 21)"},
  };
  for (const auto& [path, expected] : failures)
    EXPECT_EQ(rejection("read_image_as_data_url", {{"path", path}}), expected);
}

// Through the real host: a declined name gets the shell's text, a known one its answer.
TEST(NativeCommandsServed, DeclinedNamesAreNotFoundAndTheLogoIsRead) {
  testing_support::ServedHost host;
  EXPECT_EQ(json::parse(testing_support::invoke_over_http(host, "Generate_pdf")),
            (json{{"ok", false}, {"value", "Command Generate_pdf not found"}}));
  EXPECT_EQ(json::parse(testing_support::invoke_over_http(host, "generate_pdf ")),
            (json{{"ok", false}, {"value", "Command generate_pdf  not found"}}));
  EXPECT_EQ(json::parse(testing_support::invoke_over_http(host, "read_image_as_data_url", R"({"path": "  "})")),
            (json{{"ok", false}, {"value", "Chemin logo vide"}}));
}

}  // namespace
