// The files of an open database in the real host over loopback HTTP: no host path but SQLite opens
// them, under any of their names, so SQLite's locks stay in place (after another process opened and
// closed the file, the host's next commit is still in it); the backup command makes a new folder of
// copies made through SQLite, each holding its file's last committed state.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using nlohmann::json;

constexpr const char* kMain = "sqlite:gestion_commercial.db";
constexpr const char* kConsumables = "sqlite:gestion_commercial_consommables.db";

// Opens `file` with SQLite in this process (another process than the host's), runs `query`, closes
// it; answers the first column of each row as text.
std::vector<std::string> read_outside(const fs::path& file, const std::string& query) {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << file;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  std::vector<std::string> rows;
  auto collect = [](void* out, int, char** values, char**) {
    static_cast<std::vector<std::string>*>(out)->emplace_back(values[0] ? values[0] : "NULL");
    return 0;
  };
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db.get(), query.c_str(), collect, &rows, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  return rows;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class OpenDatabase : public testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<ServedHost>(Env{{"VELMORA_DIALOG_SCRIPT", (script_.path() / "dialogs.json").string()}});
    fs::create_directories(host_->home() / "Documents");
    fs::create_directories(backups());
    headers_ = {"X-Velmora-Token: " + host_->token(), "Origin: " + host_->base_url(), "Content-Type: application/json"};
    page_ = json::parse(http_request("POST", host_->base_url() + "/__velmora/session", headers_).body)["page"];
    ASSERT_EQ(call("plugin:sql|load", {{"db", kMain}}), ok(kMain));
    ASSERT_EQ(sql(kMain, "CREATE TABLE t (v TEXT)"), ok(json::array({0, 0})));
    ASSERT_EQ(sql(kMain, "INSERT INTO t VALUES ('avant')"), ok(json::array({1, 1})));
  }

  // One page session for the whole test, so that a transaction it opens stays open.
  json call(const std::string& command, const json& args) {
    json request{{"cmd", command}, {"args", args}, {"page", page_}};
    return json::parse(http_request("POST", host_->base_url() + "/__velmora/invoke", headers_, request.dump()).body);
  }
  json sql(const std::string& db, const std::string& query) {
    return call("plugin:sql|execute", {{"db", db}, {"query", query}, {"values", json::array()}});
  }
  void script_dialogs(const json& answers) { std::ofstream(script_.path() / "dialogs.json") << answers.dump(); }

  // The host's locks are in place when another process can open, read and close the file and the
  // host's next commit is still seen in it afterwards.
  void expect_locks_kept(const std::string& value) {
    const fs::path main = data() / "gestion_commercial.db";
    const auto before = read_outside(main, "SELECT v FROM t");
    ASSERT_EQ(sql(kMain, "INSERT INTO t VALUES ('" + value + "')")["ok"], true);
    auto after = before;
    after.push_back(value);
    EXPECT_EQ(read_outside(main, "SELECT v FROM t"), after);
    EXPECT_EQ(read_outside(main, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  }

  static json ok(json value = nullptr) { return {{"ok", true}, {"value", std::move(value)}}; }
  static json refused(const std::string& text) { return {{"ok", false}, {"value", text}}; }
  static std::string quoted(const fs::path& path) { return "« " + path.string() + " »"; }
  fs::path data() const { return host_->data_dir(); }
  fs::path backups() const {
    return host_->home() / ".local/share/data.velmora.sauvegarde/sauvegarde-2026-03-01_10-00-00";
  }

  TempDir script_;
  std::unique_ptr<ServedHost> host_;
  std::vector<std::string> headers_;
  json page_;
};

TEST_F(OpenDatabase, FileServicesRefuseItUnderEveryName) {
  const fs::path main = data() / "gestion_commercial.db";
  const fs::path symlink = host_->home() / "Documents/lien.db";
  const fs::path hard_link = data() / "autre-nom.db";
  const fs::path logo = data() / "logo.png";
  fs::create_symlink(main, symlink);
  fs::create_hard_link(main, hard_link);
  fs::create_hard_link(main, logo);
  const std::string read = "Impossible de lire le fichier ";
  const std::string write = "Impossible d'écrire le fichier ";
  const std::string reason = ": il appartient à une base de données ouverte par l'application";
  const std::string owned = " appartient à une base de données ouverte par l'application";
  const json bytes = {{"$bytes", "AAE="}};
  script_dialogs(json::array(
      {{{"dialog", "open"}, {"answer", hard_link.string()}}, {{"dialog", "save"}, {"answer", main.string()}}}));
  ASSERT_EQ(call("plugin:dialog|open", json::object()), ok(hard_link.string()));

  struct Case {
    const char* what;
    const char* command;
    json args;
    json expected;
  };
  const std::vector<Case> cases = {
      {"read_text_file of the file",
       "plugin:fs|read_text_file",
       {{"path", main.string()}},
       refused(read + quoted(main) + reason)},
      {"read_text_file of its log",
       "plugin:fs|read_text_file",
       {{"path", "gestion_commercial.db-wal"}, {"options", {{"baseDir", "AppData"}}}},
       refused(read + quoted(data() / "gestion_commercial.db-wal") + reason)},
      {"read_file of a hard link picked in a dialog",
       "plugin:fs|read_file",
       {{"path", hard_link.string()}},
       refused(read + quoted(hard_link) + reason)},
      {"write_text_file through a symbolic link",
       "plugin:fs|write_text_file",
       {{"path", symlink.string()}, {"data", "x"}},
       refused(write + quoted(main) + reason)},
      {"write_file of a hard link",
       "plugin:fs|write_file",
       {{"path", hard_link.string()}, {"data", bytes}},
       refused(write + quoted(hard_link) + reason)},
      {"write_text_file of its index",
       "plugin:fs|write_text_file",
       {{"path", (data() / "gestion_commercial.db-shm").string()}, {"data", "x"}},
       refused(write + quoted(data() / "gestion_commercial.db-shm") + reason)},
      // In WAL mode there is no rollback journal; one written there would make every later write
      // of the database fail.
      {"write_text_file of its rollback journal, which does not exist",
       "plugin:fs|write_text_file",
       {{"path", "gestion_commercial.db-journal"}, {"data", "x"}, {"options", {{"baseDir", "AppData"}}}},
       refused(write + quoted(data() / "gestion_commercial.db-journal") + reason)},

      {"copy_file from a hard link",
       "plugin:fs|copy_file",
       {{"fromPath", hard_link.string()}, {"toPath", (backups() / "copie.db").string()}},
       refused("Impossible de copier " + quoted(hard_link) + " vers " + quoted(backups() / "copie.db") + ": " +
               quoted(hard_link) + owned)},
      {"copy_file over the file",
       "plugin:fs|copy_file",
       {{"fromPath", ".last_backup.json"},
        {"toPath", "gestion_commercial.db"},
        {"options", {{"fromPathBaseDir", "AppData"}, {"toPathBaseDir", "AppData"}}}},
       refused("Impossible de copier " + quoted(data() / ".last_backup.json") + " vers " + quoted(main) + ": " +
               quoted(main) + owned)},
      {"a path through \"..\"",
       "plugin:fs|read_text_file",
       {{"path", (data() / "../data.velmora/gestion_commercial.db").string()}},
       refused("forbidden path: " + (data() / "../data.velmora/gestion_commercial.db").string())},
      {"the logo read from a hard link",
       "read_image_as_data_url",
       {{"path", logo.string()}},
       refused("Lecture logo: Permission denied (os error 13)")},
      {"a PDF saved over the file",
       "generate_pdf",
       {{"html", "<p>x</p>"}, {"filename", "x.pdf"}},
       refused("Ecriture PDF: le fichier choisi appartient à une base de données ouverte par l'application")},
      // Only a look at the file's status: no descriptor is opened.
      {"exists", "plugin:fs|exists", {{"path", main.string()}}, ok(true)},
  };
  std::ofstream(data() / ".last_backup.json") << "{}";
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.expected) << c.what;
  EXPECT_FALSE(fs::exists(backups() / "copie.db"));
  EXPECT_FALSE(fs::exists(data() / "gestion_commercial.db-journal"));
  expect_locks_kept("après les refus");
}

// The file SQLite created at the first start is known by its identity, so under another name it is
// still SQLite's alone.
TEST_F(OpenDatabase, TheFileCreatedAtTheFirstStartIsRefusedOnceRenamed) {
  const fs::path main = data() / "gestion_commercial.db";
  const fs::path moved = data() / "ailleurs.db";
  fs::rename(main, moved);
  const std::string reason = ": il appartient à une base de données ouverte par l'application";
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", moved.string()}}),
            refused("Impossible de lire le fichier " + quoted(moved) + reason));
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", moved.string()}, {"data", "écrasé"}}),
            refused("Impossible d'écrire le fichier " + quoted(moved) + reason));
  // Its name stays SQLite's too, while the file is away.
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", main.string()}, {"data", "x"}}),
            refused("Impossible d'écrire le fichier " + quoted(main) + reason));
  fs::rename(moved, main);
  expect_locks_kept("après le retour");
}

TEST_F(OpenDatabase, BackupMakesOneWholeFolderThroughSqlite) {
  const auto backup = [&](const json& dbs, const json& path, const json& options = {{"baseDir", "Config"}}) {
    return call("plugin:sql|backup", {{"dbs", dbs}, {"path", path}, {"options", options}});
  };
  const json both = json::array({kMain, kConsumables});
  const std::string root = "data.velmora.sauvegarde/";
  const fs::path folder = backups();
  const std::string refused_into = "Impossible de faire la sauvegarde dans " + quoted(folder) + " : ";
  fs::remove(folder);  // the backup makes it

  // The consumables file does not exist yet: the folder holds the one that does.
  EXPECT_EQ(backup(both, root + "sauvegarde-2026-03-01_09-00-00"), ok());
  EXPECT_EQ(entries(folder.parent_path() / "sauvegarde-2026-03-01_09-00-00"),
            std::vector<std::string>{"gestion_commercial.db"});

  // Writes of a transaction still open on the host's connection are not in the copy.
  ASSERT_EQ(call("plugin:sql|load", {{"db", kConsumables}}), ok(kConsumables));
  ASSERT_EQ(sql(kMain, "BEGIN IMMEDIATE")["ok"], true);
  ASSERT_EQ(sql(kMain, "INSERT INTO t VALUES ('pas encore validée')")["ok"], true);
  EXPECT_EQ(backup(both, root + folder.filename().string()), ok());
  ASSERT_EQ(sql(kMain, "COMMIT")["ok"], true);
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"gestion_commercial.db", "gestion_commercial_consommables.db"}));
  EXPECT_EQ(read_outside(folder / "gestion_commercial.db", "SELECT v FROM t"), std::vector<std::string>{"avant"});
  for (const char* file : {"gestion_commercial.db", "gestion_commercial_consommables.db"}) {
    EXPECT_EQ(read_outside(folder / file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << file;
  }
  expect_locks_kept("après la sauvegarde");

  // A folder that exists is never written into, whatever it holds: here a link to the live log
  // planted under the name the copy's log would take.
  const fs::path planted = folder.parent_path() / "sauvegarde-2026-03-01_11-00-00";
  fs::create_directories(planted);
  fs::create_hard_link(data() / "gestion_commercial.db-wal", planted / "gestion_commercial.db-wal");
  EXPECT_EQ(backup(both, root + planted.filename().string()),
            refused("Impossible de faire la sauvegarde dans " + quoted(planted) + " : elle existe déjà."));
  EXPECT_EQ(entries(planted), std::vector<std::string>{"gestion_commercial.db-wal"});
  EXPECT_EQ(backup(both, root + folder.filename().string()), refused(refused_into + "elle existe déjà."));
  expect_locks_kept("après les refus");

  EXPECT_EQ(backup(both, "copie", {{"baseDir", "AppData"}}), refused("forbidden path: " + (data() / "copie").string()));
  EXPECT_EQ(backup(json::array({kMain, "sqlite:../x.db"}), root + "x")["value"].get<std::string>().rfind(
                "Invalid database path", 0),
            0u);
  EXPECT_EQ(call("plugin:sql|backup", {{"path", root + "x"}}),
            refused("invalid args `dbs` for command `backup`: expected a list of texts"));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
}

}  // namespace
