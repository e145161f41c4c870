// The native command table: exact name matching, argument decoding and its texts, and the logo
// read as a data URL (images only, within the grants, off the main thread).
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "src/lib/commands.hpp"
#include "src/lib/logo_data_url.hpp"
#include "src/lib/logo_upload.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/runtime.hpp"
#include "support/swapped_folder.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::file_bytes;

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
  EXPECT_EQ(velmora::native_commands().size(), 13u);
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
      {"render_pdf", json::object(),
       "invalid args `html` for command `render_pdf`: command render_pdf missing required key html"},
      {"save_logo_image",
       {{"fileName", "logo.png"}, {"data", "iVBORw0KGgo="}},
       "invalid args `data` for command `save_logo_image`: invalid type: string \"iVBORw0KGgo=\", expected bytes"},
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

const std::string kPng = "\x89PNG\r\n\x1a\n";

// Holds any path as the command's check holds one inside its scope.
const velmora::LogoAccess kEverywhere = [](const std::string& requested) -> std::optional<webshell::HeldPath> {
  webshell::ScopeLists scopes;
  scopes.allow.push_back(json{{"path", "/**"}});
  auto checked = webshell::open_scoped_path(requested, scopes, {}, {}, webshell::PathAllowance());
  if (auto* held = std::get_if<webshell::HeldPath>(&checked)) return std::move(*held);
  return std::nullopt;
};

// Checks and reads a path the way the command does, with every path inside the scope.
webshell::Answer read_logo(const std::string& path) {
  auto checked = velmora::check_logo_path(path, kEverywhere);
  if (auto* refusal = std::get_if<webshell::Answer>(&checked)) return *refusal;
  return velmora::read_logo_file(std::get<webshell::HeldPath>(checked));
}

TEST(LogoDataUrl, OnlyARegularImageFileWithinTheLimitIsRead) {
  testing_support::TempDir dir;
  auto file = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir.path() / name, std::ios::binary) << content;
    return (dir.path() / name).string();
  };
  const std::pair<std::string, std::string> images[] = {
      {" \t" + file("logo.PNG", kPng) + " \n\u00a0", "data:image/png;base64,iVBORw0KGgo="},
      {file("photo.JpEg", "\xFF\xD8\xFF\xE0"), "data:image/jpeg;base64,/9j/4A=="},
      {file("icon.svg", "<?xml version=\"1.0\"?><svg/>"),
       "data:image/svg+xml;base64,PD94bWwgdmVyc2lvbj0iMS4wIj8+PHN2Zy8+"},
      {file("a.gif", "GIF89a"), "data:image/gif;base64,R0lGODlh"},
      {file("a.webp", std::string("RIFF\x04\0\0\0WEBP", 12)), "data:image/webp;base64,UklGRgQAAABXRUJQ"},
      {file("a.bmp", "BM"), "data:image/bmp;base64,Qk0="},
  };
  for (const auto& [path, expected] : images) {
    const auto answer = read_logo(path);
    EXPECT_TRUE(answer.ok) << path << ": " << answer.value;
    EXPECT_EQ(answer.value, expected) << path;
  }

  const std::string fifo = (dir.path() / "pipe.png").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: opening it for reading would wait for ever
  fs::create_directory(dir.path() / "photos.png");
  const std::string big = file("big.png", kPng);
  fs::resize_file(big, velmora::kLogoSizeLimit + 1);
  const std::string invalid = "Lecture logo: Invalid argument (os error 22)";
  const std::pair<std::string, std::string> refusals[] = {
      {" \t\n", "Chemin logo vide"},
      {"", "Chemin logo vide"},
      {(dir.path() / "missing.png").string(), "Lecture logo: No such file or directory (os error 2)"},
      {(dir.path() / "photos.png").string(), "Lecture logo: Is a directory (os error 21)"},
      {fifo, invalid},
      {"/dev/zero", invalid},
      {big, "Lecture logo: File too large (os error 27)"},
      {file("notes.png", "pas une image"), invalid},  // a text file renamed .png
      {file("empty.gif", ""), invalid},
      {file("logo.txt", kPng), invalid},
      {file("logo", kPng), invalid},
      {file("scan.tiff", kPng), invalid},
      {file("name.", kPng), invalid},
      {"relative/logo.png", "Lecture logo: Permission denied (os error 13)"},
  };
  for (const auto& [path, expected] : refusals) EXPECT_EQ(read_logo(path).value, expected) << path;
  // A device is refused after its opening, never read, wherever its name would lead.
  EXPECT_EQ(velmora::read_logo_file(*kEverywhere("/dev/zero")).value, invalid);
  EXPECT_EQ(velmora::read_logo_file(*kEverywhere(fifo)).value, invalid);
}

// Through the real host: the grants' scope decides, and the read never holds up the main loop.
TEST(LogoDataUrlServed, InsideTheScopeAnswersOutsideIsRefusedAndTheHostAnswersMeanwhile) {
  testing_support::TempDir outside;
  std::ofstream(outside.path() / "logo.png", std::ios::binary) << kPng;
  testing_support::ServedHost host({}, [](const fs::path& home) {
    fs::create_directories(home / "Images");
    std::ofstream(home / "Images" / "logo.png", std::ios::binary) << kPng;
    mkfifo((home / "Images" / "pipe.png").c_str(), 0600);
  });
  auto read = [&](const fs::path& path) {
    return json::parse(testing_support::invoke_over_http(host, "read_image_as_data_url", json{{"path", path}}.dump()));
  };
  EXPECT_EQ(read(host.home() / "Images" / "logo.png"),
            (json{{"ok", true}, {"value", "data:image/png;base64,iVBORw0KGgo="}}));
  const json denied = {{"ok", false}, {"value", "Lecture logo: Permission denied (os error 13)"}};
  EXPECT_EQ(read(outside.path() / "logo.png"), denied);
  EXPECT_EQ(read("/dev/zero"), denied);
  EXPECT_EQ(read("/etc/passwd"), denied);
  EXPECT_EQ(read(host.home() / "Images" / ".." / ".." / "logo.png"), denied);

  // A pipe is refused without being read: once answered, no reader holds it open (a writer that
  // asks not to wait finds none), and the host answers on.
  const fs::path pipe = host.home() / "Images" / "pipe.png";
  EXPECT_EQ(read(pipe), (json{{"ok", false}, {"value", "Lecture logo: Invalid argument (os error 22)"}}));
  const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
  const int error = writer < 0 ? errno : 0;
  if (writer >= 0) close(writer);
  EXPECT_EQ(error, ENXIO);
  EXPECT_EQ(json::parse(testing_support::invoke_over_http(host, "plugin:app|version"))["value"], "1.0.8");
}

// Browser mode's logo: the host names the place from the file name's last component alone, and
// keeps only an image within the reader's limit.
TEST(LogoUpload, KeepsAnImageUnderItsOwnNameInTheDataFolderOnly) {
  testing_support::TempDir data;
  const fs::path logo = data.path() / "logo";
  auto place = [&](const std::string& name) -> std::string {
    auto target = velmora::logo_upload_path(data.path(), name);
    if (auto* refusal = std::get_if<webshell::Answer>(&target)) return refusal->value.get<std::string>();
    return std::get<fs::path>(target).string();
  };
  const std::string bad_name = "Le nom du fichier choisi ne convient pas pour le logo.";
  const std::string not_image =
      "Le fichier choisi n'est pas une image : choisissez un fichier PNG, JPG, SVG, WebP, GIF ou BMP.";
  const std::pair<std::string, std::string> names[] = {
      {"Logo société.PNG", (logo / "Logo société.PNG").string()},
      {"../../.ssh/id.png", (logo / "id.png").string()},
      {"C:\\Users\\a\\marque.svg", (logo / "marque.svg").string()},
      {"", bad_name},
      {"images/..", bad_name},
      {"a\nb.png", "Nom refusé : « a�b.png » contient un caractère de contrôle (U+000A)."},
      {"\xFF.png", bad_name},
      {std::string(252, 'a') + ".png", bad_name},
      {"gestion_commercial.db", not_image},
      {"logo", not_image},
      {".png", not_image},
  };
  for (const auto& [name, expected] : names) EXPECT_EQ(place(name), expected) << name;

  const fs::path target = logo / "logo.png";
  auto store = [&](const fs::path& where, const std::string& content) {
    return velmora::store_logo_file(*kEverywhere(where), content);
  };
  EXPECT_EQ(store(target, kPng).value, target.string());
  EXPECT_EQ(file_bytes(target), kPng);
  // A second logo of the same name replaces the first; a refused one leaves it whole.
  const std::string larger = kPng + std::string(100, '\0');
  EXPECT_EQ(store(target, larger).value, target.string());
  const std::string mismatch =
      "Le fichier choisi n'est pas une image valide : son contenu ne correspond pas à son type.";
  EXPECT_EQ(store(target, "pas une image").value, mismatch);
  EXPECT_EQ(store(logo / "photo.jpg", kPng).value, mismatch);
  EXPECT_EQ(store(target, kPng + std::string(velmora::kLogoSizeLimit, '\0')).value,
            "L'image choisie dépasse la taille permise (5 Mo).");
  EXPECT_EQ(file_bytes(target), larger);
  std::ofstream(data.path() / "fichier") << "x";
  const auto blocked = store(data.path() / "fichier" / "logo.png", kPng);
  EXPECT_FALSE(blocked.ok);
  EXPECT_TRUE(blocked.value.get<std::string>().starts_with("Enregistrement du logo impossible : ")) << blocked.value;
}

// The logo is read and written in the folder its check held: the "logo" folder swapped for a link
// to another account's folder after the check is never reached through it, nor a link put in the
// place of a "logo" folder that did not exist yet.
TEST(LogoFiles, AFolderSwappedForALinkAfterTheCheckIsNeverReachedThroughIt) {
  const testing_support::SwappedFolder books("logo");
  const velmora::LogoAccess access = [&](const std::string& requested) -> std::optional<webshell::HeldPath> {
    auto checked = books.check(requested);
    if (auto* held = std::get_if<webshell::HeldPath>(&checked)) return std::move(*held);
    return std::nullopt;
  };
  std::ofstream(books.folder() / "logo.png", std::ios::binary) << kPng << "à nous";
  std::ofstream(books.elsewhere() / "logo.png", std::ios::binary) << kPng << "à eux";
  auto read = velmora::check_logo_path((books.folder() / "logo.png").string(), access);
  auto save = access(std::get<fs::path>(velmora::logo_upload_path(books.data(), "nouveau.png")));
  ASSERT_TRUE(std::holds_alternative<webshell::HeldPath>(read) && save);
  books.swap();

  EXPECT_EQ(velmora::read_logo_file(std::get<webshell::HeldPath>(read)).value,
            "data:image/png;base64," + webshell::base64_encode(kPng + "à nous"));
  EXPECT_TRUE(velmora::store_logo_file(std::move(*save), kPng).ok);
  EXPECT_EQ(file_bytes(books.moved() / "nouveau.png"), kPng);
  EXPECT_FALSE(fs::exists(books.elsewhere() / "nouveau.png"));

  const testing_support::SwappedFolder fresh("logo");
  fs::remove(fresh.folder());
  auto checked = fresh.check(std::get<fs::path>(velmora::logo_upload_path(fresh.data(), "logo.png")));
  ASSERT_TRUE(std::holds_alternative<webshell::HeldPath>(checked));
  fresh.swap();
  EXPECT_EQ(velmora::store_logo_file(std::get<webshell::HeldPath>(std::move(checked)), kPng).value,
            "Enregistrement du logo impossible : File exists (os error 17)");
  EXPECT_TRUE(fs::is_empty(fresh.elsewhere()));
}

// Through the real host: the kept logo is read back as the settings and printing read it, and the
// page's grants decide the place, which a link cannot move out of the data folder.
TEST(LogoUploadServed, TheKeptLogoIsReadBackAndALinkOutOfTheDataFolderIsRefused) {
  testing_support::ServedHost host;
  auto upload = [&](const std::string& name) {
    const json args = {{"fileName", name}, {"data", {{"$bytes", "iVBORw0KGgo="}}}};
    return json::parse(testing_support::invoke_over_http(host, "save_logo_image", args.dump()));
  };
  const fs::path kept = host.data_dir() / "logo" / "logo société.png";
  EXPECT_EQ(upload("logo société.png"), (json{{"ok", true}, {"value", kept.string()}}));
  EXPECT_EQ(json::parse(testing_support::invoke_over_http(host, "read_image_as_data_url", json{{"path", kept}}.dump())),
            (json{{"ok", true}, {"value", "data:image/png;base64,iVBORw0KGgo="}}));

  testing_support::TempDir outside;
  fs::remove_all(host.data_dir() / "logo");
  fs::create_directory_symlink(outside.path(), host.data_dir() / "logo");
  const std::string requested = (host.data_dir() / "logo" / "logo.png").string();
  EXPECT_EQ(upload("logo.png"), (json{{"ok", false}, {"value", "forbidden path: " + requested}}));
  EXPECT_TRUE(fs::is_empty(outside.path()));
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
