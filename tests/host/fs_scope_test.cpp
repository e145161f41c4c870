// The file-system service in the real host over loopback HTTP: the path rule of every scoped
// command, traversal and link escapes, the save-dialog allowance, and bytes kept intact.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "src/webshell/path_scope.hpp"
#include "support/swapped_folder.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using nlohmann::json;

// One host and one outside folder serve every test of the suite, so files and links a test leaves
// on disk are still there for the tests after it. The tests therefore write under different names.
class FsScopes : public testing::Test {
 protected:
  // The outside folder comes first because the host's environment names a dialogs.json inside it.
  // That file does not exist yet: script_dialogs writes it later, before the dialog that needs it.
  static void SetUpTestSuite() {
    elsewhere_ = new TempDir();
    host_ = new ServedHost({{"VELMORA_DIALOG_SCRIPT", (elsewhere_->path() / "dialogs.json").string()}});
    fs::create_directories(host_->data_dir());
    // Each temporary stream closes at the end of its statement, so the bytes are on disk before a
    // command asks for them. The database is plain text here, since it is only copied and
    // compared.
    std::ofstream(host_->data_dir() / "gestion_commercial.db") << "SQLite format 3";
    std::ofstream(host_->data_dir() / ".last_backup.json") << R"({"lastBackupAt":"2026-01-01T00:00:00.000Z"})";
    fs::create_directories(elsewhere_->path() / "Mes exports é");
    fs::create_directories(host_->home() / "Documents é");
    std::ofstream(elsewhere_->path() / "secret.txt") << "hors de portée";
  }
  // The host goes first, as its environment points into the outside folder.
  static void TearDownTestSuite() {
    delete host_;
    delete elsewhere_;
  }

  // A reply that is not JSON makes parse throw, which fails the test instead of passing for a
  // refusal.
  static json call(const std::string& command, const json& args) {
    return json::parse(invoke_over_http(*host_, command, args.dump()));
  }
  // Commands that return nothing answer null, hence the default.
  static json ok(json value = nullptr) { return {{"ok", true}, {"value", std::move(value)}}; }
  // The refusal repeats the path as the caller gave it: a path joined with "../x.txt" is expected
  // back with its ".." unresolved.
  static json forbidden(const fs::path& path) { return {{"ok", false}, {"value", "forbidden path: " + path.string()}}; }
  // Opening the stream truncates the file, so each call replaces the whole script.
  static void script_dialogs(const json& answers) {
    std::ofstream(elsewhere_->path() / "dialogs.json") << answers.dump();
  }

  static fs::path home() { return host_->home(); }
  static fs::path config() { return host_->home() / ".local/share"; }
  static fs::path appdata() { return host_->data_dir(); }
  static fs::path elsewhere() { return elsewhere_->path(); }

  // Pointers, so that the host starts and stops in the suite hooks rather than during static
  // initialisation.
  static TempDir* elsewhere_;
  static ServedHost* host_;
};
TempDir* FsScopes::elsewhere_ = nullptr;
ServedHost* FsScopes::host_ = nullptr;

// Linux path rules: "/" is the only separator and letter case counts, so neither a capital nor a
// name holding a backslash can widen an allowance beyond its folder.
TEST(PathPatterns, LinuxRulesAreCaseSensitiveWithSlashAsTheOnlySeparator) {
  const webshell::PathVariables variables = {{"$HOME", "/home/u"}, {"$APPDATA", "/home/u/.local/share/data.velmora"}};
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"$HOME/**", "/home/u/Documents/a.txt", true},
      {"$HOME/**", "/home/U/Documents/a.txt", false},
      {"$HOME/**", "/HOME/u/a.txt", false},
      {"$HOME/**", "/home/u\\evil/a.txt", false},  // a folder "u\evil" beside the home folder
      {"$HOME/**", "/home/u", false},
      {"$HOME/*.png", "/home/u/logo.png", true},
      {"$HOME/*.png", "/home/u/logo.PNG", false},
      {"$APPDATA/*", "/home/u/.local/share/data.velmora/a\\b.db", true},  // one name holding a backslash
      {"$APPDATA/*", "/home/u/.local/share/Data.Velmora/a.db", false},
      {"$APPDATA\\*", "/home/u/.local/share/data.velmora/a.db", false},  // no variable of that name
      {"$APPDATA", "/home/u/.local/share/data.velmora", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(webshell::path_pattern_matches(c.pattern, c.path, variables), c.matches) << c.pattern << " " << c.path;
  }
}

// A command acts in the folder the check held, never through a path resolved again: a folder swapped
// for a link elsewhere after the check is not reached, and a check made at that moment is refused.
TEST(HeldPaths, AFolderSwappedForALinkAfterTheCheckIsNeverReachedThroughIt) {
  // Two targets under one folder: a file directly in it, and a folder two levels down whose parent
  // does not exist yet either.
  const SwappedFolder books("dossier");
  const fs::path note = books.folder() / "note.txt";
  const fs::path deeper = books.folder() / "2026/mars";

  // Both checks run before the swap. A check answers either a HeldPath or the text of its refusal.
  auto checked = books.check(note);
  auto checked_deeper = books.check(deeper);
  // get_if gives null for a refusal, so the assertion below must come before either pointer is
  // used.
  auto* held = std::get_if<webshell::HeldPath>(&checked);
  auto* held_deeper = std::get_if<webshell::HeldPath>(&checked_deeper);
  ASSERT_TRUE(held && held_deeper);
  // `below` lists the names still to be created or opened under the held folder. Nothing of
  // "2026/mars" exists, so both of its names remain and "dossier" is the folder held.
  EXPECT_EQ(held->below, std::vector<std::string>{"note.txt"});
  EXPECT_EQ(held_deeper->below, (std::vector<std::string>{"2026", "mars"}));
  books.swap();

  // The same path, checked once the link is in place, no longer passes.
  const auto again = books.check(note);
  ASSERT_TRUE(std::holds_alternative<std::string>(again));
  EXPECT_EQ(std::get<std::string>(again), "forbidden path: " + note.string());
  // The name is opened relative to the held descriptor, which still refers to the original folder
  // wherever it was moved. O_EXCL demands a new file and O_NOFOLLOW rejects a link under that
  // name.
  const webshell::UniqueFd file(
      openat(held->folder.get(), held->name().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  EXPECT_TRUE(file.valid());
  // Only the first of the two names is made, since mkdirat creates one level and "mars" would need
  // a descriptor for "2026".
  EXPECT_EQ(mkdirat(held_deeper->folder.get(), "2026", 0700), 0);
  // Both results must appear in the folder that was moved away, and nothing in the one the link
  // leads to.
  EXPECT_TRUE(fs::exists(books.moved() / "note.txt"));
  EXPECT_TRUE(fs::is_directory(books.moved() / "2026"));
  EXPECT_TRUE(fs::is_empty(books.elsewhere()));
}

// The rows run in order and build on each other: the two exists rows expect false because the
// backup root is made after them, and the copy needs the dated folder made just before it.
TEST_F(FsScopes, PathRuleOfEachCommand) {
  const fs::path backups = config() / "data.velmora.sauvegarde";
  const fs::path dated = backups / "sauvegarde-2026-03-01_10-00-00";
  struct Case {
    const char* what;
    const char* command;
    json args;
    json expected;
  };
  // Relative paths are joined to their named base: "Config" with
  // "data.velmora.sauvegarde/sauvegarde-2026-03-01_10-00-00/gestion_commercial.db" gives the file
  // in `dated` that is read back below. A path without a base is refused. The same
  // .last_backup.json is readable through read_text_file but not through read_file, whose only
  // grant carries no scope.
  const std::vector<Case> cases = {
      {"backup root under $CONFIG/*", "plugin:fs|exists", {{"path", backups.string()}}, ok(false)},
      {"file two levels down under $CONFIG/**",
       "plugin:fs|exists",
       {{"path", (dated / "gestion_commercial.db").string()}},
       ok(false)},
      {"backup root made through $CONFIG/*", "plugin:fs|mkdir", {{"path", backups.string()}}, ok()},
      {"dated folder made through $HOME/**",
       "plugin:fs|mkdir",
       {{"path", dated.string()}, {"options", {{"recursive", true}}}},
       ok()},
      {"database copied from $APPDATA to a backup",
       "plugin:fs|copy_file",
       {{"fromPath", "gestion_commercial.db"},
        {"toPath", "data.velmora.sauvegarde/sauvegarde-2026-03-01_10-00-00/gestion_commercial.db"},
        {"options", {{"fromPathBaseDir", "AppData"}, {"toPathBaseDir", "Config"}}}},
       ok()},
      {"copy source outside scope 6",
       "plugin:fs|copy_file",
       {{"fromPath", (elsewhere() / "secret.txt").string()}, {"toPath", (appdata() / "copie.txt").string()}},
       forbidden(elsewhere() / "secret.txt")},
      {"copy target outside scope 6",
       "plugin:fs|copy_file",
       {{"fromPath", (appdata() / "gestion_commercial.db").string()}, {"toPath", (home() / "copie.db").string()}},
       forbidden(home() / "copie.db")},
      {"dot file in $APPDATA",
       "plugin:fs|read_text_file",
       {{"path", ".last_backup.json"}, {"options", {{"baseDir", "AppData"}}}},
       ok(R"({"lastBackupAt":"2026-01-01T00:00:00.000Z"})")},
      {"read_text_file outside scope 1",
       "plugin:fs|read_text_file",
       {{"path", (elsewhere() / "secret.txt").string()}},
       forbidden(elsewhere() / "secret.txt")},
      {"read_file has no scope",
       "plugin:fs|read_file",
       {{"path", (appdata() / ".last_backup.json").string()}},
       forbidden(appdata() / ".last_backup.json")},
      {"text with accents and spaces in $HOME/**",
       "plugin:fs|write_text_file",
       {{"path", (home() / "Documents é/déclaration RS.xml").string()}, {"data", "<RS>é</RS>"}},
       ok()},
      {"typed path outside every scope",
       "plugin:fs|write_file",
       {{"path", (elsewhere() / "Mes exports é/rapport final.xlsx").string()}, {"data", {{"$bytes", "AAE="}}}},
       forbidden(elsewhere() / "Mes exports é/rapport final.xlsx")},
      {"mkdir of $HOME itself", "plugin:fs|mkdir", {{"path", home().string()}}, forbidden(home())},
      {"relative path without base", "plugin:fs|exists", {{"path", "x"}}, forbidden("x")},
      {"$APPDATA/../x escapes to the parent",
       "plugin:fs|write_text_file",
       {{"path", (appdata() / "../x.txt").string()}, {"data", "x"}},
       forbidden(appdata() / "../x.txt")},
      // On Linux a backslash is a character of a name: this is one file inside the data folder.
      {"backslashes in a name",
       "plugin:fs|write_text_file",
       {{"path", appdata().string() + "/a\\..\\..\\x.txt"}, {"data", "x"}},
       ok()},
  };
  // Whole envelopes are compared, so a wrong value fails as surely as a wrong "ok".
  for (const auto& c : cases) {
    const json answer = call(c.command, c.args);
    EXPECT_EQ(answer, c.expected) << c.what;
  }
  // An "ok" alone would not show where the bytes went, so the files are read straight from disk.
  EXPECT_EQ(file_bytes(dated / "gestion_commercial.db"), "SQLite format 3");
  EXPECT_EQ(file_bytes(home() / "Documents é/déclaration RS.xml"), "<RS>é</RS>");
  // Had the ".." been followed, the file would be here. This place is under the home folder, which
  // the write scope covers, so it is the ".." itself that causes the refusal.
  EXPECT_FALSE(fs::exists(config() / "x.txt"));
}

// Three kinds of link are tried: to a folder, to an existing file and to a missing one. Each has a
// name that fits the scope, so only its destination can cause the refusal.
TEST_F(FsScopes, LinksLeadingOutOfAScopeAreRefused) {
  fs::create_directory_symlink(elsewhere(), appdata() / "vers ailleurs");
  fs::create_symlink(elsewhere() / "secret.txt", appdata() / "lien.txt");
  // The target does not exist, so a check that took the link for a free name would let the write
  // create a file outside.
  fs::create_symlink(elsewhere() / "absent.txt", appdata() / "pendant.txt");
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", (appdata() / "vers ailleurs/x.txt").string()}, {"data", "x"}}),
            forbidden(appdata() / "vers ailleurs/x.txt"));
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", (appdata() / "lien.txt").string()}}),
            forbidden(appdata() / "lien.txt"));
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", (appdata() / "pendant.txt").string()}, {"data", "x"}}),
            forbidden(appdata() / "pendant.txt"));
  // A refusal must also leave the outside folder as it was: nothing created, nothing overwritten.
  EXPECT_FALSE(fs::exists(elsewhere() / "x.txt"));
  EXPECT_FALSE(fs::exists(elsewhere() / "absent.txt"));
  EXPECT_EQ(file_bytes(elsewhere() / "secret.txt"), "hors de portée");

  // A link that stays inside the scope is followed.
  fs::create_directory(appdata() / "réel");
  // Both ends are in the data folder, so the write passes and the bytes land in the real folder.
  fs::create_directory_symlink(appdata() / "réel", appdata() / "alias");
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", (appdata() / "alias/note.txt").string()}, {"data", "é"}}),
            ok());
  EXPECT_EQ(file_bytes(appdata() / "réel/note.txt"), "é");
}

// The chosen path is outside every scope, so whatever access it gets can only come from the
// dialog's answer.
TEST_F(FsScopes, FileChosenInTheSaveDialogIsWrittenAndReadBackByteForByte) {
  const fs::path chosen = elsewhere() / "Mes exports é/rapport final.xlsx";
  std::string bytes;
  // 768 bytes, three runs through 0 to 255. Many are not valid UTF-8, so handling them as text on
  // the way would change the content.
  for (int i = 0; i < 3 * 256; ++i) bytes.push_back(static_cast<char>(i % 256));  // every byte value, NUL included
  const json data = {{"$bytes", "AAECAw=="}};

  // Refused before the dialog, which shows that the later success is owed to the choice made
  // there.
  EXPECT_EQ(call("plugin:fs|write_file", {{"path", chosen.string()}, {"data", data}}), forbidden(chosen));
  script_dialogs(json::array({{{"dialog", "save"}, {"answer", chosen.string()}}}));
  EXPECT_EQ(call("plugin:dialog|save",
                 {{"options",
                   {{"title", "Exporter l'état"},
                    {"defaultPath", "rapport final.xlsx"},
                    {"filters", json::array({{{"name", "Classeur Excel"}, {"extensions", {"xlsx"}}}})}}}}),
            ok(chosen.string()));

  nlohmann::json all = nlohmann::json::array();
  // The unsigned type matters: as a plain signed char, byte 255 would be sent as -1.
  for (unsigned char c : bytes) all.push_back(c);
  EXPECT_EQ(call("plugin:fs|write_file", {{"path", chosen.string()}, {"data", all}}), ok());
  EXPECT_EQ(file_bytes(chosen), bytes);
  const json read = call("plugin:fs|read_file", {{"path", chosen.string()}});
  // Stop here on a refusal, or its text would be sent as the file's content below.
  ASSERT_EQ(read["ok"], true) << read;
  // The value goes back exactly as read_file answered it, so what one command produces the other
  // must accept.
  EXPECT_EQ(call("plugin:fs|write_file", {{"path", chosen.string()}, {"data", read["value"]}}), ok());
  EXPECT_EQ(file_bytes(chosen), bytes);

  // Only the chosen file: its neighbour is still refused.
  EXPECT_EQ(call("plugin:fs|write_file", {{"path", (chosen.parent_path() / "autre.xlsx").string()}, {"data", data}}),
            forbidden(chosen.parent_path() / "autre.xlsx"));
}

TEST_F(FsScopes, OpenerAndArgumentFailures) {
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
            (json{{"ok", false}, {"value", "Not allowed to open url file:///etc/passwd"}}));
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "https://velmora.tn"}, {"with", "firefox"}}),
            (json{{"ok", false}, {"value", "Not allowed to open url https://velmora.tn"}}));
  // The command appears in this text without its "plugin:fs|" prefix, unlike in the refusal below.
  EXPECT_EQ(call("plugin:fs|exists", json::object()),
            (json{{"ok", false}, {"value", "invalid args `path` for command `exists`: missing required key"}}));
  // No grant names this command, so it is refused as a command even though the path is the data
  // folder.
  EXPECT_EQ(call("plugin:fs|remove", {{"path", appdata().string()}}),
            (json{{"ok", false}, {"value", "Command plugin:fs|remove not allowed by ACL"}}));
  EXPECT_EQ(call("plugin:path|join", {{"paths", {elsewhere().string(), "RS 2026.xml"}}}),
            ok((elsewhere() / "RS 2026.xml").string()));
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "AppData"}}), ok(appdata().string()));
  EXPECT_EQ(call("plugin:os|platform", json::object()), ok("linux"));
}

}  // namespace
